#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

// A MIDI port of the rig as a node of its own in the processing graph: the
// common part of MidiInputDevice and MidiOutputDevice. It has no audio
// channels; routing MIDI from or to a port is an ordinary MIDI connection from
// or to the device's node.
//
// Threads: the message thread owns the port index and the label. The device id
// and the enabled flag are atomics, since the MIDI input thread and the audio
// thread read them (listeners ask a device for its id).
class MidiDeviceProcessor : public juce::AudioProcessor
{
public:
    static constexpr int noPort = -1;
    static constexpr int portMissing = -2;

    MidiDeviceProcessor();

    // Index into the platform's current list of ports of the device's
    // direction; noPort, or portMissing (a saved port that is not present, or
    // an output port that failed to open).
    int getHardwareIndex() const noexcept { return hardwareIndex; }

    // The graph node id, assigned by the MIDI handler right after
    // construction; 0 until then.
    int getDeviceId() const noexcept { return deviceId.load(); }
    void setDeviceId (int newId) noexcept { deviceId.store (newId); }

    // The "Use" flag.
    bool isEnabled() const noexcept { return enabled.load(); }
    void setEnabled (bool shouldBeEnabled) noexcept { enabled.store (shouldBeEnabled); }

    const juce::String& getUserLabel() const noexcept { return userLabel; }
    void setUserLabel (const juce::String& newLabel) { userLabel = newLabel; }

    // juce::AudioProcessor
    const juce::String getName() const override { return userLabel; }
    void releaseResources() override {}
    double getTailLengthSeconds() const override { return 0.0; }
    bool producesMidi() const override { return true; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 1; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return "default " + userLabel; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}

protected:
    int hardwareIndex = noPort; // message thread
    juce::String userLabel;     // message thread

private:
    std::atomic<int> deviceId { 0 };
    std::atomic<bool> enabled { true };

    JUCE_DECLARE_NON_COPYABLE (MidiDeviceProcessor)
};
