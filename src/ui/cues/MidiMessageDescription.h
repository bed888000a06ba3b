#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

// The one text by which the program shows a trigger message: "Note On 61
// (C#)", "Controller 7 - 127", "Program Change 5", "Sysex", "No Message Set"
// for an empty trigger (F0 F7), else "Unknown Midi Message". The channel is
// left out. Any thread; pure.
juce::String describeMidiMessage (const juce::MidiMessage&);
