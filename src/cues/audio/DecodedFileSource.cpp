/*
 * Delivers file frames block by block, splitting a block wherever the loop turns. Each piece is
 * read, cleaned of non-finite and oversized samples, then counted. Turns go into a small ring,
 * stamped with the frames delivered so far, which a consumer peeks at and then takes.
 */
#include "cues/audio/DecodedFileSource.h"

#include <cmath>

DecodedFileSource::DecodedFileSource (juce::AudioFormatReader& fileReader) : reader (fileReader) {}

void DecodedFileSource::makeFinite (float* samples, int numSamples) noexcept
{
    for (int i = 0; i < numSamples; ++i)
    {
        const auto x = samples[i];

        // NaN compares false with everything, so the two range checks would let it through; they
        // do catch infinities.
        if (std::isnan (x))
            samples[i] = 0.0f;
        else if (x > maxMagnitude)
            samples[i] = maxMagnitude;
        else if (x < -maxMagnitude)
            samples[i] = -maxMagnitude;
    }
}

void DecodedFileSource::setNextReadPosition (juce::int64 position)
{
    nextPosition = position;
    delivered = 0;
    // Recorded turns are stamped against the old count, so they go with it. The loop and the
    // failure flag stay.
    firstTurn = numTurns = 0;
}

void DecodedFileSource::setLoop (bool on, juce::int64 start, juce::int64 end) noexcept
{
    loopOn = on && end > start;
    loopStart = start;
    loopEnd = end;
}

bool DecodedFileSource::peekTurn (Turn& turn) const noexcept
{
    if (numTurns == 0)
        return false;

    turn = turns[(size_t) firstTurn];
    return true;
}

void DecodedFileSource::takeTurn() noexcept
{
    if (numTurns == 0)
        return;

    firstTurn = (firstTurn + 1) % (int) turns.size();
    --numTurns;
}

void DecodedFileSource::readFrames (juce::AudioBuffer<float>& buffer, int startSample, int numSamples)
{
    if (! reader.read (&buffer, startSample, numSamples, nextPosition, true, true))
    {
        failed = true;
        // The failed stretch becomes silence, and the caller still advances past it.
        buffer.clear (startSample, numSamples);
    }

    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        makeFinite (buffer.getWritePointer (ch, startSample), numSamples);
}

void DecodedFileSource::getNextAudioBlock (const juce::AudioSourceChannelInfo& info)
{
    int done = 0;

    while (done < info.numSamples)
    {
        const auto turnsHere = loopOn && nextPosition < loopEnd;
        auto count = info.numSamples - done;

        if (turnsHere)
            count = (int) juce::jmin ((juce::int64) count, loopEnd - nextPosition);

        readFrames (*info.buffer, info.startSample + done, count);
        done += count;
        nextPosition += count;
        delivered += count;

        // Turned as soon as the loop's last frame is out, so that the turn is
        // known before the frames after it are asked for.
        if (turnsHere && nextPosition == loopEnd)
        {
            nextPosition = loopStart;

            if (numTurns < (int) turns.size())
            {
                turns[(size_t) ((firstTurn + numTurns) % (int) turns.size())] = { delivered, loopStart };
                ++numTurns;
            }
        }
    }
}
