#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

// Puts a new message into one that lives on and may already hold a long
// message. The framework's move assignment of MidiMessage overwrites the
// target's heap storage without freeing it, so assigning a temporary to a
// message that held a system-exclusive dump leaks that dump; the copying
// assignment frees or reuses it. A long source allocates: not for the audio
// thread.
inline void assignMidiMessage (juce::MidiMessage& target, const juce::MidiMessage& source)
{
    target = source;
}
