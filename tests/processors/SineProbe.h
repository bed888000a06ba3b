#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>

// A full-scale cosine to play through a processor while its states change,
// and the largest sample-to-sample step of what comes out. The period is 64
// samples at 48 kHz, so every block of a multiple of 64 samples starts on a
// peak, where a change heard without a fade jumps the furthest; the cosine's
// own largest step is `signalStep`.
class SineProbe
{
public:
    static constexpr double sampleRate = 48000.0;
    static constexpr double frequency = 750.0;

    static float signalStep() { return (float) (juce::MathConstants<double>::twoPi * frequency / sampleRate); }

    // The next samples of the cosine, on every channel.
    void fill (juce::AudioBuffer<float>& buffer)
    {
        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            const auto sample = (float) std::cos (juce::MathConstants<double>::twoPi * frequency * (double) position++ / sampleRate);

            for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
                buffer.setSample (ch, i, sample);
        }
    }

    // Follows the output of one channel, block after block.
    void measure (const juce::AudioBuffer<float>& buffer, int channel = 0)
    {
        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            const auto sample = buffer.getSample (channel, i);

            if (! first)
                largestStep = juce::jmax (largestStep, std::abs (sample - previous));

            peak = juce::jmax (peak, std::abs (sample));
            previous = sample;
            first = false;
        }
    }

    float largestStep = 0.0f;
    float peak = 0.0f;

private:
    juce::int64 position = 0;
    float previous = 0.0f;
    bool first = true;
};
