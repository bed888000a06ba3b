#include "cues/audio/DecodedFileSource.h"

#include <cmath>

DecodedFileSource::DecodedFileSource (juce::AudioFormatReader& fileReader) : reader (fileReader) {}

void DecodedFileSource::makeFinite (float* samples, int numSamples) noexcept
{
    for (int i = 0; i < numSamples; ++i)
    {
        const auto x = samples[i];

        if (std::isnan (x))
            samples[i] = 0.0f;
        else if (x > maxMagnitude)
            samples[i] = maxMagnitude;
        else if (x < -maxMagnitude)
            samples[i] = -maxMagnitude;
    }
}

void DecodedFileSource::getNextAudioBlock (const juce::AudioSourceChannelInfo& info)
{
    if (info.numSamples <= 0)
        return;

    if (! reader.read (info.buffer, info.startSample, info.numSamples, nextPosition, true, true))
    {
        failed = true;
        info.clearActiveBufferRegion();
    }

    nextPosition += info.numSamples;

    for (int ch = 0; ch < info.buffer->getNumChannels(); ++ch)
        makeFinite (info.buffer->getWritePointer (ch, info.startSample), info.numSamples);
}
