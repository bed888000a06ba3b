#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>

// A processor's switches and gains. The message thread writes the switches and
// the target gains; the processing step reads them once per block. The two
// last-applied gains belong to the processing step alone, so that a gain
// change ramps over exactly one block from where the last block ended.
class ProcessingState
{
public:
    ProcessingState() = default;

    // Copies the switches, the target gains and isolate; the last-applied
    // gains stay, so a running ramp is not cut short.
    void copyFrom (const ProcessingState& other) noexcept;

    // Processing step: ramp every channel from the gain reached by the last
    // block to the target.
    // Inline: a steady unity gain, nearly every block, costs no call.
    void applyInputGain (juce::AudioBuffer<float>& buffer) noexcept
    {
        const auto target = inputGain.load (std::memory_order_relaxed);

        if (target != 1.0f || lastInputGain != 1.0f)
            ramp (buffer, lastInputGain, target);
    }

    void applyOutputGain (juce::AudioBuffer<float>& buffer) noexcept
    {
        const auto target = outputGain.load (std::memory_order_relaxed);

        if (target != 1.0f || lastOutputGain != 1.0f)
            ramp (buffer, lastOutputGain, target);
    }

    std::atomic<bool> enabled { true };
    std::atomic<bool> bypassed { false };
    std::atomic<bool> audioMute { false };
    std::atomic<bool> isolate { false }; // message thread; atomic for the router's readers
    std::atomic<float> inputGain { 1.0f };
    std::atomic<float> outputGain { 1.0f };

    float lastInputGain = 1.0f;  // processing step
    float lastOutputGain = 1.0f; // processing step

private:
    static void ramp (juce::AudioBuffer<float>&, float& last, float target) noexcept;

    JUCE_DECLARE_NON_COPYABLE (ProcessingState)
};
