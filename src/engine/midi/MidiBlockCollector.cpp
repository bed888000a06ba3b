/*
 * Passes MIDI messages through a fifo to a reader that works block by block. Each message is
 * stamped on arrival, and its age at the time of reading is turned into a sample position within
 * the block. Resetting moves a cutoff time forward, so messages queued earlier are dropped when
 * read.
 */
#include "engine/midi/MidiBlockCollector.h"
#include "engine/mididevices/AuxMidiInput.h"
#include "engine/nodeplayer/Node.h"

namespace
{
    constexpr double staleAfterMs = 1000.0;
}

MidiBlockCollector::MidiBlockCollector()
{
    reset (44100.0);
}

void MidiBlockCollector::reset (double newSampleRate)
{
    sampleRate.store (newSampleRate > 0.0 ? newSampleRate : 44100.0);
    discardBeforeMs.store (juce::Time::getMillisecondCounterHiRes());
}

void MidiBlockCollector::addMessageToQueue (const juce::MidiMessage& message)
{
    fifo.push (message, juce::Time::getMillisecondCounterHiRes());
}

void MidiBlockCollector::removeNextBlockOfMessages (juce::MidiBuffer& buffer, int numSamples) noexcept
{
    if (numSamples <= 0)
        return;

    const auto nowMs = juce::Time::getMillisecondCounterHiRes();
    const auto samplesPerMs = sampleRate.load() * 0.001;
    // The later limit wins: the last reset or one second ago.
    const auto discardBefore = juce::jmax (discardBeforeMs.load(), nowMs - staleAfterMs);
    const auto maxBytes = AuxMidiInput::getMaxBlockMessageBytes();

    while (fifo.popInPlace ([&] (const juce::MidiMessage& message)
    {
        const auto size = message.getRawDataSize();

        // Stamps have microsecond resolution: one equal to the reset's time
        // belongs to before the reset.
        if (message.getTimeStamp() <= discardBefore || size <= 0 || size > maxBytes)
            return true;

        const auto ageInSamples = juce::roundToInt ((nowMs - message.getTimeStamp()) * samplesPerMs);
        // At 48 samples per millisecond and 512 samples, an age of 2 ms gives 511 - 96 = 415; 20
        // ms would give -449 and is clamped to 0.
        const auto position = juce::jlimit (0, numSamples - 1, numSamples - 1 - ageInSamples);
        return nodeplayer::addEventWithoutAllocating (buffer, message.getRawData(), size, position);
    }))
    {
    }
}
