#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

#include <memory>

// The platform's MIDI ports, behind an interface of the program's own, so that
// everything above the ports runs the same on a machine without MIDI hardware
// (the test suite provides in-process ports through it).
//
// A port list's order gives the port indexes that MIDI devices use while the
// program runs; a port is opened by the identifier from that list.

// An open MIDI input. It calls its callback on the platform's MIDI input
// thread between start and stop. Once stop or the destructor has returned, no
// call is running and none follows.
class MidiInputPort
{
public:
    virtual ~MidiInputPort() = default;
    virtual juce::String getName() const = 0;
    virtual void start() = 0;
    virtual void stop() = 0;
};

// An open MIDI output. Its callers make sure that one message at a time is
// sent through it (see MidiOutputDevice).
class MidiOutputPort
{
public:
    virtual ~MidiOutputPort() = default;
    virtual juce::String getName() const = 0;
    virtual void sendMessageNow (const juce::MidiMessage&) = 0;
};

class MidiPortProvider
{
public:
    virtual ~MidiPortProvider() = default;

    // Message thread: the ports present now, in the platform's order.
    virtual juce::Array<juce::MidiDeviceInfo> getAvailableInputs() = 0;
    virtual juce::Array<juce::MidiDeviceInfo> getAvailableOutputs() = 0;

    // Message thread. Null when the port cannot be opened (an empty or unknown
    // identifier included).
    virtual std::unique_ptr<MidiInputPort> openInput (const juce::String& identifier, juce::MidiInputCallback*) = 0;
    virtual std::unique_ptr<MidiOutputPort> openOutput (const juce::String& identifier) = 0;

    // The platform's ports through the framework's MIDI input and output
    // classes.
    static std::shared_ptr<MidiPortProvider> createSystemPorts();
};
