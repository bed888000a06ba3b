#pragma once

#include "engine/mididevices/AuxMidiInput.h"
#include "engine/mididevices/MidiDeviceProcessor.h"
#include "engine/mididevices/MidiPortProvider.h"
#include "engine/midi/SysexQueue.h"

#include <atomic>
#include <memory>

// A MIDI output port of the rig. Once per audio block it sends every message
// that reaches its node through the graph, after the messages other threads
// left in its auxiliary queue. Input devices that use it as their thru send
// through it at once, on their MIDI input thread.
//
// Threads: the message thread opens, closes and labels. The port is used from
// three threads (the audio thread's block, a MIDI input thread's thru, the
// message thread's sends) and takes one message at a time, so every send
// happens under `sendLock`, which also guards the port pointer: a port is
// deleted only after it has been taken out under the lock, so no sender still
// uses it. The audio thread only try-locks; when the lock is busy, the block's
// messages wait in storage reserved up front and leave with the next block.
// Messages longer than 8 bytes are not sent on the audio thread (building the
// message for the port would allocate): they go through `sysexToSend` to the
// message thread, which sends them within a few milliseconds, so they can
// leave after the short messages of the same block.
class MidiOutputDevice : public MidiDeviceProcessor,
                         public AuxMidiInput,
                         private juce::Timer
{
public:
    MidiOutputDevice (std::shared_ptr<MidiPortProvider>, int portIndex);
    ~MidiOutputDevice() override;

    // Message thread. A negative index closes the port. The same index again
    // does nothing, so a failed open (index portMissing) retries when asked for
    // its index again.
    void openPort (int portIndex);
    void closePort();

    // The name of the assigned port, "No Device" without one; also what a
    // saved setup records.
    const juce::String& getHardwareName() const noexcept { return hardwareName; }

    // Any thread. True while a port is open and may be sent to.
    bool isPortOpen() const noexcept { return portOpen.load(); }
    bool hasPort() const;

    // MIDI input or message thread: sends at once through the port, if there
    // is one, whatever `portOpen` and the enabled flag say.
    void sendMessageNow (const juce::MidiMessage&);

    // juce::AudioProcessor
    void prepareToPlay (double, int) override {}
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    using juce::AudioProcessor::processBlock;
    bool acceptsMidi() const override { return true; }

private:
    void timerCallback() override;
    void replacePort (std::unique_ptr<MidiOutputPort>);
    void sendBlock (MidiOutputPort&, const juce::MidiBuffer&) noexcept;

    const std::shared_ptr<MidiPortProvider> ports;

    juce::SpinLock sendLock;
    std::unique_ptr<MidiOutputPort> midiOutput; // guarded by sendLock
    std::atomic<bool> portOpen { false };        // cleared before a port goes, set once it is open
    juce::String hardwareName { "No Device" };  // message thread

    juce::MidiBuffer deferredMidi; // audio side: a block that found the port busy
    SysexQueue sysexToSend;        // audio side to message thread
};
