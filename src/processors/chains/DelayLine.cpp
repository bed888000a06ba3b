#include "processors/chains/DelayLine.h"

DelayLine::DelayLine()
{
    buffer.setSize (numChannels, length + 1);
    buffer.clear();
}

void DelayLine::setup (int newSampleRate, int delaySamples, float maximumSeconds)
{
    sampleRate = newSampleRate;
    maxDelaySeconds = maximumSeconds;
    length = juce::jmax (0, (int) ((float) newSampleRate * maximumSeconds));

    buffer.setSize (juce::jmax (1, numChannels), length + 1);
    buffer.clear();

    // A delay carried over from a higher rate must not read outside the line.
    delay.store (juce::jlimit (0, length, delaySamples));
    writeIndex = 0;
    readIndex = 0;
}

void DelayLine::setup (double newSampleRate, int delaySamples, float maximumSeconds)
{
    setup ((int) newSampleRate, delaySamples, maximumSeconds);
}

void DelayLine::setNumChannels (int newNumChannels)
{
    numChannels = juce::jmax (1, newNumChannels);
    setup (sampleRate, getDelay(), maxDelaySeconds);
}

void DelayLine::setDelay (int samples) noexcept
{
    const auto capacity = juce::roundToInt ((float) sampleRate * maxDelaySeconds);
    delay.store (samples < 0 ? 0 : juce::jmin (samples, capacity));
}

void DelayLine::process (juce::AudioBuffer<float>& block) noexcept
{
    const auto ringSize = length + 1;
    const auto currentDelay = juce::jlimit (0, length, delay.load (std::memory_order_relaxed));
    const auto channels = juce::jmin (block.getNumChannels(), numChannels, buffer.getNumChannels());
    const auto numSamples = block.getNumSamples();

    if (channels <= 0 || ringSize <= 0)
        return;

    auto* const* line = buffer.getArrayOfWritePointers();
    auto* const* samples = block.getArrayOfWritePointers();

    for (int i = 0; i < numSamples; ++i)
    {
        if (writeIndex >= ringSize)
            writeIndex = 0;

        readIndex = writeIndex - currentDelay;

        if (readIndex < 0)
            readIndex += ringSize;

        // The write comes first: a delay of 0 returns the sample just written.
        for (int c = 0; c < channels; ++c)
        {
            line[c][writeIndex] = samples[c][i];
            samples[c][i] = line[c][readIndex];
        }

        ++writeIndex;
    }
}
