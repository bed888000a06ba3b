#pragma once

#include "engine/mididevices/MidiPortProvider.h"

#include <atomic>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

// MIDI ports of the test suite's own, in process: a test lists input and
// output ports by name, injects messages into an input on whatever thread it
// likes (standing in for the platform's MIDI input thread), and reads back
// what was sent through an output, with the thread that sent it.
//
// Like the platform's ports, an input calls back only between start and
// stop, and stopping or closing it waits for a call in progress.
class TestMidiPorts : public MidiPortProvider
{
public:
    struct Sent
    {
        juce::MidiMessage message;
        std::thread::id thread;
    };

    // Test thread. Ports are listed in the order added; a port added with
    // `opens` false is listed but fails to open.
    void addInput (const juce::String& name, bool opens = true);
    void addOutput (const juce::String& name, bool opens = true);
    void removeInput (const juce::String& name);
    void removeOutput (const juce::String& name);

    // Any thread: delivers the message to every started open port of that
    // name. Returns how many ports received it.
    int inject (const juce::String& inputName, const juce::MidiMessage&);

    // Any thread.
    std::vector<Sent> getSent (const juce::String& outputName) const;
    int getNumSent (const juce::String& outputName) const;
    void clearSent();
    int getNumOpenInputs (const juce::String& name) const;
    int getNumOpenOutputs (const juce::String& name) const;

    // Set when two threads were ever inside one output port's send at once.
    bool didSendsOverlap() const noexcept { return sendsOverlapped.load(); }

    // While the gate is closed, every send waits inside its port, holding
    // whatever its caller holds.
    void closeSendGate();
    void openSendGate();
    int getNumSendsWaiting() const;

    // Makes room for n recorded sends of this output up front, so that a send
    // on a real-time thread does not allocate in the test's own bookkeeping.
    void reserveSent (const juce::String& outputName, int n);

    // MidiPortProvider
    juce::Array<juce::MidiDeviceInfo> getAvailableInputs() override;
    juce::Array<juce::MidiDeviceInfo> getAvailableOutputs() override;
    std::unique_ptr<MidiInputPort> openInput (const juce::String& identifier, juce::MidiInputCallback*) override;
    std::unique_ptr<MidiOutputPort> openOutput (const juce::String& identifier) override;

private:
    struct Listed
    {
        juce::MidiDeviceInfo info;
        bool opens = true;
    };

    class InputPort;
    class InputHandle;
    class OutputPort;

    void recordSent (const juce::String& outputName, const juce::MidiMessage&);
    void passSendGate();
    void forgetInput (InputPort*);
    void forgetOutput (OutputPort*);

    mutable std::mutex lock;
    std::vector<Listed> inputs, outputs;
    std::vector<std::shared_ptr<InputPort>> openInputs;
    std::vector<OutputPort*> openOutputs;
    std::map<juce::String, std::vector<Sent>> sent;
    int nextIdentifier = 1;
    std::atomic<bool> sendsOverlapped { false };

    mutable std::mutex gateLock;
    std::condition_variable gateChanged;
    bool gateClosed = false;
    int sendsWaiting = 0;
};

// Runs the message loop until the condition holds or the time is up (the time
// is only a safety net for a failing test, never what a test measures).
// Returns the condition's last answer.
bool runMessagesUntil (const std::function<bool()>& condition, int timeoutMs = 5000);

// Whether two messages carry the same bytes (their times are not compared).
bool sameMidiBytes (const juce::MidiMessage& a, const juce::MidiMessage& b);

// A system exclusive message of the given length, 0xf0 and 0xf7 included,
// whose other bytes are all fill.
juce::MidiMessage sysexOfLength (int totalBytes, juce::uint8 fill);

// A note-on of middle C on channel 1, velocity 100.
inline const juce::MidiMessage noteOn60 = juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100);
