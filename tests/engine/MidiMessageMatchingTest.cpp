/*
 * Checks the rules by which midiMessagesMatch decides whether an incoming message counts as a
 * stored one. Small builders make the messages, and one table pairs a reference with a candidate,
 * the two mode flags and the expected answer. A single loop runs the rows, which share no state,
 * so their order doesn't matter.
 */
#include "engine/midi/MidiMessageMatching.h"

#include <gtest/gtest.h>

namespace
{
using M = juce::MidiMessage;

// Channels count from 1 but the status byte stores them from 0, so channel 2 gives 0x91. Velocity
// 0 keeps the note-on status, which the rows that treat it as a note-off rely on.
M noteOn (int channel, int note, int velocity) { return M (0x90 | (channel - 1), note, velocity); }
M noteOff (int channel, int note) { return M (0x80 | (channel - 1), note, 64); }
M cc (int channel, int controller, int value) { return M::controllerEvent (channel, controller, value); }
M program (int channel, int number) { return M::programChange (channel, number); }
// The caller supplies the whole message, including the framing 0xf0 and 0xf7.
M sysex (std::initializer_list<juce::uint8> bytes) { return M (bytes.begin(), (int) bytes.size()); }
} // namespace

TEST (MidiMessageMatching, TriggersAndControlsRecogniseTheirMessages)
{
    struct Case
    {
        const char* what;
        M reference, candidate;
        // With loose off, compareValues decides whether controller values count: 100 against 3
        // matches only when it is false. Note-on velocities may differ even when it is true.
        bool loose, compareValues, matches;
    };

    // Identical four-byte messages are still expected not to match, in either mode. Pitch bend E0
    // 00 40 matches E0 00 7F because only the first data byte, 00, is compared.
    const Case cases[] = {
        // Strict, as triggers compare.
        { "note-on, other velocity", noteOn (1, 60, 100), noteOn (1, 60, 50), false, true, true },
        { "note-on against velocity 0", noteOn (1, 60, 100), noteOn (1, 60, 0), false, true, false },
        { "note-on on another channel", noteOn (1, 60, 100), noteOn (2, 60, 100), false, true, false },
        { "note-on, other note", noteOn (1, 60, 100), noteOn (1, 61, 100), false, true, false },
        { "note-off against velocity-0 note-on", noteOff (1, 60), noteOn (1, 60, 0), false, true, true },
        { "note-off against note-on", noteOff (1, 60), noteOn (1, 60, 100), false, true, false },
        { "velocity-0 note-on against note-off", noteOn (1, 60, 0), noteOff (1, 60), false, true, true },
        { "controller, same value", cc (1, 7, 100), cc (1, 7, 100), false, true, true },
        { "controller, other value", cc (1, 7, 100), cc (1, 7, 99), false, true, false },
        { "controller, value ignored", cc (1, 7, 100), cc (1, 7, 3), false, false, true },
        { "other controller", cc (1, 7, 100), cc (1, 8, 100), false, false, false },
        { "same program", program (1, 3), program (1, 3), false, true, true },
        { "other program", program (1, 3), program (1, 10), false, true, false },
        { "pitch bend: first data byte only", M (0xe0, 0x00, 0x40), M (0xe0, 0x00, 0x7f), false, true, true },
        { "a reference of 4 bytes or more", sysex ({ 0xf0, 0x01, 0x02, 0xf7 }), sysex ({ 0xf0, 0x01, 0x02, 0xf7 }), false, true, false },
        { "system message against channel message", M (0xfa), noteOn (1, 60, 100), false, true, false },
        // Loose, as controls compare.
        { "loose: any program", program (1, 3), program (1, 10), true, false, true },
        { "loose: program on another channel", program (1, 3), program (2, 3), true, false, false },
        { "loose: note-on against note-off", noteOn (1, 60, 100), noteOff (1, 60), true, false, true },
        { "loose: other note", noteOn (1, 60, 100), noteOff (1, 61), true, false, false },
        { "loose: controller, any value", cc (1, 7, 1), cc (1, 7, 2), true, false, true },
        { "loose: long messages", sysex ({ 0xf0, 0x01, 0x02, 0xf7 }), sysex ({ 0xf0, 0x01, 0x02, 0xf7 }), true, false, false },
    };

    // EXPECT lets the remaining rows run after a mismatch, and the label tells which row failed.
    for (const auto& c : cases)
        EXPECT_EQ (midiMessagesMatch (c.reference, c.candidate, c.loose, c.compareValues), c.matches) << c.what;
}
