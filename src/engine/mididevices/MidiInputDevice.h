#pragma once

#include "engine/CopyOnWriteState.h"
#include "engine/midi/MidiBlockCollector.h"
#include "engine/mididevices/MidiDeviceProcessor.h"
#include "engine/midi/MidiListener.h"
#include "engine/mididevices/MidiPortProvider.h"

#include <memory>
#include <vector>

class MidiOutputDevice;

// A MIDI input port of the rig. Each message it receives while enabled goes
// three ways: into the collector that its graph node empties into the next
// audio block, at once to its thru output ("MIDI Thru / Direct Out"), and to
// its listeners, on the MIDI input thread.
//
// Threads: the message thread opens and closes the port, sets the thru and
// registers listeners. The MIDI input thread delivers messages; it reads the
// listeners and the thru from `routing`, a copy-on-write state, so it never
// waits for the message thread, and a listener removed on the message thread
// is not in use once removeMidiListener returns. The audio or worker thread
// that processes the node takes the collected messages without locking.
class MidiInputDevice : public MidiDeviceProcessor,
                        public juce::MidiInputCallback
{
public:
    MidiInputDevice (std::shared_ptr<MidiPortProvider>, int portIndex);
    ~MidiInputDevice() override;

    // Message thread. A negative index closes the port. The same index again
    // does nothing: a port that failed to open keeps its index and is not
    // retried until another index was chosen in between.
    void openPort (int portIndex);
    void closePort();

    // The open port's name, or "No Device".
    juce::String getHardwareName() const;
    bool hasPort() const noexcept { return midiInput != nullptr; }

    // Message thread. With `markMissing`, the thru becomes "Device Missing"
    // (id -2) and is empty whatever was passed.
    void setThruDevice (std::shared_ptr<MidiOutputDevice>, bool markMissing);
    std::shared_ptr<MidiOutputDevice> getThruDevice() const;
    int getThruDeviceId() const noexcept { return thruDeviceId; }
    juce::String getThruDeviceText() const;

    // Message thread, or a listener's own call on the MIDI input thread.
    // Null and duplicate registrations are ignored. The listener added last is
    // called first; one removed during a message's delivery is not called
    // after its removal, one added during it not for that message.
    void addMidiListener (MidiListener*);
    void removeMidiListener (MidiListener*);
    bool hasMidiListener (MidiListener*) const;

    // juce::MidiInputCallback, MIDI input thread.
    void handleIncomingMidiMessage (juce::MidiInput*, const juce::MidiMessage&) override;

    // juce::AudioProcessor
    void prepareToPlay (double sampleRate, int) override { collector.reset (sampleRate); }
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    using juce::AudioProcessor::processBlock;
    bool acceptsMidi() const override { return false; }

private:
    struct Routing
    {
        std::vector<MidiListener*> midiListeners; // in registration order
        std::shared_ptr<MidiOutputDevice> thruDevice;
    };

    void closeInput();

    const std::shared_ptr<MidiPortProvider> ports;
    std::unique_ptr<MidiInputPort> midiInput; // message thread
    int thruDeviceId = -1;                    // message thread: -1 none, -2 missing
    MidiBlockCollector collector;
    CopyOnWriteState<Routing> routing;
};
