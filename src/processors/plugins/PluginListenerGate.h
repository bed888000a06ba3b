#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

// The listener that a hosted plug-in knows in place of its container.
//
// A plug-in calls its listeners on threads of its own: its audio thread, or
// the message thread that a plug-in built with JUCE runs inside its module.
// The framework takes a listener from its list under a lock but calls it after
// letting go, and some of its calls read the list without the lock at all. So
// removing a listener neither stops a call that is under way nor is safe
// against one: the container could be half destroyed under a call.
//
// The gate stays registered for the whole life of the plug-in and is deleted
// after it, so a late call meets a closed gate, never freed memory. `close`
// waits until no call of another thread is inside the target; from then on
// nothing reaches it and the container may go.
//
// Threads. The callbacks run on any thread and never lock, allocate or wait:
// two atomic counts and a load. `close` belongs to the message thread.
class PluginListenerGate : public juce::AudioProcessorListener
{
public:
    explicit PluginListenerGate (juce::AudioProcessorListener& target) noexcept : target (&target) {}

    // Message thread. Idempotent. Waits for calls under way on other threads;
    // those only queue a change or raise a flag, so the wait is short.
    void close() noexcept;

    bool isOpen() const noexcept { return target.load() != nullptr; }

    void audioProcessorParameterChanged (juce::AudioProcessor*, int parameterIndex, float newValue) override;
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override;
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int parameterIndex) override;
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int parameterIndex) override;

private:
    template <typename Call>
    void forward (Call&& call) noexcept;

    std::atomic<juce::AudioProcessorListener*> target; // null once closed
    std::atomic<int> callsInside { 0 };                // calls of other threads under way

    JUCE_DECLARE_NON_COPYABLE (PluginListenerGate)
};
