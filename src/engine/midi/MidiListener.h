#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

class MidiInputDevice;

// Receives every message of a MIDI input device, on the system's MIDI input
// thread. Implementations hand the message on without blocking.
class MidiListener
{
public:
    virtual ~MidiListener() = default;
    virtual void midiMessageReceived (MidiInputDevice* source, const juce::MidiMessage& message) = 0;
};
