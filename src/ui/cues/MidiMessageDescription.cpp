/*
 * Turns a message's raw bytes into the text shown for it, choosing by the status byte's upper four
 * bits.
 */
#include "ui/cues/MidiMessageDescription.h"

juce::String describeMidiMessage (const juce::MidiMessage& message)
{
    const auto size = message.getRawDataSize();

    if (size <= 0)
        return "No Message Set";

    const auto* data = message.getRawData();
    const auto status = data[0];
    const auto kind = status & 0xf0;
    // A short or damaged message reads its missing data bytes as 0 instead of
    // running past its end.
    const int first = size > 1 ? data[1] : 0;
    const int second = size > 2 ? data[2] : 0;
    auto noteName = [] (int note) { return juce::MidiMessage::getMidiNoteName (note, true, false, 0); };

    if (kind == 0xc0)
        return "Program Change " + juce::String (first);

    if (kind == 0xb0)
        return "Controller " + juce::String (first) + " - " + juce::String (second);

    // A note on with velocity 0 means note off in MIDI: 90 3D 00 gives "Note Off 61 (C#)". This
    // test must come before the plain note on.
    if (kind == 0x80 || (kind == 0x90 && second == 0))
        return "Note Off " + juce::String (first) + " (" + noteName (first) + ")";

    if (kind == 0x90)
        return "Note On " + juce::String (first) + " (" + noteName (first) + ")";

    // The first and last bytes are not counted: F0 F7 gives 0 and reads as empty.
    if (status == 0xf0)
        return size - 2 > 3 ? "Sysex" : "No Message Set";

    return "Unknown Midi Message";
}
