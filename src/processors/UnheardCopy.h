#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

// A copy of a block and of its MIDI for plug-ins that run unheard: those of a
// bypassed chain, a bypassed plug-in, and either switched back on while the
// fade still plays the sound from before. They run on the copy and what they
// make is dropped, so that they come back with only what they hear now,
// never replaying a tail or a look-ahead held from before; no plug-in format
// offers a reset that is safe on the audio thread.
//
// Threads. prepare runs on the message thread while the owner does not
// process; take and the copies belong to the processing step, and never
// allocate.
class UnheardCopy
{
public:
    void prepare (int numChannels, int maxBlockSize, size_t midiBytes)
    {
        if (audio.getNumChannels() != numChannels || audio.getNumSamples() != maxBlockSize)
            audio.setSize (numChannels, maxBlockSize);

        midi.ensureSize (midiBytes);
    }

    // Copies the block and its MIDI; returns the copy of the block, or
    // nullptr for a block with no room here (wider or longer than prepared),
    // which then goes without. A smaller block is copied to the front,
    // through a view: the framework keeps the channel pointers of a view of
    // fewer than 32 channels inside the buffer, so that allocates nothing.
    juce::AudioBuffer<float>* take (const juce::AudioBuffer<float>& block, const juce::MidiBuffer& events) noexcept
    {
        constexpr int channelsAViewHoldsItself = 32;
        const auto numChannels = block.getNumChannels();
        const auto numSamples = block.getNumSamples();
        const auto whole = numChannels == audio.getNumChannels() && numSamples == audio.getNumSamples();

        if (! whole
            && (numChannels > audio.getNumChannels() || numSamples > audio.getNumSamples()
                || numChannels >= channelsAViewHoldsItself))
            return nullptr;

        if (! whole)
            view.setDataToReferTo (audio.getArrayOfWritePointers(), numChannels, numSamples);

        auto& copy = whole ? audio : view;

        for (int c = 0; c < numChannels; ++c)
            copy.copyFrom (c, 0, block, c, 0, numSamples);

        midi.clear();
        midi.addEvents (events, 0, -1, 0);
        return &copy;
    }

    // The MIDI copy of the last take.
    juce::MidiBuffer& getMidi() noexcept { return midi; }

private:
    juce::AudioBuffer<float> audio, view;
    juce::MidiBuffer midi;
};
