#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

// Whether an incoming MIDI message is the one a trigger or a control waits for.
//
// Both messages must be on the same channel (0 for system messages). Loose
// matching (controls of MIDI controllers) takes any two program changes as
// equal, and any note-on or note-off of the same note as equal. Strict matching
// (triggers) tells note-on from note-off (a note-on of velocity 0 is a
// note-off) and, with `compareValues`, takes two controller changes as equal
// only when their values agree too. Everything else matches when both messages
// are 2 or 3 bytes long and their status and first data bytes agree; longer
// messages never match.
//
// Pure function, any thread.
bool midiMessagesMatch (const juce::MidiMessage& reference, const juce::MidiMessage& candidate,
                        bool loose, bool compareValues);
