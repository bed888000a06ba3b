#include "engine/AudioCore.h"
#include "engine/midi/MidiHandler.h"
#include "engine/midi/MidiLearnerObject.h"
#include "engine/RealtimeThread.h"
#include "project/DataModule.h"
#include "support/AllocationCounter.h"
#include "support/TestAudioDeviceType.h"
#include "support/TestMidiPorts.h"
#include "support/TestProcessors.h"

#include <gtest/gtest.h>

#include <thread>

using namespace AudioEngine;

namespace
{
using M = juce::MidiMessage;

void drainMessages (int ms = 50) { juce::MessageManager::getInstance()->runDispatchLoopUntil (ms); }

// The whole engine on the test suite's audio device, whose blocks run only
// when a test asks, with one MIDI input "Keys" (device 10) and one MIDI output
// "Synth" (device 64) from the test suite's ports, and a processor (node 300)
// that counts the MIDI it gets.
struct MidiEngineRig
{
    MidiEngineRig()
    {
        core().addAudioDeviceType (std::make_unique<TestAudioDeviceType> (2, 2));
        const auto error = core().initialise (2, 2, nullptr, false, "Test Device");
        EXPECT_TRUE (error.isEmpty()) << error;
        drainMessages();
        device = TestAudioDevice::getLastOpened();

        ports->addInput ("Keys");
        ports->addOutput ("Synth");
        handler = std::make_unique<MidiHandler> (&router(), ports);
        handler->createDevicesForAllPorts();
        input = handler->getInputDeviceList()->getDevice (0);
        output = handler->getOutputDeviceList()->getDevice (0);

        router().addNode (processor, 300);
        EXPECT_TRUE (router().connectMidi (10, 300, false, true));
        drainMessages();
        core().resumeProcessing();
    }

    ~MidiEngineRig()
    {
        core().suspendProcessing();
        handler.reset();
    }

    AudioCore& core() { return *data->getAudioCore(); }
    Router& router() { return *core().getRouter(); }

    // Injects on a thread of its own, standing in for the platform's MIDI
    // input thread, and answers that thread's id.
    std::thread::id injectFromMidiThread (const M& message)
    {
        std::thread::id id;
        std::thread midi ([&] { id = std::this_thread::get_id(); ports->inject ("Keys", message); });
        midi.join();
        return id;
    }

    DataModule::Ptr data { new DataModule (false) };
    TestAudioDevice* device = nullptr;
    std::shared_ptr<TestMidiPorts> ports = std::make_shared<TestMidiPorts>();
    std::unique_ptr<MidiHandler> handler;
    std::shared_ptr<MidiInputDevice> input;
    std::shared_ptr<MidiOutputDevice> output;
    std::shared_ptr<TestProcessor> processor = std::make_shared<TestProcessor>();
};
} // namespace

// Thru leaves on the MIDI input thread before any audio block has run: the
// device here runs a block only when asked, and none is asked for until the
// thru message is out.
TEST (MidiEngine, ThruLeavesAtOnceWithoutWaitingForABlock)
{
    MidiEngineRig rig;
    ASSERT_NE (rig.device, nullptr);
    rig.input->setThruDevice (rig.output, false);
    rig.device->runBlocks (2);

    const auto blocksBefore = rig.device->getNumCallbacks();
    const auto note = M::noteOn (1, 64, (juce::uint8) 90);
    const auto midiThread = rig.injectFromMidiThread (note);

    const auto sent = rig.ports->getSent ("Synth");
    ASSERT_EQ (sent.size(), 1u);
    EXPECT_TRUE (sameMidiBytes (sent[0].message, note));
    EXPECT_EQ (sent[0].thread, midiThread);
    EXPECT_EQ (rig.device->getNumCallbacks(), blocksBefore);
    EXPECT_EQ (rig.processor->midiEventsSeen.load(), 0);

    // The same message reaches the graph with the next block.
    rig.device->runBlocks (1);
    EXPECT_EQ (rig.processor->midiEventsSeen.load(), 1);
}

TEST (MidiEngine, InputToOutputThroughTheGraphAndTheAuxiliaryQueue)
{
    MidiEngineRig rig;
    ASSERT_NE (rig.device, nullptr);
    ASSERT_TRUE (rig.router().connectMidi (10, 64, false, true));
    drainMessages();

    const auto note = M::noteOn (1, 60, (juce::uint8) 100);
    const auto midiThread = rig.injectFromMidiThread (note);
    EXPECT_EQ (rig.ports->getNumSent ("Synth"), 0); // no thru: it waits for a block

    rig.device->runBlocks (1);
    auto sent = rig.ports->getSent ("Synth");
    ASSERT_EQ (sent.size(), 1u);
    EXPECT_TRUE (sameMidiBytes (sent[0].message, note));
    EXPECT_NE (sent[0].thread, midiThread);
    EXPECT_NE (sent[0].thread, std::this_thread::get_id());

    // Feedback from the message thread leaves with the next block.
    const auto feedback = M::controllerEvent (1, 7, 64);
    rig.output->pushAuxMidi (&feedback);
    rig.device->runBlocks (1);
    sent = rig.ports->getSent ("Synth");
    ASSERT_EQ (sent.size(), 2u);
    EXPECT_TRUE (sameMidiBytes (sent[1].message, feedback));

    // A disabled input gives the graph nothing.
    rig.input->setEnabled (false);
    rig.injectFromMidiThread (note);
    rig.device->runBlocks (2);
    EXPECT_EQ (rig.ports->getNumSent ("Synth"), 2);
    EXPECT_EQ (rig.processor->midiEventsSeen.load(), 1);
}

// The MIDI devices' part of every block, and a processor's MIDI learn, never
// touch the heap on the real-time threads, long system-exclusive messages
// included.
TEST (MidiEngine, RealtimeThreadsDoNotAllocateForMidi)
{
    MidiEngineRig rig;
    ASSERT_NE (rig.device, nullptr);
    ASSERT_TRUE (rig.router().connectMidi (10, 64, false, true));
    drainMessages();
    rig.ports->reserveSent ("Synth", 1000);
    rig.device->runBlocks (3);

    struct Learner : MidiLearnerObject
    {
        ~Learner() override { stopLearning(); }
        void midiLearned (const M&, int) override { ++learned; }
        int learned = 0;
    } learner;

    MidiLearnerSender processorSender;
    learner.startLearning (&processorSender, 1, nullptr);
    juce::MidiBuffer learnBlock;
    learnBlock.addEvent (M (0xf8), 0);
    learnBlock.addEvent (sysexOfLength (100, 0x44), 1);

    const auto dump = sysexOfLength (300, 0x44);
    allocationCounter::setCounting (true);

    for (int i = 0; i < 3; ++i)
    {
        rig.injectFromMidiThread (dump);
        rig.injectFromMidiThread (M::noteOn (1, 60 + i, (juce::uint8) 100));
        rig.output->pushAuxMidi (&dump);
        rig.device->runBlocks (1);
    }

    std::thread audio ([&]
    {
        realtime::markCurrentThreadRealtime();
        processorSender.handleMidiBuffer (learnBlock);

        // Before the thread's own bookkeeping is released on this thread.
        allocationCounter::setCounting (false);
    });
    audio.join();

    EXPECT_EQ (allocationCounter::getRealtimeAllocations(), 0u);
    EXPECT_EQ (allocationCounter::getRealtimeFrees(), 0u);

    // Three notes left with their blocks; the six dumps follow from the
    // message thread, and the learner has its message.
    ASSERT_TRUE (runMessagesUntil ([&] { return rig.ports->getNumSent ("Synth") == 9 && learner.learned == 1; }));
    int dumps = 0;

    for (auto& s : rig.ports->getSent ("Synth"))
        dumps += sameMidiBytes (s.message, dump) ? 1 : 0;

    EXPECT_EQ (dumps, 6);
}
