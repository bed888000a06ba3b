#include "engine/midi/MidiHandler.h"
#include "engine/midi/MidiLearnerObject.h"
#include "engine/midi/MidiLearnerSender.h"
#include "engine/AudioCore.h"
#include "project/DataModule.h"
#include "support/TestMidiPorts.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>
#include <vector>

namespace
{
using M = juce::MidiMessage;

class TestLearner : public MidiLearnerObject
{
public:
    explicit TestLearner (std::function<bool (const M&)> accepts = {}) : accept (std::move (accepts)) {}
    ~TestLearner() override { stopLearning(); }

    void midiLearned (const M& message, int tag) override { learned.push_back ({ message, tag }); }

    bool acceptsMessage (const M& message) override
    {
        return accept ? accept (message) : MidiLearnerObject::acceptsMessage (message);
    }

    struct Learned
    {
        M message;
        int tag;
    };

    std::vector<Learned> learned;

private:
    std::function<bool (const M&)> accept;
};

juce::MidiBuffer blockOf (std::initializer_list<M> messages)
{
    juce::MidiBuffer block;
    int position = 0;

    for (auto& m : messages)
        block.addEvent (m, position++);

    return block;
}

// Gives the message loop time to deliver anything that would be delivered.
void settle() { juce::MessageManager::getInstance()->runDispatchLoopUntil (60); }

const M timingClock = M (0xf8);
const M activeSensing = M (0xfe);
} // namespace

TEST (MidiLearn, ButtonListensAndTheFirstAcceptedMessageOfABlockIsLearned)
{
    MidiLearnerSender sender;
    TestLearner learner;
    juce::TextButton button ("Learn");

    learner.startLearning (&sender, 7, &button);
    EXPECT_EQ (button.getButtonText(), "Listening..");
    EXPECT_TRUE (button.getToggleState());

    // Timing clock and active sensing only: nothing offered, still waiting.
    sender.handleMidiBuffer (blockOf ({ timingClock, activeSensing }));
    settle();
    EXPECT_TRUE (learner.learned.empty());
    EXPECT_TRUE (sender.isLearning());
    EXPECT_EQ (button.getButtonText(), "Listening..");

    sender.handleMidiBuffer (blockOf ({ timingClock, noteOn60, M::controllerEvent (1, 7, 1) }));
    ASSERT_TRUE (runMessagesUntil ([&] { return ! learner.learned.empty(); }));
    EXPECT_TRUE (sameMidiBytes (learner.learned[0].message, noteOn60));
    EXPECT_EQ (learner.learned[0].tag, 7);
    EXPECT_EQ (button.getButtonText(), "Learn");
    EXPECT_FALSE (button.getToggleState());

    // Learning ended with that message.
    EXPECT_FALSE (sender.isLearning());
    sender.handleMidiBuffer (blockOf ({ M::noteOn (1, 61, (juce::uint8) 1) }));
    settle();
    EXPECT_EQ (learner.learned.size(), 1u);
}

TEST (MidiLearn, ProcessorBlocksSkipClockAndTimeCodeAndOfferTheRest)
{
    const M fullFrame = M (std::vector<juce::uint8> { 0xf0, 0x7f, 0x7f, 0x01, 0x01, 0x01, 0x02, 0x03, 0x04, 0xf7 }.data(), 10);
    const M cc = M::controllerEvent (3, 20, 64);

    struct Case
    {
        const char* what;
        juce::MidiBuffer block;
        std::function<bool (const M&)> accepts;
        const M* expected; // null: nothing learned, still waiting
    };

    const Case cases[] = {
        { "reset, quarter frame, song position, full frame are skipped",
          blockOf ({ M (0xff), M (0xf1, 0x01), M (0xf2, 0x00, 0x00), fullFrame, cc }), {}, &cc },
        { "the first accepted message wins", blockOf ({ noteOn60, cc }), {}, &noteOn60 },
        { "a refused message is passed over", blockOf ({ noteOn60, cc }), [] (const M& m) { return m.isController(); }, &cc },
        { "all refused: keeps waiting", blockOf ({ noteOn60 }), [] (const M& m) { return m.isController(); }, nullptr },
    };

    for (const auto& c : cases)
    {
        MidiLearnerSender sender;
        TestLearner learner (c.accepts);
        learner.startLearning (&sender, 1, nullptr);
        sender.handleMidiBuffer (c.block);

        if (c.expected == nullptr)
        {
            settle();
            EXPECT_TRUE (learner.learned.empty()) << c.what;
            EXPECT_TRUE (sender.isLearning()) << c.what;
            continue;
        }

        ASSERT_TRUE (runMessagesUntil ([&] { return ! learner.learned.empty(); })) << c.what;
        EXPECT_TRUE (sameMidiBytes (learner.learned[0].message, *c.expected)) << c.what;
    }
}

// A refused message must never reach midiLearned, neither as itself nor as a
// stale message of an earlier learn nor as the default message.
TEST (MidiLearn, RefusedMessagesKeepTheLearnerWaiting)
{
    MidiLearnerSender sender;
    TestLearner notesOnly ([] (const M& m) { return m.isNoteOn(); });
    juce::TextButton button ("Learn");

    // Never learned anything: a refused message must not hand over F0 F7.
    notesOnly.startLearning (&sender, 1, &button);
    sender.midiMessageReceived (nullptr, M::controllerEvent (1, 1, 1));
    settle();
    EXPECT_TRUE (notesOnly.learned.empty());
    EXPECT_TRUE (sender.isLearning());

    sender.midiMessageReceived (nullptr, noteOn60);
    ASSERT_TRUE (runMessagesUntil ([&] { return notesOnly.learned.size() == 1; }));

    // Learned once: a refused message must not hand over note 60 again.
    notesOnly.startLearning (&sender, 2, &button);
    sender.midiMessageReceived (nullptr, M::programChange (1, 4));
    settle();
    EXPECT_EQ (notesOnly.learned.size(), 1u);
    EXPECT_EQ (button.getButtonText(), "Listening..");

    // A long message cannot be asked about on the audio thread; the message
    // thread refuses it and the learner waits on.
    sender.handleMidiBuffer (blockOf ({ sysexOfLength (40, 0x22) }));
    settle();
    EXPECT_EQ (notesOnly.learned.size(), 1u);
    EXPECT_TRUE (sender.isLearning());

    const auto note62 = M::noteOn (1, 62, (juce::uint8) 90);
    sender.handleMidiBuffer (blockOf ({ note62 }));
    ASSERT_TRUE (runMessagesUntil ([&] { return notesOnly.learned.size() == 2; }));
    EXPECT_TRUE (sameMidiBytes (notesOnly.learned[1].message, note62));
    EXPECT_EQ (notesOnly.learned[1].tag, 2);
}

TEST (MidiLearn, SecondLearnerReplacesTheFirstAndTheFirstCannotDisarmIt)
{
    MidiLearnerSender sender;
    TestLearner first, second;
    juce::TextButton firstButton ("First"), secondButton ("Second");

    first.startLearning (&sender, 1, &firstButton);
    second.startLearning (&sender, 2, &secondButton);

    // The first one's button stays armed until it is stopped, and stopping it
    // leaves the second one waiting.
    EXPECT_EQ (firstButton.getButtonText(), "Listening..");
    first.stopLearning();
    EXPECT_EQ (firstButton.getButtonText(), "First");
    EXPECT_TRUE (sender.isLearning());

    sender.midiMessageReceived (nullptr, noteOn60);
    ASSERT_TRUE (runMessagesUntil ([&] { return second.learned.size() == 1; }));
    EXPECT_EQ (second.learned[0].tag, 2);
    EXPECT_TRUE (first.learned.empty());
    EXPECT_EQ (secondButton.getButtonText(), "Second");
}

TEST (MidiLearn, NullButtonArmsOnlyTheSender)
{
    MidiLearnerSender sender;
    TestLearner learner;
    learner.startLearning (&sender, 3, nullptr);
    EXPECT_TRUE (sender.isLearning());
    learner.stopLearning();
    EXPECT_FALSE (sender.isLearning());
}

TEST (MidiLearn, SenderAndLearnerMayDieInEitherOrder)
{
    {
        auto sender = std::make_unique<MidiLearnerSender>();
        TestLearner learner;
        juce::TextButton button ("Learn");
        learner.startLearning (sender.get(), 1, &button);
        sender.reset();
        learner.stopLearning();
        EXPECT_EQ (button.getButtonText(), "Learn");
    }

    {
        MidiLearnerSender sender;
        auto learner = std::make_unique<TestLearner>();
        learner->startLearning (&sender, 1, nullptr);
        learner.reset();
        EXPECT_FALSE (sender.isLearning());
        sender.midiMessageReceived (nullptr, noteOn60);
        sender.handleMidiBuffer (blockOf ({ noteOn60 }));
        settle();
    }
}

// Learners come and go on the message thread while a MIDI thread keeps
// offering messages: once stopLearning has returned, the learner is not being
// asked and will not be asked again, so it may be destroyed.
TEST (MidiLearn, LearnersComeAndGoWhileMessagesArrive)
{
    MidiLearnerSender sender;
    std::atomic<bool> stop { false };
    std::atomic<int> lastStopped { -1 };
    std::atomic<int> askedAfterStop { 0 };
    std::atomic<int> asked { 0 };

    std::thread midi ([&]
    {
        while (! stop.load())
            sender.midiMessageReceived (nullptr, M::controllerEvent (1, 1, 1));
    });

    for (int round = 0; round < 300; ++round)
    {
        auto learner = std::make_unique<TestLearner> ([round, &lastStopped, &askedAfterStop, &asked] (const M&)
        {
            ++asked;

            // Long enough that a stop often lands while the learner is asked.
            const auto end = std::chrono::steady_clock::now() + std::chrono::microseconds (20);

            while (std::chrono::steady_clock::now() < end) {}

            if (lastStopped.load() >= round)
                ++askedAfterStop;

            return false;
        });

        learner->startLearning (&sender, round, nullptr);
        juce::Thread::sleep (round % 3);
        learner->stopLearning();
        lastStopped.store (round);
        learner.reset();
    }

    stop.store (true);
    midi.join();
    EXPECT_GT (asked.load(), 0);
    EXPECT_EQ (askedAfterStop.load(), 0);
}

// The handler's sender hears every input while a learn runs and leaves them
// once a message was learned, also after a learner has been armed on it.
TEST (MidiLearn, ThroughTheInputsTheHandlerEndsEachLearn)
{
    DataModule::Ptr data { new DataModule (false) };
    auto ports = std::make_shared<TestMidiPorts>();
    ports->addInput ("Keys");
    ports->addInput ("Pads");
    MidiHandler handler (data->getAudioCore()->getRouter(), ports);
    handler.createDevicesForAllPorts();
    auto* sender = handler.getLearnerSender();

    auto senderOnAnyInput = [&]
    {
        for (auto& device : *handler.getInputDeviceList())
            if (device->hasMidiListener (sender))
                return true;

        return false;
    };

    for (int round = 0; round < 2; ++round)
    {
        TestLearner learner;
        learner.startLearning (sender, round, nullptr);
        handler.startMidiLearn();
        EXPECT_TRUE (senderOnAnyInput());

        const auto note = M::noteOn (2, 40 + round, (juce::uint8) 80);
        std::thread midiThread ([&] { ports->inject ("Pads", note); });
        midiThread.join();

        ASSERT_TRUE (runMessagesUntil ([&] { return learner.learned.size() == 1; })) << round;
        EXPECT_TRUE (sameMidiBytes (learner.learned[0].message, note));
        ASSERT_TRUE (runMessagesUntil ([&] { return ! senderOnAnyInput(); })) << round;
    }
}
