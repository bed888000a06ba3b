#include "CueTestSupport.h"
#include "cues/lists/CueList.h"
#include "cues/lists/CueListManager.h"
#include "engine/AudioCore.h"
#include "engine/midi/MidiHandler.h"
#include "engine/mididevices/MidiInputDevice.h"
#include "engine/mididevices/MidiInputDeviceList.h"
#include "project/DataModule.h"
#include "support/MissingDependency.h"
#include "support/TemporarySettings.h"
#include "support/TestMidiPorts.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

using namespace cuetest;

namespace
{
struct CueTriggers : public ::testing::Test
{
    CueListManager manager { nullptr };
    CueList& list = *manager.addCueList();

    RecordingCue* addCue (CueGroup& parent, const juce::String& name)
    {
        auto* cue = new RecordingCue (name);
        parent.insertCue (cue, parent.getNumChildren(), false);
        return cue;
    }

    static void learn (Cue& cue, const juce::MidiMessage& message)
    {
        cue.getMidiTrigger().setMessage (message);
        cue.setMidiTriggerActive (true);
    }
};
} // namespace

TEST (CueOscAddress, SetAddressCleansTheText)
{
    const struct
    {
        const char* text;
        const char* address;
    } cases[] = {
        { "cue/5//", "/cue/5" },
        { "/fire*", "/fire" },
        { "/a?b{c}[d]", "/abcd" },
        { "", "/" },
        { "/", "/" },
        { "///", "/" },
    };

    for (auto& c : cases)
    {
        CueOscTrigger trigger;
        trigger.setAddress (c.text);
        EXPECT_EQ (trigger.getAddressText(), c.address) << c.text;
    }
}

// One trigger reloaded from stored bytes again and again, as an undo or a
// reloaded list does: each load replaces the last message, a long system-
// exclusive one included (a leak sanitizer run sees its storage freed).
TEST (CueMidiTrigger, ReloadingReplacesTheStoredMessage)
{
    using Bytes = std::vector<juce::uint8>;
    const Bytes longSysex { 0xf0, 0x43, 0x10, 0x4c, 0x00, 0x00, 0x7e, 0x00, 0x01, 0x02, 0xf7 };
    const Bytes noteOn { 0x90, 0x3c, 0x7f };
    const Bytes noTrigger { 0xf0, 0xf7 };
    const struct
    {
        Bytes stored, expected;
    } loads[] = {
        { longSysex, longSysex },
        { noteOn, noteOn },
        { longSysex, longSysex },
        { { 0x90 }, noTrigger }, // too short to be a message
        { longSysex, longSysex },
        { longSysex, longSysex },
    };

    CueMidiTrigger trigger;

    for (auto& load : loads)
    {
        juce::ValueTree tree ("Trigger");
        tree.setProperty ("triggerMessage", juce::var (load.stored.data(), load.stored.size()), nullptr);
        trigger.loadState (tree);
        const auto* raw = trigger.getMessage().getRawData();
        EXPECT_EQ (Bytes (raw, raw + trigger.getMessage().getRawDataSize()), load.expected);
    }
}

TEST (CueMidiMatch, TriggersMatchByChannelNumberAndOnOffSense)
{
    const struct
    {
        juce::MidiMessage trigger, incoming;
        bool fires;
    } cases[] = {
        { controller (1, 20, 127), controller (1, 20, 127), true },
        { controller (1, 20, 127), controller (1, 20, 0), false },
        { controller (1, 20, 127), controller (2, 20, 127), false },
        { juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), juce::MidiMessage::noteOn (1, 60, (juce::uint8) 1), true },
        { juce::MidiMessage::noteOff (1, 60), juce::MidiMessage::noteOn (1, 60, (juce::uint8) 0), true },
        { juce::MidiMessage::noteOff (1, 60), juce::MidiMessage::noteOn (1, 60, (juce::uint8) 90), false },
        { CueMidiTrigger::noMessage(), CueMidiTrigger::noMessage(), false },
    };

    for (auto& c : cases)
    {
        CueMidiTrigger trigger;
        trigger.setMessage (c.trigger);
        EXPECT_EQ (trigger.matches (c.incoming), c.fires) << c.trigger.getDescription() << " / " << c.incoming.getDescription();
    }
}

//==============================================================================
TEST_F (CueTriggers, AnActiveTriggerRegistersOnlyWhileItsCueIsInsideAList)
{
    auto* cue = new RecordingCue ("Loose");
    learn (*cue, controller (1, 20, 127));
    cue->getOscTrigger().setActive (true);
    cue->getOscTrigger().setActive (true);
    EXPECT_EQ (list.getNumTriggers(), 0); // active, but nowhere to fire from

    auto* group = new CueGroup();
    group->insertCue (cue, 0, false);
    EXPECT_EQ (list.getNumTriggers(), 0);

    list.insertCue (group, 0, false);
    EXPECT_TRUE (list.isRegistered (&cue->getMidiTrigger()));
    EXPECT_TRUE (list.isRegistered (&cue->getOscTrigger()));
    EXPECT_EQ (list.getNumTriggers(), 2);

    cue->getOscTrigger().setActive (true); // switching on twice registers once
    EXPECT_EQ (list.getNumTriggers(), 2);

    cue->getOscTrigger().setActive (false);
    EXPECT_EQ (list.getNumTriggers(), 1);
    EXPECT_FALSE (cue->getOscTrigger().isActive());
}

TEST_F (CueTriggers, ACueMovedToAnotherListFiresFromTheNewListOnly)
{
    auto& other = *manager.addCueList();
    auto* group = new CueGroup();
    list.insertCue (group, 0, false);
    auto* cue = addCue (*group, "Moving");
    learn (*cue, controller (1, 20, 127));
    ASSERT_EQ (list.getNumTriggers(), 1);

    // Taken out without deletion, the way a drag to another list does.
    list.removeChildAt (0, false);
    EXPECT_EQ (list.getNumTriggers(), 0);

    other.insertCue (group, 0, false);
    EXPECT_EQ (other.getNumTriggers(), 1);
    EXPECT_TRUE (other.isRegistered (&cue->getMidiTrigger()));
}

TEST_F (CueTriggers, DeletingAGroupUnregistersTheTriggersOfEveryCueInside)
{
    auto* group = new CueGroup();
    list.insertCue (group, 0, false);
    auto* sub = new CueGroup();
    group->insertCue (sub, 0, false);
    learn (*addCue (*sub, "Deep"), controller (1, 21, 1));
    learn (*group, controller (1, 22, 1));
    ASSERT_EQ (list.getNumTriggers(), 2);

    list.removeCue (group, true);
    EXPECT_EQ (list.getNumTriggers(), 0);
    EXPECT_EQ (list.getNumChildren(), 0);
}

TEST_F (CueTriggers, ACopiedGroupRegistersTheTriggersOfTheCuesInsideIt)
{
    auto* group = new CueGroup();
    list.insertCue (group, 0, false);
    auto* inner = addCue (*group, "Inner");
    learn (*inner, controller (1, 30, 1));
    learn (*group, controller (1, 31, 1));
    ASSERT_EQ (list.getNumTriggers(), 2);

    CueGroup::insertCopyOf (&list, group, 1);
    auto* copy = dynamic_cast<CueGroup*> (list.getChild (1));
    ASSERT_NE (copy, nullptr);
    EXPECT_EQ (list.getNumTriggers(), 4);
    EXPECT_TRUE (list.isRegistered (&copy->getChild (0)->getMidiTrigger()));
}

TEST_F (CueTriggers, AListLoadedWithActiveTriggersRegistersThem)
{
    CueGroup source;
    auto* group = new CueGroup();
    source.insertCue (group, 0, false);
    learn (*addCue (*group, "Stored"), controller (1, 40, 1));
    group->getOscTrigger().setAddress ("/stored");
    group->setOscTriggerActive (true);

    juce::ValueTree tree ("CueList");
    source.saveState (tree);
    list.loadState (tree, false);

    EXPECT_EQ (list.getNumTriggers(), 2);
}

TEST_F (CueTriggers, TheDuplicateWarningNamesTheCueThatAlreadyUsesTheMessage)
{
    auto* group = new CueGroup();
    list.insertCue (group, 0, false);
    auto* kick = addCue (*group, "Kick");
    kick->setCueNumber ("1");
    learn (*kick, controller (1, 20, 127));
    auto* snare = addCue (*group, "Snare");

    // Controllers are duplicates whatever their values.
    EXPECT_EQ (list.describeDuplicateMidiTrigger (snare, controller (1, 20, 0)),
               "This Midi message is already used to midiTrigger cue: 1 Kick");
    EXPECT_EQ (list.describeDuplicateMidiTrigger (snare, controller (2, 20, 0)), "");
    EXPECT_EQ (list.describeDuplicateMidiTrigger (kick, controller (1, 20, 0)), ""); // its own trigger
    EXPECT_FALSE (list.checkDuplicateMidiTrigger (snare, controller (1, 21, 0)));
}

//==============================================================================
// MIDI arrives on another thread, as from an input port, and is acted on by
// the manager's own 5 ms tick.
TEST_F (CueTriggers, MidiFromAnInputThreadFiresTheMatchingCueThroughTheTick)
{
    auto* group = new CueGroup();
    list.insertCue (group, 0, false);
    auto* target = addCue (*group, "Target");
    learn (*target, controller (1, 20, 127));
    auto* sentinel = addCue (*group, "Sentinel");
    learn (*sentinel, juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100));

    auto send = [this] (std::vector<juce::MidiMessage> messages) {
        std::thread input ([&] {
            for (auto& m : messages)
                list.midiMessageReceived (nullptr, m);
        });
        input.join();
    };

    // Near misses, then the sentinel: messages are acted on in order, so once
    // the sentinel fired, the near misses have been looked at.
    send ({ controller (1, 20, 0), controller (2, 20, 127), controller (1, 21, 127), juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100) });
    ASSERT_TRUE (pumpUntil ([&] { return sentinel->begins > 0; }));
    EXPECT_EQ (target->begins, 0);
    EXPECT_EQ (manager.getLastFiredCue(), sentinel);

    send ({ controller (1, 20, 127) });
    ASSERT_TRUE (pumpUntil ([&] { return target->begins > 0; }));
    EXPECT_EQ (list.getLastFiredCue(), target);
    EXPECT_TRUE (pumpUntil ([&] { return list.getNumRunningCues() == 0; }));
}

TEST_F (CueTriggers, OscOnLoopbackFiresTheCueWhoseAddressMatchesExactly)
{
    if (! juce::File ("/usr/bin/oscsend").existsAsFile())
        KS_MISSING_DEPENDENCY() << "liblo-tools' oscsend is not installed";

    int port = 0;
    for (int candidate = 47000 + juce::Random::getSystemRandom().nextInt (2000); port == 0 && candidate < 50000; ++candidate)
        if (list.connectOscInput (candidate, true))
            port = candidate;
    ASSERT_NE (port, 0);

    auto* group = new CueGroup();
    list.insertCue (group, 0, false);
    auto* fire = addCue (*group, "Fire");
    fire->getOscTrigger().setAddress ("/fire*");
    fire->setOscTriggerActive (true);
    auto* sentinel = addCue (*group, "Sentinel");
    sentinel->getOscTrigger().setAddress ("/sentinel");
    sentinel->setOscTriggerActive (true);

    auto oscsend = [port] (const juce::String& address) {
        juce::ChildProcess sender;
        ASSERT_TRUE (sender.start (juce::StringArray { "oscsend", "127.0.0.1", juce::String (port), address, "i", "7" }));
        sender.waitForProcessToFinish (10000);
    };

    oscsend ("/fire/now");
    oscsend ("/sentinel");
    ASSERT_TRUE (pumpUntil ([&] { return sentinel->begins > 0; }));
    EXPECT_EQ (fire->begins, 0); // exact text, not a prefix

    oscsend ("/fire");
    EXPECT_TRUE (pumpUntil ([&] { return fire->begins > 0; }));

    list.connectOscInput (port, false);
    EXPECT_FALSE (list.isOscActive());
}

// A client that groups its messages sends bundles, nested ones too; each
// message inside fires as a message of its own would.
TEST_F (CueTriggers, OscBundlesOnLoopbackFireTheCuesOfTheMessagesInside)
{
    int port = 0;
    for (int candidate = 45000 + juce::Random::getSystemRandom().nextInt (2000); port == 0 && candidate < 47000; ++candidate)
        if (list.connectOscInput (candidate, true))
            port = candidate;
    ASSERT_NE (port, 0);

    auto* group = new CueGroup();
    list.insertCue (group, 0, false);
    RecordingCue* cues[3];
    const char* addresses[] = { "/one", "/two", "/three" };

    for (int n = 0; n < 3; ++n)
    {
        cues[n] = addCue (*group, addresses[n]);
        cues[n]->getOscTrigger().setAddress (addresses[n]);
        cues[n]->setOscTriggerActive (true);
    }

    juce::OSCBundle inner;
    inner.addElement (juce::OSCMessage ("/three"));
    juce::OSCBundle middle;
    middle.addElement (juce::OSCMessage ("/two"));
    middle.addElement (inner);
    juce::OSCBundle outer;
    outer.addElement (juce::OSCMessage ("/one", 1.0f));
    outer.addElement (middle);

    juce::OSCSender sender;
    ASSERT_TRUE (sender.connect ("127.0.0.1", port));
    ASSERT_TRUE (sender.send (outer));

    EXPECT_TRUE (pumpUntil ([&] { return cues[0]->begins > 0 && cues[1]->begins > 0 && cues[2]->begins > 0; }));
    list.connectOscInput (port, false);
}

// Restoring the MIDI setup (a project load, the MIDI options) makes new device
// objects under the same ids: the list keeps listening through them.
TEST (CueListMidiInput, AListKeepsListeningAcrossARebuiltMidiSetup)
{
    TemporarySettings settings;
    DataModule::Ptr data { new DataModule (false) };
    auto ports = std::make_shared<TestMidiPorts>();
    ports->addInput ("Cues");
    data->getAudioCore()->useMidiPorts (ports);
    auto& handler = *data->getAudioCore()->getMidiHandler();
    handler.createDevicesForAllPorts();
    const auto deviceId = handler.getInputDeviceList()->getDevice (0)->getDeviceId();

    CueListManager manager { data.get() };
    auto& list = *manager.addCueList();
    auto* cue = new RecordingCue ("Triggered");
    list.insertCue (cue, 0, false);
    cue->getMidiTrigger().setMessage (controller (1, 20, 127));
    cue->setMidiTriggerActive (true);
    list.setMidiTriggerDevice (deviceId);

    juce::ValueTree saved ("MidiDevices");
    handler.storeDeviceSetup (saved);

    for (int round = 1; round <= 3; ++round)
    {
        if (round > 1)
            handler.restoreDeviceSetup (saved, false);

        std::thread ([&] { ports->inject ("Cues", controller (1, 20, 127)); }).join();
        EXPECT_TRUE (pumpUntil ([&] { return cue->begins == round; }, 3000)) << "round " << round;
    }

    list.setMidiTriggerDevice (0);
    std::thread ([&] { ports->inject ("Cues", controller (1, 20, 127)); }).join();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    EXPECT_EQ (cue->begins, 3);
}

// The editor changes a learned message while MIDI keeps arriving: the tick
// matches under the cue engine lock, and the trigger hands its message out
// for reading only, so a long message is never freed under a match (the
// sanitizer builds see it otherwise).
static_assert (std::is_same_v<decltype (std::declval<CueMidiTrigger&>().getMessage()), const juce::MidiMessage&>,
               "the learned message changes through setMessage only");

TEST_F (CueTriggers, ALearnedMessageChangedWhileMidiArrivesIsNeverReadHalfReplaced)
{
    auto* cue = addCue (list, "Relearned");
    learn (*cue, controller (1, 20, 127));
    std::vector<juce::uint8> dump (512, 0x11);
    const auto longMessage = juce::MidiMessage::createSysExMessage (dump.data(), (int) dump.size());

    std::atomic<bool> stop { false };
    std::thread input ([&] {
        while (! stop.load())
        {
            list.midiMessageReceived (nullptr, controller (1, 20, 127));
            std::this_thread::sleep_for (std::chrono::microseconds (200));
        }
    });

    for (int n = 0; n < 400; ++n)
    {
        cue->getMidiTrigger().setMessage (n % 2 == 0 ? longMessage : controller (1, 20, 127));
        if (n % 20 == 0)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
    }

    cue->getMidiTrigger().setMessage (controller (1, 20, 127));
    const auto before = cue->begins;
    EXPECT_TRUE (pumpUntil ([&] { return cue->begins > before; }));
    stop.store (true);
    input.join();
    EXPECT_TRUE (cue->getMidiTrigger().getMessage().isController());
}

// The tick fires a MIDI-triggered cue while it holds the cue engine lock. If
// it waited there for the message thread, a message thread that edits the
// list (and so waits for that lock) would stop both threads for good.
// A list deleted while OSC packets keep arriving on its port: the receiver's
// thread, which reads the list's listener registration without a lock, is
// stopped before the registration goes (a thread sanitizer run sees the two
// otherwise). The message loop is not run meanwhile, so nothing else orders
// the two threads.
TEST (CueListOsc, AListDeletedWhileOscTrafficArrivesStopsItsReceiverFirst)
{
    CueListManager manager { nullptr };
    auto& list = *manager.addCueList();

    int port = 0;
    for (int candidate = 45000 + juce::Random::getSystemRandom().nextInt (2000); port == 0 && candidate < 47000; ++candidate)
        if (list.connectOscInput (candidate, true))
            port = candidate;
    ASSERT_NE (port, 0);

    std::atomic<bool> sending { true };
    std::thread sender ([&] {
        juce::OSCSender osc;

        if (! osc.connect ("127.0.0.1", port))
            return;

        while (sending.load())
        {
            osc.send ("/cue/none", 1);
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        }
    });

    // Only lets the traffic reach the receiver's thread for a while; nothing
    // is measured.
    std::this_thread::sleep_for (std::chrono::milliseconds (300));
    EXPECT_TRUE (manager.removeCueList (manager.getNumCueLists() - 1));
    sending.store (false);
    sender.join();
}

TEST_F (CueTriggers, AMidiFireDuringAnEditOnTheMessageThreadNeverBlocksEither)
{
    auto* group = new CueGroup();
    list.insertCue (group, 0, false);
    auto* target = addCue (*group, "Target");
    learn (*target, controller (1, 20, 127));

    std::thread input ([this] { list.midiMessageReceived (nullptr, controller (1, 20, 127)); });
    input.join();

    // Let the tick meet the message while the message thread does not pump,
    // then edit under the lock as every structural change does.
    juce::Thread::sleep (50);
    addCue (*group, "Added while the tick fired");

    EXPECT_TRUE (pumpUntil ([&] { return target->begins > 0; }));
}

// Cues with live triggers come and go on the message thread while MIDI for
// them keeps arriving and the tick fires and steps them: a deleted cue must
// never be reached from the registry, the running cues or a pending fire.
TEST_F (CueTriggers, CuesDeletedWhileTheirMidiKeepsArrivingAreNeverReachedAgain)
{
    std::atomic<bool> stopSending { false };
    std::thread input ([&] {
        // Faster than any MIDI port delivers, yet paced, so that a slow
        // build (the sanitizers) is not simply flooded.
        for (int n = 0; ! stopSending.load(); n = (n + 1) % 3)
        {
            list.midiMessageReceived (nullptr, controller (1, 50 + n, 127));
            std::this_thread::sleep_for (std::chrono::microseconds (50));
        }
    });

    for (int round = 0; round < 200; ++round)
    {
        auto* group = new CueGroup();
        list.insertCue (group, 0, false);

        for (int n = 0; n < 3; ++n)
        {
            auto* cue = addCue (*group, "C" + juce::String (n));
            cue->setPostWait (n); // some stay running a little longer
            learn (*cue, controller (1, 50 + n, 127));
        }

        list.fireCue (group, false);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (1 + round % 8); // some rounds see their cues fired, some do not
        list.removeCue (group, true);
    }

    stopSending.store (true);
    input.join();
    pumpMessages();

    EXPECT_EQ (list.getNumTriggers(), 0);
    EXPECT_EQ (list.getNumChildren(), 0);
    EXPECT_TRUE (pumpUntil ([&] { return list.getNumRunningCues() == 0; }));
}
