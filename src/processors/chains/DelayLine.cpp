/*
 * Delays audio in place through one ring per channel, cutting each block into runs that are either
 * steady or cross-fading. Every setup path ends in the int overload, which empties the ring and
 * drops a running fade. setDelay only stores a request; process picks it up, decides when a fade
 * starts, and processRun moves the samples and advances the write and fade positions.
 */
#include "processors/chains/DelayLine.h"

#include <cmath>

DelayLine::DelayLine()
{
    setup (sampleRate, 0, maxDelaySeconds);
}

void DelayLine::setup (int newSampleRate, int delaySamples, float maximumSeconds)
{
    sampleRate = newSampleRate;
    maxDelaySeconds = maximumSeconds;
    length = juce::jmax (0, (int) ((float) newSampleRate * maximumSeconds));

    // The extra slot lets a delay of the full length reach the oldest sample; without it that read
    // would land on the sample just written.
    buffer.setSize (juce::jmax (1, numChannels), length + 1);
    buffer.clear();

    // A delay carried over from a higher rate must not read outside the line.
    delay.store (juce::jlimit (0, length, delaySamples));
    writeIndex = 0;

    // The new tap's gain rises from just above 0 to just below 1; the sample
    // after the last one plays the new delay alone.
    fadeLength = juce::jmax (0, juce::roundToInt (newSampleRate * crossFadeSeconds));
    fadeCurve.resize ((size_t) fadeLength);

    // With a fadeLength of 3 the gains are about 0.15, 0.5 and 0.85.
    for (int k = 0; k < fadeLength; ++k)
        fadeCurve[(size_t) k] = (float) (0.5 - 0.5 * std::cos (juce::MathConstants<double>::pi * (k + 1) / (fadeLength + 1)));

    // The ring is empty again: nothing heard, nothing to fade from.
    heardDelay = previousDelay = getDelay();
    fadePosition = fadeLength;
    hasRun = false;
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
    const auto channels = juce::jmin (block.getNumChannels(), numChannels, buffer.getNumChannels());
    const auto numSamples = block.getNumSamples();

    if (channels <= 0 || numSamples <= 0)
        return;

    // Limited again because setDelay rounds its capacity while length is truncated, so the request
    // can be one sample too long.
    const auto wanted = juce::jlimit (0, length, delay.load (std::memory_order_relaxed));

    if (! hasRun)
    {
        heardDelay = wanted;
        hasRun = true;
    }

    // At 48 kHz a fade takes 960 samples: with blocks of 512 it fills the first, takes 448 samples
    // of the second, and the last 64 run steady.
    for (int done = 0; done < numSamples;)
    {
        if (fadePosition >= fadeLength && heardDelay != wanted)
        {
            previousDelay = heardDelay;
            heardDelay = wanted;
            fadePosition = 0;
        }

        const auto crossFading = fadePosition < fadeLength;
        const auto count = crossFading ? juce::jmin (numSamples - done, fadeLength - fadePosition) : numSamples - done;
        processRun (block, channels, done, count, crossFading);
        done += count;
    }
}

void DelayLine::processRun (juce::AudioBuffer<float>& block, int channels, int start, int count, bool crossFading) noexcept
{
    const auto ringSize = length + 1;
    const auto* curve = fadeCurve.data() + (crossFading ? fadePosition : 0);
    auto* const* line = buffer.getArrayOfWritePointers();
    auto index = writeIndex;

    for (int c = 0; c < channels; ++c)
    {
        auto* ring = line[c];
        auto* samples = block.getWritePointer (c, start);
        // Each channel restarts at the same slot, so the channels stay aligned.
        index = writeIndex;

        for (int i = 0; i < count; ++i, ++index)
        {
            if (index >= ringSize)
                index = 0;

            // The write comes first: a delay of 0 returns the sample just written.
            ring[index] = samples[i];

            // The delay is below the ring size, so one wrap is enough: slot 1 minus 3 in a ring of
            // 5 gives -2, which becomes slot 3.
            auto read = index - heardDelay;

            if (read < 0)
                read += ringSize;

            auto out = ring[read];

            if (crossFading)
            {
                auto previous = index - previousDelay;

                if (previous < 0)
                    previous += ringSize;

                const auto old = ring[previous];
                out = old + curve[i] * (out - old);
            }

            samples[i] = out;
        }
    }

    // This may equal the ring size; the next run wraps it before use.
    writeIndex = index;

    if (crossFading)
        fadePosition += count;
}
