/*
 * Copies one processor's settings into another and brings a block from the last applied gain to
 * the target.
 */
#include "processors/ProcessingState.h"

void ProcessingState::copyFrom (const ProcessingState& other) noexcept
{
    audioMute.store (other.audioMute.load());
    bypassed.store (other.bypassed.load());
    enabled.store (other.enabled.load());
    inputGain.store (other.inputGain.load());
    outputGain.store (other.outputGain.load());
    isolate.store (other.isolate.load());
}

void ProcessingState::ramp (juce::AudioBuffer<float>& buffer, float& last, float target) noexcept
{
    const auto numSamples = buffer.getNumSamples();

    if (numSamples > 0)
    {
        // Exact comparison works because the end of this function assigns the target itself to
        // last.
        if (last == target)
        {
            if (target != 1.0f)
                buffer.applyGain (target);
        }
        else
        {
            // From 1.0 to 0.5, every channel gets the same slope across the block, and the next
            // block is steady at 0.5.
            for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
                buffer.applyGainRamp (ch, 0, numSamples, last, target);
        }
    }

    last = target;
}
