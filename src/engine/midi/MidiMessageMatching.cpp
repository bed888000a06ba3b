/*
 * Decides whether two MIDI messages count as the same by looking at their raw bytes. The channel
 * is compared first, then come the loose or the strict rules for particular kinds of message, and
 * what none of them settles falls to a plain comparison of status and first data byte. The helpers
 * check the length before they read, so short messages can be passed in.
 */
#include "engine/midi/MidiMessageMatching.h"

namespace
{
    int statusKind (const juce::MidiMessage& m) noexcept
    {
        return m.getRawDataSize() > 0 ? (m.getRawData()[0] & 0xf0) : 0;
    }

    // Status, note and velocity bytes are read only when the message is long
    // enough to have them.
    int dataByte (const juce::MidiMessage& m, int index) noexcept
    {
        return m.getRawDataSize() > index ? m.getRawData()[index] : -1;
    }

    bool isNoteOn (const juce::MidiMessage& m) noexcept
    {
        // A note-on cut short yields -1 as its velocity, so it counts neither as note-on nor as
        // note-off.
        return statusKind (m) == 0x90 && dataByte (m, 2) > 0;
    }

    bool isNoteOff (const juce::MidiMessage& m) noexcept
    {
        return statusKind (m) == 0x80 || (statusKind (m) == 0x90 && dataByte (m, 2) == 0);
    }

    bool isNoteMessage (const juce::MidiMessage& m) noexcept
    {
        return (statusKind (m) == 0x80 || statusKind (m) == 0x90) && m.getRawDataSize() >= 3;
    }

    bool generalRule (const juce::MidiMessage& a, const juce::MidiMessage& b) noexcept
    {
        auto shortEnough = [] (const juce::MidiMessage& m) { return m.getRawDataSize() == 2 || m.getRawDataSize() == 3; };

        return shortEnough (a) && shortEnough (b)
            && a.getRawData()[0] == b.getRawData()[0]
            && a.getRawData()[1] == b.getRawData()[1];
    }
}

bool midiMessagesMatch (const juce::MidiMessage& reference, const juce::MidiMessage& candidate,
                        bool loose, bool compareValues)
{
    // The note, program and controller rules below drop the channel bits from the status, so only
    // this check keeps channels apart for them.
    if (reference.getChannel() != candidate.getChannel())
        return false;

    if (loose)
    {
        if (statusKind (reference) == 0xc0 && statusKind (candidate) == 0xc0
            && reference.getRawDataSize() >= 2 && candidate.getRawDataSize() >= 2)
            return true;

        if (isNoteMessage (reference) && isNoteMessage (candidate))
            return dataByte (reference, 1) == dataByte (candidate, 1);

        return generalRule (reference, candidate);
    }

    // With reference B0 07 40, candidate B0 07 41 fails here; without compareValues the pair
    // reaches the general rule, which ignores the third byte, and matches.
    if (compareValues && statusKind (reference) == 0xb0 && statusKind (candidate) == 0xb0)
        return reference.getRawDataSize() >= 3 && candidate.getRawDataSize() >= 3
            && dataByte (reference, 1) == dataByte (candidate, 1)
            && dataByte (reference, 2) == dataByte (candidate, 2);

    if (isNoteOn (reference))
        return isNoteOn (candidate) && dataByte (reference, 1) == dataByte (candidate, 1);

    if (reference.getRawDataSize() >= 3 && isNoteOff (reference))
        return candidate.getRawDataSize() >= 3 && isNoteOff (candidate) && dataByte (reference, 1) == dataByte (candidate, 1);

    return generalRule (reference, candidate);
}
