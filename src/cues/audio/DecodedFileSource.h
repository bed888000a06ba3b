#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <array>

// Reads an audio file's frames for the read-ahead, as the framework's reader
// source does, with three differences. Every sample leaves it finite and
// within ±maxMagnitude: a damaged floating-point file holds NaNs, infinities
// and values like 1e30, which would otherwise go on through the rate converter
// (whose filter a NaN poisons for good) and the level matrix to the device.
// A read the reader reports as failed is remembered, so that the stream ends
// instead of going on reading nothing. And it can go round a loop: the frame
// after the loop's last is its first, inside one read, so that whatever reads
// from it (the rate converter above all) sees one unbroken signal and a loop
// cut on zero crossings has no seam.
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

    // Also forgets the frames delivered and the turns taken.
    void setNextReadPosition (juce::int64 position) override;
    juce::int64 getNextReadPosition() const override { return nextPosition; }
    juce::int64 getTotalLength() const override { return reader.lengthInSamples; }
    bool isLooping() const override { return loopOn; }

    // The loop the next reads follow: a read that reaches `end` from before
    // it goes on at `start`. Without it, or with end <= start, reads go
    // straight on. A read that starts at or after `end` is not turned back.
    void setLoop (bool on, juce::int64 start, juce::int64 end) noexcept;

    // Frames delivered since the last setNextReadPosition.
    juce::int64 getFramesDelivered() const noexcept { return delivered; }

    // A turn of the loop: after `deliveredBefore` frames the next one
    // delivered was the loop's first, `start`.
    struct Turn
    {
        juce::int64 deliveredBefore;
        juce::int64 start;
    };

    // The oldest turn not yet taken; false when there is none.
    bool peekTurn (Turn&) const noexcept;
    void takeTurn() noexcept;

    bool hasFailed() const noexcept { return failed; }

    // NaN becomes silence, anything beyond ±maxMagnitude that bound.
    static void makeFinite (float* samples, int numSamples) noexcept;

private:
    void readFrames (juce::AudioBuffer<float>&, int startSample, int numSamples);

    juce::AudioFormatReader& reader;
    juce::int64 nextPosition = 0;
    juce::int64 delivered = 0;
    bool failed = false;

    bool loopOn = false;
    juce::int64 loopStart = 0, loopEnd = 0;

    // Turns taken and not yet asked for. A reader runs at most a few frames
    // ahead of what the stream has placed, so only a loop of a few frames
    // could fill it; a turn that finds it full goes unrecorded (the sound
    // still turns; only the position shown would lag).
    std::array<Turn, 32> turns {};
    int firstTurn = 0, numTurns = 0;

    JUCE_DECLARE_NON_COPYABLE (DecodedFileSource)
};
