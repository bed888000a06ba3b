#include "CueTestSupport.h"
#include "cues/lists/CueList.h"
#include "cues/lists/CueListManager.h"
#include "project/ProjectDialogs.h"
#include "support/MissingDependency.h"

#include <gtest/gtest.h>

#include <thread>

using namespace cuetest;

namespace
{
struct CueLists : public ::testing::Test
{
    CueListManager manager { nullptr };
    CueList& list = *manager.addCueList();

    static RecordingCue* addCue (CueGroup& parent, const juce::String& name, const juce::String& number = {})
    {
        auto* cue = new RecordingCue (name);
        cue->setCueNumber (number);
        parent.insertCue (cue, parent.getNumChildren(), false);
        return cue;
    }

    static CueGroup* addGroup (CueGroup& parent)
    {
        auto* group = new CueGroup();
        parent.insertCue (group, parent.getNumChildren(), false);
        return group;
    }

    static void learn (Cue& cue, const juce::MidiMessage& message)
    {
        cue.getMidiTrigger().setMessage (message);
        cue.setMidiTriggerActive (true);
    }

    // A cue on note 127 of channel 16: MIDI is acted on in order, so once it
    // fired, every message sent before it has been looked at.
    static RecordingCue* addSentinel (CueList& target)
    {
        auto* sentinel = addCue (target, "Sentinel");
        learn (*sentinel, sentinelMessage());
        return sentinel;
    }

    static juce::MidiMessage sentinelMessage() { return juce::MidiMessage::noteOn (16, 127, (juce::uint8) 100); }

    static juce::MidiMessage showControlGo (int deviceId, const char* number, const char* listNumber = nullptr)
    {
        juce::MemoryBlock bytes;
        const juce::uint8 head[] = { 0xf0, 0x7f, (juce::uint8) deviceId, 0x02, 0x01, 0x01 };
        bytes.append (head, sizeof (head));
        bytes.append (number, strlen (number));

        if (listNumber != nullptr)
        {
            bytes.append ("", 1);
            bytes.append (listNumber, strlen (listNumber));
        }

        const juce::uint8 tail[] = { 0x00, 0xf7 };
        bytes.append (tail, sizeof (tail));
        return juce::MidiMessage (bytes.getData(), (int) bytes.getSize());
    }
};
} // namespace

//==============================================================================
TEST_F (CueLists, GoFiresDownTheListAndStartsAgainAtTheTopAfterTheEnd)
{
    list.go(); // an empty list: nothing to fire, nothing to mark
    EXPECT_EQ (list.getNextCue(), nullptr);

    std::vector<juce::String> fired;
    auto* a = new RecordingCue ("A", &fired);
    auto* b = new RecordingCue ("B", &fired);
    list.insertCue (a, 0, false);
    list.insertCue (b, 1, false);

    const Cue* nextAfter[] = { b, nullptr, b };

    for (auto* expected : nextAfter)
    {
        list.go();
        EXPECT_EQ (list.getNextCue(), expected);
        pumpUntil ([&] { return list.getNumRunningCues() == 0; });
    }

    EXPECT_EQ (fired, (std::vector<juce::String> { "A", "B", "A" }));
    EXPECT_EQ (manager.getLastFiredCue(), a);
    EXPECT_TRUE (b->isNextCue());
    EXPECT_FALSE (a->isNextCue());
}

TEST_F (CueLists, FiringAnotherCueKeepsTheNextCueAndItsMidiTriggerAdvancesIt)
{
    auto* a = addCue (list, "A");
    auto* b = addCue (list, "B");
    list.setFirstCueAsNext();

    for (const bool advance : { true, false })
    {
        list.fireCue (b, advance);
        EXPECT_EQ (list.getNextCue(), a);
        ASSERT_TRUE (pumpUntil ([&] { return list.getNumRunningCues() == 0; }));
    }

    EXPECT_EQ (b->begins, 2);

    learn (*a, controller (1, 20, 127));
    sendFromInputThread (list, { controller (1, 20, 127) });
    ASSERT_TRUE (pumpUntil ([&] { return a->begins > 0; }));
    EXPECT_EQ (list.getNextCue(), b);
    EXPECT_TRUE (list.consumeNextCueChanged());
    EXPECT_FALSE (list.consumeNextCueChanged());
}

TEST_F (CueLists, StepsStayInsideTheNextCuesGroupAndFirePreviousFiresTheCueAbove)
{
    auto* first = addGroup (list);
    auto* inner = addCue (*first, "Inner 1");
    auto* inner2 = addCue (*first, "Inner 2");
    auto* second = addGroup (list);
    auto* third = addGroup (list);

    // Without a next cue, down starts at the top and up at the bottom.
    EXPECT_TRUE (list.moveNextCueUp());
    EXPECT_EQ (list.getNextCue(), third);
    list.setNextCue (nullptr);
    EXPECT_TRUE (list.moveNextCueDown());
    EXPECT_EQ (list.getNextCue(), first);

    EXPECT_FALSE (list.moveNextCueUp()); // the first child stays
    EXPECT_EQ (list.getNextCue(), first);

    list.setNextCue (inner2);
    EXPECT_FALSE (list.moveNextCueDown()); // the group ends; the step does not climb out
    EXPECT_TRUE (list.moveNextCueUp());
    EXPECT_EQ (list.getNextCue(), inner);

    // Next on the second child: one step succeeds, the second cannot, no fire.
    list.setNextCue (second);
    list.firePrevious();
    EXPECT_EQ (list.getNextCue(), first);
    EXPECT_EQ (list.getNumRunningCues(), 0);

    // Next on the third child (the second was fired): the first fires.
    list.setNextCue (third);
    list.firePrevious();
    EXPECT_TRUE (first->getRunningFlag());
    EXPECT_EQ (list.getLastFiredCue(), first);
    EXPECT_EQ (list.getNextCue(), second);
}

// A cue dragged to another list leaves nothing of itself behind: GO on the old
// list does not fire it, a fire still waiting for the message thread is
// refused, and once the new list deletes it no tick of the old one reaches it.
TEST_F (CueLists, ACueMovedToAnotherListLeavesNoReferenceInTheOldOne)
{
    auto& other = *manager.addCueList();
    auto* group = addGroup (list);
    auto* inner = addCue (*group, "Inside");
    auto* stays = addCue (list, "Stays");
    stays->setPostWait (60000); // keeps running through the test
    list.setFirstCueAsNext();
    list.fireCue (stays, false);
    ASSERT_EQ (list.getLastFiredCue(), stays);

    list.setNextCue (inner);
    list.setLastFiredCue (inner);
    std::thread ([&] { list.fireCue (group, true); }).join(); // waits for the message thread

    list.removeChildAt (0, false);
    other.insertCue (group, 0, false);

    EXPECT_EQ (list.getNextCue(), nullptr);
    EXPECT_FALSE (inner->isNextCue());
    EXPECT_EQ (list.getLastFiredCue(), nullptr);
    EXPECT_FALSE (inner->isLastFired());

    pumpMessages(); // the waiting fire arrives
    EXPECT_FALSE (inner->getRunningFlag());

    list.go(); // starts again at the top, which is the cue that stayed
    EXPECT_EQ (list.getLastFiredCue(), stays);
    list.fireCue (group, true); // not this list's cue any more
    EXPECT_FALSE (inner->getRunningFlag());

    const juce::ScopedLock hold (manager.getLock());
    EXPECT_EQ (list.getNumRunningCues(), 1);
    other.removeCue (group, true);
    EXPECT_EQ (list.getNumRunningCues(), 1);
}

TEST_F (CueLists, ACueMovedWhileRunningIsNeverSteppedByTheOldListAfterItsDeletion)
{
    auto& other = *manager.addCueList();
    auto* group = addGroup (list);
    addCue (*group, "Inside", {})->setPostWait (60000);
    list.setFirstCueAsNext();
    list.go();
    ASSERT_EQ (list.getNumRunningCues(), 1);

    list.removeChildAt (0, false);
    other.insertCue (group, 0, false);
    list.go(); // the old list's next cue would have been the moved one
    other.removeCue (group, true);

    // Ticks of both lists run over the freed cue, had either kept it.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    EXPECT_EQ (list.getNumRunningCues(), 0);
    EXPECT_EQ (other.getNumRunningCues(), 0);
}

//==============================================================================
// F0 7F <device> 02 01 01 <Q_number> 00 [<Q_list>] F7 from the MIDI input
// thread, acted on by the tick of every list that takes MIDI.
TEST_F (CueLists, ShowControlGoFiresTheNumberedCueInEveryListThatAcceptsIt)
{
    struct Case
    {
        bool enabled;
        int mscId, deviceId;
        const char* listNumber;
        bool fires;
    } cases[] = {
        { true, 1, 1, nullptr, true },
        { true, 5, 1, nullptr, false },
        { false, 1, 1, nullptr, false },
        { true, 127, 1, nullptr, true }, // this receiver takes every device id
        { true, 1, 127, nullptr, true }, // a message sent to all
        { true, 1, 1, "7", true }, // Q_list names the lists
        { true, 1, 1, "8", false },
    };

    auto& other = *manager.addCueList();
    list.setListNumber ("7");
    other.setListNumber ("7");
    RecordingCue* numbered[2];
    RecordingCue* sentinels[2];
    CueList* lists[] = { &list, &other };

    for (int n = 0; n < 2; ++n)
    {
        auto* top = addCue (*lists[n], "One", "1");
        numbered[n] = addCue (*lists[n], "Two", "2");
        sentinels[n] = addSentinel (*lists[n]);
        lists[n]->setNextCue (top);
    }

    for (auto& c : cases)
    {
        manager.setShowControlEnabled (c.enabled);
        manager.setShowControlId (c.mscId);
        const int before[] = { numbered[0]->begins, numbered[1]->begins };
        const int sentinelsBefore[] = { sentinels[0]->begins, sentinels[1]->begins };

        for (auto* target : lists)
            sendFromInputThread (*target, { showControlGo (c.deviceId, "2", c.listNumber), sentinelMessage() });

        ASSERT_TRUE (pumpUntil ([&] { return sentinels[0]->begins > sentinelsBefore[0] && sentinels[1]->begins > sentinelsBefore[1]; }));

        for (int n = 0; n < 2; ++n)
        {
            EXPECT_EQ (numbered[n]->begins - before[n], c.fires ? 1 : 0)
                << "enabled " << c.enabled << ", MSCid " << c.mscId << ", device " << c.deviceId << ", list " << n;
            EXPECT_EQ (lists[n]->getNextCue(), lists[n]->getChild (0)); // fired without advance
        }
    }
}

TEST_F (CueLists, ShowControlGoOfCueZeroIsAGoAndOnlyTheArmedListListensWhenAsked)
{
    manager.setShowControlEnabled (true);
    manager.setShowControlId (1);
    auto* a = addCue (list, "A", "1");
    auto* b = addCue (list, "B", "2");
    auto* sentinel = addSentinel (list);

    sendFromInputThread (list, { showControlGo (1, "0"), showControlGo (1, "9"), sentinelMessage() });
    ASSERT_TRUE (pumpUntil ([&] { return sentinel->begins > 0 && a->begins > 0; }));
    EXPECT_EQ (list.getNextCue(), b); // the GO advanced; cue "9" does not exist
    EXPECT_EQ (b->begins, 0);

    // Only while armed: a list that is not armed drops MIDI at the input.
    auto& other = *manager.addCueList();
    auto* otherCue = addCue (other, "Other", "2");
    auto* otherSentinel = addSentinel (other);
    other.setArmedMidi (true);
    sendFromInputThread (other, { showControlGo (1, "2"), sentinelMessage() });
    manager.armCueList (&other, true);
    sendFromInputThread (other, { sentinelMessage() });
    ASSERT_TRUE (pumpUntil ([&] { return otherSentinel->begins > 0; }));
    EXPECT_EQ (otherSentinel->begins, 1);
    EXPECT_EQ (otherCue->begins, 0);
}

// A desk in plain GO mode sends GO without a cue number, with or without the
// empty field's terminator: the list's GO, as its own button, not the first
// cue that has no number (an action inside the first group).
TEST_F (CueLists, ShowControlGoWithoutACueNumberIsAGoOfTheList)
{
    manager.setShowControlEnabled (true);
    manager.setShowControlId (1);
    auto* first = addGroup (list);
    first->setCueNumber ("1");
    auto* action = addCue (*first, "Unnumbered action");
    auto* second = addGroup (list);
    second->setCueNumber ("2");
    auto* sentinel = addSentinel (list);
    list.setFirstCueAsNext();

    const juce::uint8 bare[] = { 0xf0, 0x7f, 0x01, 0x02, 0x01, 0x01, 0xf7 };
    sendFromInputThread (list, { juce::MidiMessage (bare, (int) sizeof (bare)), sentinelMessage() });
    ASSERT_TRUE (pumpUntil ([&] { return sentinel->begins > 0 && action->begins > 0; }));
    EXPECT_EQ (list.getLastFiredCue(), sentinel);
    EXPECT_EQ (list.getNextCue(), second) << "the GO moved on";

    sendFromInputThread (list, { showControlGo (1, ""), sentinelMessage() });
    ASSERT_TRUE (pumpUntil ([&] { return sentinel->begins > 1; }));
    EXPECT_EQ (list.getNextCue(), nullptr) << "the GO fired the second group, then the sentinel's trigger the next cue";
    EXPECT_EQ (action->begins, 1);
}

// Fires from the tick wait in a queue of 127 for the message thread. What
// does not fit is said in the log; what waits when "Stop All Cues" comes is
// dropped with the running cues.
TEST_F (CueLists, FiresThatFindTheQueueFullAreLoggedAndStopAllEmptiesIt)
{
    struct StartCounter : public RecordingCue
    {
        using RecordingCue::RecordingCue;
        void start (DataModule* data) override { ++starts; RecordingCue::start (data); }
        int starts = 0;
    };

    cuetest::CapturedLog log;

    auto* cue = new StartCounter ("Counted");
    list.insertCue (cue, 0, false);

    std::thread ([&] { for (int n = 0; n < 200; ++n) list.fireCue (cue, false); }).join();
    pumpMessages();
    EXPECT_EQ (cue->starts, 127);
    ASSERT_EQ (log.lines.size(), 1) << log.lines.joinIntoString ("\n");
    EXPECT_TRUE (log.lines[0].contains ("73 cue fires from MIDI were dropped")) << log.lines[0];

    std::thread ([&] { for (int n = 0; n < 10; ++n) list.fireCue (cue, false); }).join();
    manager.stopAllCues();
    pumpMessages();
    EXPECT_EQ (cue->starts, 127);
    EXPECT_FALSE (cue->getRunningFlag());
}

//==============================================================================
TEST_F (CueLists, TheManagerNamesArmsAndDeletesLists)
{
    EXPECT_EQ (list.getName(), "Cue List 1");
    EXPECT_TRUE (list.isArmed());
    auto& second = *manager.addCueList();
    EXPECT_EQ (second.getName(), "Cue List 2");
    EXPECT_EQ (manager.getArmedList(), &list);

    manager.armCueList (&second, true);
    EXPECT_FALSE (list.isArmed());
    EXPECT_TRUE (second.isArmed());
    manager.armCueList (&list, false); // not the armed list: left alone
    EXPECT_EQ (manager.getArmedList(), &second);

    addCue (second, "Next");
    manager.setFirstCueAsNext();
    EXPECT_EQ (manager.getNextCueName(), "Next");

    EXPECT_EQ (manager.getCueListById (second.getUid()), &second);
    EXPECT_EQ (manager.getCueListIndexById (second.getUid()), 1);
    EXPECT_EQ (manager.getCueListIndexById (12345), -1);
    EXPECT_EQ (manager.getCueListByNumber (""), &list); // numbers never set are empty
    second.setListNumber ("B");
    EXPECT_EQ (manager.getCueListByNumber ("B"), &second);
    EXPECT_EQ (manager.getCueListByNumber ("b"), nullptr);

    // "Stop All Cues" empties the running cues of every list.
    for (auto* target : { &list, &second })
    {
        auto* waiting = addCue (*target, "Waiting");
        waiting->setPreWait (60000);
        target->fireCue (waiting, false);
    }
    manager.stopAllCues();
    EXPECT_EQ (list.getNumRunningCues() + second.getNumRunningCues(), 0);

    manager.confirmDelete = [] (const juce::String&) { return false; };
    manager.deleteCueList (1);
    EXPECT_EQ (manager.getNumCueLists(), 2);

    manager.askName = [] (const juce::String&, const juce::String&, juce::String& name) { name = "Act " + name; return true; };
    manager.renameCueList (1);
    EXPECT_EQ (second.getName(), "Act Cue List 2");

    manager.confirmDelete = [] (const juce::String& question) { return question == "Do you want to delete the selected cue list?"; };
    manager.deleteCueList (5);
    manager.deleteCueList (1);
    EXPECT_EQ (manager.getNumCueLists(), 1);
    EXPECT_EQ (manager.getArmedList(), nullptr);
    manager.fireNextCue(); // nothing armed: nothing happens
    EXPECT_EQ (manager.getNextCueName(), "");
}

TEST_F (CueLists, ResetStopsTheEngineUntilItIsStartedAgain)
{
    manager.setShowControlEnabled (true);
    manager.reset();
    EXPECT_FALSE (manager.isProcessing());
    EXPECT_EQ (manager.getNumCueLists(), 0);
    EXPECT_FALSE (manager.isShowControlEnabled());

    auto& fresh = *manager.addCueList();
    EXPECT_EQ (fresh.getName(), "Cue List 1");
    EXPECT_TRUE (fresh.isArmed());
    auto* sentinel = addSentinel (fresh);
    sendFromInputThread (fresh, { sentinelMessage() });
    juce::MessageManager::getInstance()->runDispatchLoopUntil (100); // forty ticks, had the timer run
    EXPECT_EQ (sentinel->begins, 0);

    manager.startProcessing();
    EXPECT_TRUE (pumpUntil ([&] { return sentinel->begins > 0; }));
}

TEST_F (CueLists, TheCueListsSectionComesBackAsItWasSaved)
{
    list.setListNumber ("1");
    list.setShowMode (true);
    list.setArmedMidi (true);
    list.setMidiTriggerDevice (12); // no MIDI handler here: stored all the same
    addCue (list, "Kept", "4")->setPreWait (250);
    auto& second = *manager.addCueList();
    second.setName ("Second");
    ASSERT_TRUE (second.setOscBindAddress ("0.0.0.0"));
    manager.setShowControlEnabled (true);
    manager.setShowControlId (9);

    juce::ValueTree stored ("CueLists");
    manager.saveToValueTree (stored);
    juce::ValueTree destination ("destination");
    destination.setProperty ("name", "Desk", nullptr);
    destination.setProperty ("port", 9000, nullptr);
    destination.setProperty ("ip", "127.0.0.1", nullptr);
    destination.setProperty ("uid", (juce::int64) 4294967295LL, nullptr);
    stored.getChildWithName ("OSCdestinations").appendChild (destination, nullptr);
    stored.appendChild (juce::ValueTree ("SomethingElse"), nullptr);

    CueListManager loaded { nullptr };
    loaded.loadFromValueTree (stored);
    ASSERT_EQ (loaded.getNumCueLists(), 2);
    auto& first = *loaded.getCueList (0);
    EXPECT_EQ (loaded.getArmedList(), &first);
    EXPECT_EQ (first.getName(), "Cue List 1");
    EXPECT_EQ (first.getListNumber(), "1");
    EXPECT_TRUE (first.getShowMode());
    EXPECT_TRUE (first.getArmedMidi());
    EXPECT_EQ (first.getMidiTriggerDeviceId(), 12);
    EXPECT_EQ (first.getUid(), list.getUid());
    ASSERT_EQ (first.getNumChildren(), 1);
    EXPECT_EQ (first.getChild (0)->getPreWait(), 250);
    EXPECT_EQ (loaded.getCueList (1)->getName(), "Second");
    EXPECT_EQ (loaded.getCueList (1)->getOscBindAddress(), "0.0.0.0");
    EXPECT_EQ (first.getOscBindAddress(), CueList::loopbackAddress);
    EXPECT_TRUE (loaded.isShowControlEnabled());
    EXPECT_EQ (loaded.getShowControlId(), 9);

    juce::ValueTree again ("CueLists");
    loaded.saveToValueTree (again);
    EXPECT_TRUE (again.getChildWithName ("OSCdestinations").isEquivalentTo (stored.getChildWithName ("OSCdestinations")));
    EXPECT_FALSE (again.getChild (0).hasProperty ("OscAddress")); // lists on loopback store what they always did

    CueListManager bare { nullptr };
    bare.loadFromValueTree (juce::ValueTree ("CueLists"));
    EXPECT_FALSE (bare.isShowControlEnabled());
    EXPECT_EQ (bare.getShowControlId(), 0);
    EXPECT_EQ (bare.getNumCueLists(), 0);
}

//==============================================================================
namespace
{
void oscsend (int port, const juce::String& address)
{
    juce::ChildProcess sender;
    ASSERT_TRUE (sender.start (juce::StringArray { "oscsend", "127.0.0.1", juce::String (port), address, "f", "0.5" }));
    sender.waitForProcessToFinish (10000);
}

int connectToSomeFreePort (CueList& list)
{
    for (int candidate = 45000 + juce::Random::getSystemRandom().nextInt (2000); candidate < 47000; ++candidate)
        if (list.connectOscInput (candidate, true))
            return candidate;

    return 0;
}
} // namespace

TEST_F (CueLists, OscsendToTheDefaultPortFiresTheCueWithThatAddress)
{
    if (! juce::File ("/usr/bin/oscsend").existsAsFile())
        KS_MISSING_DEPENDENCY() << "liblo-tools' oscsend is not installed";

    ASSERT_EQ (list.getOscPort(), CueList::defaultOscPort);

    if (! list.connectOscInput (list.getOscPort(), true))
        GTEST_SKIP() << "legitimate skip: another program holds the default port: " << list.getOscStatus().toStdString();

    auto* a = addCue (list, "A");
    a->getOscTrigger().setAddress ("/show/a/");
    a->setOscTriggerActive (true);
    auto* b = addCue (list, "B");
    list.setFirstCueAsNext();

    oscsend (CueList::defaultOscPort, "/show/a");
    ASSERT_TRUE (pumpUntil ([&] { return a->begins > 0; }));
    EXPECT_EQ (list.getNextCue(), b); // an OSC trigger fires with advance
    list.connectOscInput (list.getOscPort(), false);
}

// JUCE's sockets share their port, so a second receiver on a port "binds" and
// then gets none (or some) of the messages. A list refuses a port that another
// list, an OSC controller or another program holds, and says so.
TEST_F (CueLists, AnOscPortHeldElsewhereIsRefusedAndReported)
{
    const int port = connectToSomeFreePort (list);
    ASSERT_NE (port, 0);
    EXPECT_TRUE (list.getOscStatus().isEmpty());

    auto& second = *manager.addCueList();
    EXPECT_FALSE (second.connectOscInput (port, true));
    EXPECT_TRUE (second.isOscActive()); // the user's choice is kept for the project
    EXPECT_EQ (second.getOscPort(), port);
    EXPECT_TRUE (second.getOscStatus().contains ("already used by cue list \"Cue List 1\"")) << second.getOscStatus();

    juce::OSCReceiver controller; // as an OSC controller opens its port
    EXPECT_FALSE (controller.connect (port));

    // The other way round: a port a controller holds is not taken either.
    juce::OSCReceiver holder;
    int held = port + 1;
    while (! holder.connect (held))
        ++held;
    EXPECT_FALSE (second.connectOscInput (held, true));
    EXPECT_TRUE (second.getOscStatus().contains ("could not be opened")) << second.getOscStatus();

    EXPECT_FALSE (second.connectOscInput (held, false));
    EXPECT_TRUE (second.getOscStatus().isEmpty());
    EXPECT_FALSE (second.isOscActive());
    EXPECT_EQ (second.getOscPort(), held);
}

// The user told through notices as the program shows them.
struct ToldNotices
{
    ToldNotices()
    {
        ProjectDialogs::showNotice = [this] (const juce::String& title, const juce::String& message) { shown.add (title + ": " + message); };
        ProjectDialogs::withdrawNotice = [this] (const juce::String& title, const juce::String& message) { shown.removeString (title + ": " + message); };
    }

    ~ToldNotices()
    {
        ProjectDialogs::showNotice = nullptr;
        ProjectDialogs::withdrawNotice = nullptr;
    }

    juce::StringArray shown;
};

// An OSC trigger switched on opens the list's port, which was never opened
// (a new list) or was switched off; a file whose list has an OSC trigger
// listens whatever it says of the input. A port held by another program is
// told once in a notice, taken as soon as it is free, and the notice goes.
TEST_F (CueLists, AnOscTriggerOpensThePortAndAHeldPortIsToldThenTakenOnceFree)
{
    if (! juce::File ("/usr/bin/oscsend").existsAsFile())
        KS_MISSING_DEPENDENCY() << "liblo-tools' oscsend is not installed";

    ToldNotices notices;
    const int port = connectToSomeFreePort (list);
    ASSERT_NE (port, 0);
    list.connectOscInput (port, false); // the port kept, the input off
    ASSERT_FALSE (list.isOscListening());

    auto* group = addGroup (list);
    group->getOscTrigger().setAddress ("/cue/1");
    group->setOscTriggerActive (true);
    EXPECT_TRUE (list.isOscListening()) << list.getOscStatus();
    EXPECT_EQ (list.getOscPort(), port);
    oscsend (port, "/cue/1");
    EXPECT_TRUE (pumpUntil ([&] { return list.getLastFiredCue() == group; }));

    // Saved as a list whose input was left off, opened while another program
    // holds the port.
    juce::ValueTree saved ("CueList");
    list.saveState (saved);
    saved.setProperty ("OscActive", false, nullptr);
    list.connectOscInput (port, false);
    juce::DatagramSocket holder (false);
    ASSERT_TRUE (holder.bindToPort (port, "127.0.0.1"));

    auto& loaded = *manager.addCueList();
    loaded.loadState (saved, true);
    EXPECT_TRUE (loaded.isOscActive());
    EXPECT_FALSE (loaded.isOscListening());
    ASSERT_EQ (notices.shown.size(), 1) << notices.shown.joinIntoString ("\n");
    EXPECT_TRUE (notices.shown[0].startsWith (CueList::oscFaultTitle)) << notices.shown[0];
    EXPECT_TRUE (notices.shown[0].contains ("hears no OSC trigger: OSC port " + juce::String (port))) << notices.shown[0];

    // Tried again and again, told once.
    pumpUntil ([] { return false; }, 2 * CueList::oscRetryMs + 200);
    EXPECT_EQ (notices.shown.size(), 1);

    holder.shutdown();
    ASSERT_TRUE (pumpUntil ([&] { return loaded.isOscListening(); }, 4 * CueList::oscRetryMs)) << loaded.getOscStatus();
    EXPECT_TRUE (notices.shown.isEmpty()) << notices.shown.joinIntoString ("\n");
    auto* loadedGroup = dynamic_cast<CueGroup*> (loaded.getChild (0));
    ASSERT_NE (loadedGroup, nullptr);
    oscsend (port, "/cue/1");
    EXPECT_TRUE (pumpUntil ([&] { return loaded.getLastFiredCue() == loadedGroup; }));
}

TEST_F (CueLists, TheOscInputBindsToItsAddressOnly)
{
    EXPECT_EQ (list.getOscBindAddress(), "127.0.0.1");

    for (auto* bad : { "localhost", "192.168.1", "1.2.3.4.5", "::1" })
    {
        EXPECT_FALSE (list.setOscBindAddress (bad)) << bad;
        EXPECT_EQ (list.getOscBindAddress(), "127.0.0.1");
    }

    // An address of no interface here cannot be bound: the address is used.
    ASSERT_TRUE (list.setOscBindAddress ("192.0.2.7"));
    EXPECT_FALSE (list.connectOscInput (46999, true));
    EXPECT_TRUE (list.getOscStatus().contains ("192.0.2.7")) << list.getOscStatus();

    EXPECT_TRUE (list.setOscBindAddress (""));
    EXPECT_EQ (list.getOscBindAddress(), "127.0.0.1");

    // A damaged project's port is reported, not handed to the socket.
    for (const int port : { 0, -5, 70000 })
    {
        EXPECT_FALSE (list.connectOscInput (port, true));
        EXPECT_TRUE (list.getOscStatus().contains ("is not a UDP port")) << port;
    }
}
