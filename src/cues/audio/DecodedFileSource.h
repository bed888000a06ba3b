#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

// Reads an audio file's frames for the read-ahead, as the framework's reader
// source does, with two differences. Every sample leaves it finite and within
// ±maxMagnitude: a damaged floating-point file holds NaNs, infinities and
// values like 1e30, which would otherwise go on through the rate converter
// (whose filter a NaN poisons for good) and the level matrix to the device.
// And a read the reader reports as failed is remembered, so that the stream
// ends instead of going on reading nothing.
//
// Read-ahead thread (and the message thread while the stream is new and
// nobody else reads it).
class DecodedFileSource : public juce::PositionableAudioSource
{
public:
    // Four times full scale (+12 dB): more than any float recording's overs,
    // and a bound on what damage can send on.
    static constexpr float maxMagnitude = 4.0f;

    explicit DecodedFileSource (juce::AudioFormatReader&);

    void prepareToPlay (int, double) override {}
    void releaseResources() override {}
    void getNextAudioBlock (const juce::AudioSourceChannelInfo&) override;

    void setNextReadPosition (juce::int64 position) override { nextPosition = position; }
    juce::int64 getNextReadPosition() const override { return nextPosition; }
    juce::int64 getTotalLength() const override { return reader.lengthInSamples; }
    bool isLooping() const override { return false; }

    bool hasFailed() const noexcept { return failed; }

    // NaN becomes silence, anything beyond ±maxMagnitude that bound.
    static void makeFinite (float* samples, int numSamples) noexcept;

private:
    juce::AudioFormatReader& reader;
    juce::int64 nextPosition = 0;
    bool failed = false;

    JUCE_DECLARE_NON_COPYABLE (DecodedFileSource)
};
