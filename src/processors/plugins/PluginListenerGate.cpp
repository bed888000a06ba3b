#include "processors/plugins/PluginListenerGate.h"

#include <thread>

template <typename Call>
void PluginListenerGate::forward (Call&& call) noexcept
{
    // The message thread is the one that closes: its own calls cannot overlap
    // a close, and counting them would make a listener that deletes the
    // container from inside a callback wait for itself.
    if (juce::MessageManager::existsAndIsCurrentThread())
    {
        if (auto* listener = target.load())
            call (*listener);

        return;
    }

    // Counted before the target is read (both sequentially consistent), so
    // that close either sees this call or this call sees the gate closed.
    callsInside.fetch_add (1);

    if (auto* listener = target.load())
        call (*listener);

    callsInside.fetch_sub (1, std::memory_order_release);
}

void PluginListenerGate::close() noexcept
{
    target.store (nullptr);

    while (callsInside.load (std::memory_order_acquire) != 0)
        std::this_thread::yield();
}

void PluginListenerGate::audioProcessorParameterChanged (juce::AudioProcessor* processor, int parameterIndex, float newValue)
{
    forward ([&] (juce::AudioProcessorListener& listener) { listener.audioProcessorParameterChanged (processor, parameterIndex, newValue); });
}

void PluginListenerGate::audioProcessorChanged (juce::AudioProcessor* processor, const ChangeDetails& details)
{
    forward ([&] (juce::AudioProcessorListener& listener) { listener.audioProcessorChanged (processor, details); });
}

void PluginListenerGate::audioProcessorParameterChangeGestureBegin (juce::AudioProcessor* processor, int parameterIndex)
{
    forward ([&] (juce::AudioProcessorListener& listener) { listener.audioProcessorParameterChangeGestureBegin (processor, parameterIndex); });
}

void PluginListenerGate::audioProcessorParameterChangeGestureEnd (juce::AudioProcessor* processor, int parameterIndex)
{
    forward ([&] (juce::AudioProcessorListener& listener) { listener.audioProcessorParameterChangeGestureEnd (processor, parameterIndex); });
}
