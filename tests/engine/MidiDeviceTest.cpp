#include "engine/mididevices/MidiInputDevice.h"
#include "engine/mididevices/MidiOutputDevice.h"
#include "engine/nodeplayer/Node.h"
#include "support/MessageLoop.h"
#include "support/TestMidiPorts.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace
{
using M = juce::MidiMessage;

struct RecordingListener : MidiListener
{
    std::function<void()> whileCalled;
    std::vector<M> received;
    std::vector<MidiListener*>* callOrder = nullptr;

    void midiMessageReceived (MidiInputDevice*, const M& message) override
    {
        received.push_back (message);

        if (callOrder != nullptr)
            callOrder->push_back (this);

        if (whileCalled)
            whileCalled();
    }
};

// Runs one block of a device's processing with the reserve the graph gives.
juce::MidiBuffer runBlock (juce::AudioProcessor& device, juce::MidiBuffer midi = {}, int numSamples = 256)
{
    juce::AudioBuffer<float> audio (0, numSamples);
    midi.ensureSize ((size_t) nodeplayer::getMidiReserveBytes());
    device.processBlock (audio, midi);
    return midi;
}

// Injects on a thread of its own, as the platform's MIDI input thread would.
void injectFromMidiThread (TestMidiPorts& ports, const juce::String& input, const M& message)
{
    std::thread midi ([&] { ports.inject (input, message); });
    midi.join();
}

} // namespace

TEST (MidiInputDevice, PortIndexesLabelsAndFailedOpens)
{
    auto ports = std::make_shared<TestMidiPorts>();
    ports->addInput ("Keys");
    ports->addInput ("Broken", false);

    MidiInputDevice device (ports, 0);
    EXPECT_EQ (device.getHardwareIndex(), 0);
    EXPECT_EQ (device.getHardwareName(), "Keys");
    EXPECT_EQ (device.getUserLabel(), "Keys"); // an empty label takes the port's name
    EXPECT_EQ (device.getName(), "Keys");
    EXPECT_EQ (device.getProgramName (0), "default Keys");

    // A failed open keeps the index, without a port, and is not retried for
    // the same index.
    device.openPort (1);
    EXPECT_EQ (device.getHardwareIndex(), 1);
    EXPECT_FALSE (device.hasPort());
    EXPECT_EQ (device.getHardwareName(), "No Device");
    EXPECT_EQ (ports->getNumOpenInputs ("Keys"), 0);

    device.openPort (7); // beyond the list
    EXPECT_EQ (device.getHardwareIndex(), 7);
    EXPECT_FALSE (device.hasPort());

    device.openPort (0);
    EXPECT_TRUE (device.hasPort());
    device.closePort();
    EXPECT_EQ (device.getHardwareIndex(), MidiDeviceProcessor::noPort);
    EXPECT_EQ (ports->getNumOpenInputs ("Keys"), 0);

    // A given label is kept when a port opens later.
    MidiInputDevice labelled (ports, MidiDeviceProcessor::noPort);
    labelled.setUserLabel ("New Input Device");
    labelled.openPort (0);
    EXPECT_EQ (labelled.getUserLabel(), "New Input Device");
    EXPECT_EQ (labelled.getHardwareName(), "Keys");

    MidiInputDevice missing (ports, MidiDeviceProcessor::portMissing);
    EXPECT_EQ (missing.getHardwareIndex(), MidiDeviceProcessor::portMissing);
    EXPECT_FALSE (missing.hasPort());
}

TEST (MidiOutputDevice, PortIndexesAndFailedOpens)
{
    auto ports = std::make_shared<TestMidiPorts>();
    ports->addOutput ("Synth");
    ports->addOutput ("Broken", false);

    MidiOutputDevice device (ports, 0);
    EXPECT_TRUE (device.isPortOpen());
    EXPECT_EQ (device.getHardwareName(), "Synth");
    EXPECT_EQ (device.getUserLabel(), "Synth");

    // A failed open: index -2, the listed name kept for saving, and a retry
    // when asked for the index again.
    device.openPort (1);
    EXPECT_EQ (device.getHardwareIndex(), MidiDeviceProcessor::portMissing);
    EXPECT_EQ (device.getHardwareName(), "Broken");
    EXPECT_FALSE (device.isPortOpen());
    EXPECT_EQ (ports->getNumOpenOutputs ("Synth"), 0);
    device.openPort (1);
    EXPECT_EQ (device.getHardwareIndex(), MidiDeviceProcessor::portMissing);

    device.openPort (5); // beyond the list
    EXPECT_EQ (device.getHardwareIndex(), MidiDeviceProcessor::portMissing);
    EXPECT_EQ (device.getHardwareName(), "");

    device.openPort (0);
    EXPECT_TRUE (device.isPortOpen());
    device.closePort();
    EXPECT_FALSE (device.isPortOpen());
    EXPECT_EQ (device.getHardwareName(), "No Device");
    EXPECT_EQ (ports->getNumOpenOutputs ("Synth"), 0);
}

// A disabled input ignores its port entirely; enabled again, every way works.
TEST (MidiInputDevice, DisabledInputDoesNoThruNoListenersNoBlockMidi)
{
    auto ports = std::make_shared<TestMidiPorts>();
    ports->addInput ("Keys");
    ports->addOutput ("Synth");
    auto input = std::make_shared<MidiInputDevice> (ports, 0);
    auto thru = std::make_shared<MidiOutputDevice> (ports, 0);
    RecordingListener listener;
    input->setThruDevice (thru, false);
    input->addMidiListener (&listener);

    input->setEnabled (false);
    injectFromMidiThread (*ports, "Keys", noteOn60);
    EXPECT_EQ (ports->getNumSent ("Synth"), 0);
    EXPECT_TRUE (listener.received.empty());
    EXPECT_TRUE (runBlock (*input).isEmpty());

    input->setEnabled (true);
    injectFromMidiThread (*ports, "Keys", noteOn60);
    EXPECT_EQ (ports->getNumSent ("Synth"), 1);
    EXPECT_EQ (listener.received.size(), 1u);
    EXPECT_EQ (runBlock (*input).getNumEvents(), 1);
}

TEST (MidiInputDevice, ThruTextsAndAThruWithoutPort)
{
    auto ports = std::make_shared<TestMidiPorts>();
    ports->addInput ("Keys");
    auto input = std::make_shared<MidiInputDevice> (ports, 0);
    auto portless = std::make_shared<MidiOutputDevice> (ports, MidiDeviceProcessor::noPort);
    portless->setUserLabel ("Rack");
    portless->setDeviceId (70);

    EXPECT_EQ (input->getThruDeviceText(), "Not Connected");
    input->setThruDevice (portless, false);
    EXPECT_EQ (input->getThruDeviceId(), 70);
    EXPECT_EQ (input->getThruDeviceText(), "Rack");

    // A thru without a port sends nothing; the input still collects and calls
    // its listeners.
    RecordingListener listener;
    input->addMidiListener (&listener);
    injectFromMidiThread (*ports, "Keys", noteOn60);
    EXPECT_EQ (listener.received.size(), 1u);
    EXPECT_EQ (runBlock (*input).getNumEvents(), 1);

    input->setThruDevice (portless, true);
    EXPECT_EQ (input->getThruDeviceId(), -2);
    EXPECT_EQ (input->getThruDevice(), nullptr);
    EXPECT_EQ (input->getThruDeviceText(), "Device Missing");

    input->setThruDevice (nullptr, false);
    EXPECT_EQ (input->getThruDeviceText(), "Not Connected");
}

TEST (MidiInputDevice, ListenersLastAddedFirstAndChangesDuringACall)
{
    auto ports = std::make_shared<TestMidiPorts>();
    ports->addInput ("Keys");
    auto input = std::make_shared<MidiInputDevice> (ports, 0);
    std::vector<MidiListener*> order;
    RecordingListener a, b, c, d;

    for (auto* l : { &a, &b, &c, &d })
        l->callOrder = &order;

    input->addMidiListener (&a);
    input->addMidiListener (&a); // once only
    input->addMidiListener (nullptr);
    input->addMidiListener (&b);
    input->addMidiListener (&c);

    // B leaves and brings D in from inside its own call, on the MIDI thread.
    b.whileCalled = [&]
    {
        input->removeMidiListener (&b);
        input->addMidiListener (&d);
        b.whileCalled = nullptr;
    };

    injectFromMidiThread (*ports, "Keys", noteOn60);
    EXPECT_EQ (order, (std::vector<MidiListener*> { &c, &b, &a }));

    order.clear();
    injectFromMidiThread (*ports, "Keys", noteOn60);
    EXPECT_EQ (order, (std::vector<MidiListener*> { &d, &c, &a }));

    // A listener removed from inside another's call is skipped for the rest of
    // that message.
    d.whileCalled = [&] { input->removeMidiListener (&a); };
    order.clear();
    injectFromMidiThread (*ports, "Keys", noteOn60);
    EXPECT_EQ (order, (std::vector<MidiListener*> { &d, &c }));
}

// Listeners come and go and the thru changes on the message thread while a
// MIDI thread delivers: once removeMidiListener returns, the listener is not
// being called and will not be called again, so it may be destroyed.
TEST (MidiInputDevice, ListenerChangesWhileMessagesArrive)
{
    auto ports = std::make_shared<TestMidiPorts>();
    ports->addInput ("Keys");
    ports->addOutput ("Synth");
    auto input = std::make_shared<MidiInputDevice> (ports, 0);
    auto thru = std::make_shared<MidiOutputDevice> (ports, 0);
    std::atomic<bool> stop { false };
    std::atomic<int> lastRemoved { -1 }, calledAfterRemoval { 0 }, calls { 0 };

    struct Numbered : MidiListener
    {
        int round = 0;
        std::atomic<int>* lastRemoved = nullptr;
        std::atomic<int>* late = nullptr;
        std::atomic<int>* calls = nullptr;

        // Long enough that removals often land while a call is running.
        void midiMessageReceived (MidiInputDevice*, const M&) override
        {
            ++*calls;
            const auto end = std::chrono::steady_clock::now() + std::chrono::microseconds (20);

            while (std::chrono::steady_clock::now() < end) {}

            if (lastRemoved->load() >= round)
                ++*late;
        }
    };

    std::thread midi ([&]
    {
        while (! stop.load())
            ports->inject ("Keys", noteOn60);
    });

    for (int round = 0; round < 300; ++round)
    {
        auto listener = std::make_unique<Numbered>();
        listener->round = round;
        listener->lastRemoved = &lastRemoved;
        listener->late = &calledAfterRemoval;
        listener->calls = &calls;

        input->addMidiListener (listener.get());
        input->setThruDevice (round % 2 == 0 ? thru : nullptr, false);
        juce::Thread::sleep (round % 3);
        input->removeMidiListener (listener.get());
        lastRemoved.store (round);
    }

    stop.store (true);
    midi.join();
    EXPECT_GT (calls.load(), 0);
    EXPECT_EQ (calledAfterRemoval.load(), 0);
    EXPECT_GT (ports->getNumSent ("Synth"), 0);
}

// Messages left for a closed port wait in its queue and leave with the first
// block after it opens again; a disabled output still sends.
TEST (MidiOutputDevice, ClosedPortKeepsItsQueueUntilReopened)
{
    auto ports = std::make_shared<TestMidiPorts>();
    ports->addOutput ("Synth");
    MidiOutputDevice device (ports, 0);
    device.setEnabled (false);
    device.closePort();

    const M queued[] = { noteOn60, M::controllerEvent (1, 7, 3), M::noteOff (1, 60) };

    for (auto& m : queued)
        device.pushAuxMidi (&m);

    const auto closedBlock = runBlock (device);
    EXPECT_TRUE (closedBlock.isEmpty());
    EXPECT_EQ (device.getAuxMidiFifo().getNumReady(), 3);
    EXPECT_EQ (ports->getNumSent ("Synth"), 0);

    device.openPort (0);
    juce::MidiBuffer fromGraph;
    fromGraph.addEvent (M::programChange (1, 5), 0);
    const auto block = runBlock (device, fromGraph);

    const auto sent = ports->getSent ("Synth");
    ASSERT_EQ (sent.size(), 4u);
    EXPECT_TRUE (sameMidiBytes (sent[0].message, M::programChange (1, 5)));

    for (size_t i = 0; i < 3; ++i)
        EXPECT_TRUE (sameMidiBytes (sent[i + 1].message, queued[i])) << i;

    EXPECT_EQ (block.getNumEvents(), 4); // the block's MIDI is the node's output
    EXPECT_EQ (device.getAuxMidiFifo().getNumReady(), 0);
}

// The block never waits for the port: when a thru holds it, the block's
// messages wait in storage of their own and leave, in order, with the next
// block.
TEST (MidiOutputDevice, BusyPortDefersTheBlockInsteadOfWaiting)
{
    auto ports = std::make_shared<TestMidiPorts>();
    ports->addInput ("Keys");
    ports->addOutput ("Synth");
    auto output = std::make_shared<MidiOutputDevice> (ports, 0);
    MidiInputDevice input (ports, 0);
    input.setThruDevice (output, false);

    ports->closeSendGate();
    std::thread midi ([&] { ports->inject ("Keys", M::noteOn (1, 1, (juce::uint8) 1)); });

    if (! waitForThread ([&] { return ports->getNumSendsWaiting() > 0; }))
    {
        ports->openSendGate();
        midi.join();
        FAIL() << "the thru message never reached the held port within 20 s";
    }

    juce::MidiBuffer first;
    first.addEvent (M::noteOn (1, 2, (juce::uint8) 1), 0);
    runBlock (*output, first); // returns although the port is held
    EXPECT_EQ (ports->getNumSendsWaiting(), 1);

    ports->openSendGate();
    midi.join();

    juce::MidiBuffer second;
    second.addEvent (M::noteOn (1, 3, (juce::uint8) 1), 0);
    runBlock (*output, second);

    std::vector<int> notes;

    for (auto& s : ports->getSent ("Synth"))
        notes.push_back (s.message.getNoteNumber());

    EXPECT_EQ (notes, (std::vector<int> { 1, 2, 3 }));
    EXPECT_FALSE (ports->didSendsOverlap());
}

// The message thread drains every waiting long message into one message
// object: each pop replaces the last one, whatever their lengths (a leak
// sanitizer run sees every earlier one's storage freed).
TEST (SysexQueue, LongMessagesPopOneAfterAnotherIntoOneMessage)
{
    SysexQueue queue (1024);
    const M waiting[] = { sysexOfLength (200, 0x33), sysexOfLength (40, 0x33), sysexOfLength (300, 0x33), noteOn60, sysexOfLength (12, 0x33) };

    for (auto& message : waiting)
        ASSERT_TRUE (queue.push (message.getRawData(), message.getRawDataSize()));

    M out;

    for (auto& message : waiting)
    {
        ASSERT_TRUE (queue.pop (out));
        EXPECT_TRUE (sameMidiBytes (out, message));
    }

    EXPECT_FALSE (queue.pop (out));
}

// Building a port message for a long system-exclusive message allocates, so
// the block hands it to the message thread, which sends it shortly after.
TEST (MidiOutputDevice, LongSysexLeavesFromTheMessageThread)
{
    auto ports = std::make_shared<TestMidiPorts>();
    ports->addOutput ("Synth");
    MidiOutputDevice device (ports, 0);

    const auto dump = sysexOfLength (200, 0x33);
    juce::MidiBuffer block;
    block.addEvent (dump, 0);
    block.addEvent (noteOn60, 0);

    std::thread audio ([&] { runBlock (device, block); });
    audio.join();

    ASSERT_EQ (ports->getNumSent ("Synth"), 1);
    EXPECT_TRUE (sameMidiBytes (ports->getSent ("Synth")[0].message, noteOn60));

    ASSERT_TRUE (runMessagesUntil ([&] { return ports->getNumSent ("Synth") == 2; }));
    const auto sent = ports->getSent ("Synth")[1];
    EXPECT_TRUE (sameMidiBytes (sent.message, dump));
    EXPECT_EQ (sent.thread, std::this_thread::get_id());
}
