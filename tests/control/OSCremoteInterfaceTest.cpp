#include "ControllerRig.h"
#include "MidiDeskRig.h"
#include "OscTools.h"
#include "control/osc/OSCcontroller.h"
#include "control/osc/OscRemoteHost.h"
#include "control/RemoteCommand.h"
#include "cues/lists/CueList.h"
#include "cues/lists/CueListManager.h"
#include "processors/snapshots/GlobalSnapshot.h"
#include "processors/snapshots/GlobalSnapshotList.h"

#include "../cues/CueTestSupport.h"

#include <gtest/gtest.h>

using namespace osctools;

namespace
{
// The application's commands as the remote interface sees them: each
// invocation is recorded.
struct CommandTarget : juce::ApplicationCommandTarget
{
    struct Command { juce::CommandID id; const char* category; const char* name; };

    std::vector<Command> commands {
        { 1, "Transport & Tempo", "Start / Stop Transport" },
        { 2, "Odd, Names", "Skipped" }, // a "," makes no OSC address
        { 3, "General", "Exit" },
        { 4, "General", "Close Project" },
    };
    std::vector<juce::CommandID> invoked;

    juce::ApplicationCommandTarget* getNextCommandTarget() override { return nullptr; }

    void getAllCommands (juce::Array<juce::CommandID>& ids) override
    {
        for (auto& c : commands)
            ids.add (c.id);
    }

    void getCommandInfo (juce::CommandID id, juce::ApplicationCommandInfo& info) override
    {
        for (auto& c : commands)
            if (c.id == id)
                info.setInfo (c.name, {}, c.category, 0);
    }

    bool perform (const InvocationInfo& info) override
    {
        invoked.push_back (info.commandID);
        allFromOutside = allFromOutside && RemoteCommand::isRunning();
        return true;
    }

    bool allFromOutside = true; // every command ran as one from outside
};

// The model with two global snapshots, a cue list, three view sets and the
// application's commands, and an OSC controller made after all of them, as
// a project's controllers are.
struct RemoteInterface : ::testing::Test
{
    RemoteInterface()
    {
        rig.data->createGlobalSnapshotList (nullptr);
        for (auto* name : { "Intro", "Verse", "Chorus" })
            snapshots().createSnapshotWithDialog (name);

        commandManager.registerAllCommandsForTarget (&target);
        commandManager.setFirstCommandTarget (&target);

        auto& host = OscRemoteHost::get();
        host.commands = &commandManager;
        host.exactAddressOnly = { 3, 4 }; // Exit and Close Project end the show
        host.numViewSets = [this] { return (int) viewSets.size(); };
        host.viewSetName = [this] (int i) { return viewSets[(size_t) i]; };
        host.activeViewSet = [this] { return activeViewSet; };
        host.recallViewSet = [this] (int i) { recalledViewSets.push_back (i); };
        host.viewSetEvents = &viewSetEvents;

        controller = std::make_unique<OSCcontroller> (rig.data.get());
    }

    ~RemoteInterface() override
    {
        controller.reset();
        OscRemoteHost::get() = {};
    }

    GlobalSnapshotList& snapshots() { return *rig.data->getGlobalSnapshotList(); }
    CueListManager& cues() { return *rig.data->getCueListManager(); }

    CueList& armedList()
    {
        if (cues().getArmedList() == nullptr)
            cues().addCueList();

        return *cues().getArmedList();
    }

    int currentSnapshot() { return snapshots().indexOf (snapshots().getCurrentSnapshot()); }

    void receive (const juce::String& address, std::initializer_list<juce::OSCArgument> arguments = {})
    {
        juce::OSCMessage m { juce::OSCAddressPattern (address) };
        for (auto& a : arguments)
            m.addArgument (a);
        controller->oscMessageReceived (m);
    }

    CueList& listNumbered (const juce::String& number)
    {
        auto& list = *cues().addCueList();
        list.setListNumber (number);
        return list;
    }

    static cuetest::RecordingCue* addCue (CueGroup& parent, const juce::String& number)
    {
        auto* cue = new cuetest::RecordingCue ("Cue " + number);
        cue->setCueNumber (number);
        parent.insertCue (cue, parent.getNumChildren(), false);
        return cue;
    }

    // The armed list, numbered 9, with cues 3 and 4.5; list 1 with cues 3
    // and 4; list 2 with cue 4.5. None has fired.
    struct NumberedLists
    {
        CueList *armed, *one, *two;
        Cue *armed3, *one4, *two45;

        void forgetFiredCues() const
        {
            for (auto* list : { armed, one, two })
                list->setLastFiredCue (nullptr);
        }
    };

    NumberedLists makeNumberedLists()
    {
        NumberedLists lists {};
        lists.armed = &armedList();
        lists.armed->setListNumber ("9");
        lists.armed3 = addCue (*lists.armed, "3");
        addCue (*lists.armed, "4.5");
        lists.armed->setFirstCueAsNext();

        lists.one = &listNumbered ("1");
        addCue (*lists.one, "3");
        lists.one4 = addCue (*lists.one, "4");
        lists.two = &listNumbered ("2");
        lists.two45 = addCue (*lists.two, "4.5");
        return lists;
    }

    // A free port for the controller's input, and oscdump one above it as
    // the host its output goes to.
    int connectOnLoopback()
    {
        for (int candidate = 53000 + juce::Random::getSystemRandom().nextInt (2000); candidate < 56000; candidate += 2)
        {
            controller->setReceivePort (candidate);

            if (controller->isReceiverConnected())
            {
                controller->setHostAddress ("127.0.0.1");
                controller->setSendPort (dumpPort = freeUdpPort (candidate + 1));
                return candidate;
            }
        }

        return 0;
    }

    ControllerRig rig;
    int dumpPort = 0; // where the controller sends, for oscdump
    CommandTarget target;
    juce::ApplicationCommandManager commandManager;
    std::vector<juce::String> viewSets { "Mix", "Drums", "FX" };
    int activeViewSet = 1;
    std::vector<int> recalledViewSets;
    juce::ActionBroadcaster viewSetEvents;
    std::unique_ptr<OSCcontroller> controller;
};
} // namespace

//==============================================================================
TEST_F (RemoteInterface, SnapshotRecallByIndexRoundedFloatOrNameAndNothingOutOfRange)
{
    struct Case { const char* address; std::vector<juce::OSCArgument> arguments; int expected; };
    const Case cases[] = {
        { "/GlobalSnapshots/Recall", { 2 }, 2 },
        { "/GlobalSnapshots/Recall", { 0.5f }, 0 }, // ties to even
        { "/GlobalSnapshots/Recall", { 1.5f }, 2 },
        { "/Kestrum/GlobalSnapshots/Recall", { juce::String ("Verse") }, 1 },
        { "/GlobalSnapshots/Recall", { -1 }, -1 },
        { "/GlobalSnapshots/Recall", { 3 }, -1 },
        { "/GlobalSnapshots/Recall", { 1e30f }, -1 },
        { "/GlobalSnapshots/Recall", { std::numeric_limits<float>::quiet_NaN() }, -1 },
        { "/GlobalSnapshots/Recall", {}, -1 },
        { "/GlobalSnapshots/Recall", { juce::String ("Bridge") }, -1 },
        { "/GlobalSnapshots/Recalled", { juce::String ("Verse"), 1 }, -1 }, // a client's echo
    };

    for (const auto& c : cases)
    {
        snapshots().clearCurrentSnapshot();
        juce::OSCMessage m { juce::OSCAddressPattern (c.address) };
        for (auto& a : c.arguments)
            m.addArgument (a);
        controller->oscMessageReceived (m);
        EXPECT_EQ (currentSnapshot(), c.expected) << c.address << " " << c.arguments.size() << " arguments";
    }
}

TEST_F (RemoteInterface, CueRecallFindsListAndCueByNumberAndNeverMovesTheNextCue)
{
    const auto lists = makeNumberedLists();

    struct Case { std::vector<juce::OSCArgument> arguments; CueList* list; Cue* cue; };
    const Case cases[] = {
        { { juce::String ("2"), juce::String ("4.5") }, lists.two, lists.two45 },
        { { 1, 3.7f }, lists.one, lists.one4 },        // a second float is rounded
        { { 3.7f }, lists.armed, lists.armed3 },       // a lone float is cut
        { { 7, juce::String ("3") }, lists.armed, lists.armed3 }, // no list 7: the armed one
        { { 1.0f, juce::String ("3") }, lists.armed, lists.armed3 }, // a float names no list
        { { 1, juce::String ("99") }, nullptr, nullptr },
        { { 1, 2, 3 }, nullptr, nullptr },
    };

    for (const auto& c : cases)
    {
        lists.forgetFiredCues();

        juce::OSCMessage m { juce::OSCAddressPattern ("/Kestrum/Cue/Recall") };
        for (auto& a : c.arguments)
            m.addArgument (a);
        controller->oscMessageReceived (m);

        for (auto* list : { lists.armed, lists.one, lists.two })
            EXPECT_EQ (list->getLastFiredCue(), list == c.list ? c.cue : nullptr) << list->getListNumber();
    }

    EXPECT_EQ (lists.armed->getNextCue(), lists.armed3);
}

TEST_F (RemoteInterface, ViewSetRecallIsRangeCheckedAndNeedsAUserInterface)
{
    receive ("/ViewSets/Recall/2");
    receive ("/ViewSets/Recall", { 1 });
    receive ("/ViewSets/Recall", { 0.5f });
    receive ("/ViewSets/Recall/-1"); // the first
    receive ("/ViewSets/Recall/3"); // one past the end: the last
    receive ("/ViewSets/Recall/4");
    receive ("/ViewSets/Recall/-2");
    receive ("/ViewSets/Recall/99999999999999999999");
    receive ("/ViewSets/Recall", { 8 });
    receive ("/ViewSets/Recall", { juce::String ("1") });
    EXPECT_EQ (recalledViewSets, (std::vector<int> { 2, 1, 0, 0, 2 }));

    OscRemoteHost::get().recallViewSet = nullptr; // no user interface
    receive ("/ViewSets/Recall/1");
    EXPECT_EQ (recalledViewSets.size(), 5u);
}

TEST_F (RemoteInterface, ACommandAddressRunsItsCommandOnceAndLaterFromTheMessageLoop)
{
    ASSERT_EQ (controller->getNumCommandAddresses(), 3);
    EXPECT_EQ (controller->getCommandAddress (0), "/Command/Transport&Tempo/StartStopTransport");
    EXPECT_EQ (controller->getCommandAddress (1), "/Command/General/Exit");

    receive ("/Command/Transport&Tempo/StartStopTransport");
    EXPECT_TRUE (target.invoked.empty()); // posted, not run inside the message
    ASSERT_TRUE (pumpMessagesUntil ([&] { return ! target.invoked.empty(); }));

    // A wildcard runs the first command it matches, unless that one ends the
    // show: then nothing. Only the exact address runs such a command.
    receive ("/Command/General/*");
    receive ("/Command/*/Close?roject");
    receive ("/Command/Transport*/*");
    receive ("/command/general/exit");
    receive ("/Command/General/Exit/now");
    receive ("/Command/General/Exit");
    ASSERT_TRUE (pumpMessagesUntil ([&] { return target.invoked.size() >= 3; })); // posted in order: the last ran last
    EXPECT_EQ (target.invoked, (std::vector<juce::CommandID> { 1, 1, 3 }));
    EXPECT_TRUE (target.allFromOutside) << "a command may open a window that holds the keyboard";
    EXPECT_FALSE (RemoteCommand::isRunning());
}

TEST_F (RemoteInterface, StatusPollAnswersTheLoadSinceTheLastPoll)
{
    if (! haveLiblo())
        KS_MISSING_DEPENDENCY() << "liblo-tools is not installed";

    const int port = connectOnLoopback();
    ASSERT_NE (port, 0);
    OscDump dump (dumpPort);

    // Nothing measured: no answer. Then one load, answered once in percent.
    ASSERT_TRUE (dump.waitFor ("/GlobalSnapshots/Changed", [&] { controller->globalSnapshotChanged(); }));
    oscsend (port, { "/StatusPoll" });
    ASSERT_TRUE (dump.waitFor ("/Kestrum/marker", [&] { controller->juce::OSCSender::send ("/Kestrum/marker"); }));
    EXPECT_FALSE (dump.lines().joinIntoString ("\n").contains ("/DSPmeter"));

    rig.data->updatePeakLoad (0.425);
    oscsend (port, { "/StatusPoll" });
    ASSERT_TRUE (dump.waitFor ("/DSPmeter f 43"));
    oscsend (port, { "/StatusPoll" });
    ASSERT_TRUE (dump.waitFor ("/Kestrum/end", [&] { controller->juce::OSCSender::send ("/Kestrum/end"); }));
    EXPECT_EQ (dump.lines().joinIntoString ("\n").indexOf ("/DSPmeter"), dump.lines().joinIntoString ("\n").lastIndexOf ("/DSPmeter"));
}

// The load that a poll reports is the audio device's, measured while its
// blocks run.
TEST (RemoteInterfaceLoad, AStatusPollIsAnsweredWithTheAudioDevicesLoad)
{
    if (! haveLiblo())
        KS_MISSING_DEPENDENCY() << "liblo-tools is not installed";

    MidiDeskRig rig;
    OSCcontroller controller (rig.data.get());
    const int port = connectToSomeFreePort (controller);
    ASSERT_NE (port, 0);
    const int dumpPort = freeUdpPort (port + 1);
    OscDump dump (dumpPort);
    controller.setHostAddress ("127.0.0.1");
    controller.setSendPort (dumpPort);
    ASSERT_TRUE (controller.isSenderConnected());

    for (int i = 0; i < 20; ++i)
        rig.runBlock();

    EXPECT_TRUE (dump.waitFor ("/DSPmeter f", [&] { oscsend (port, { "/StatusPoll" }); }));
}

// The whole path as a client meets it: oscsend drives the program over UDP,
// oscdump sees what the controller tells its host.
TEST_F (RemoteInterface, OverLoopbackClientsDriveTheProgramAndHearWhatChanged)
{
    if (! haveLiblo())
        KS_MISSING_DEPENDENCY() << "liblo-tools is not installed";

    const int port = connectOnLoopback();
    ASSERT_NE (port, 0);
    OscDump dump (dumpPort);
    ASSERT_TRUE (dump.waitFor ("/GlobalSnapshots/Changed", [&] { controller->globalSnapshotChanged(); }));

    oscsend (port, { "/GlobalSnapshots/Recall", "i", "2" });
    ASSERT_TRUE (pumpMessagesUntil ([&] { return currentSnapshot() == 2; }));
    oscsend (port, { "/GlobalSnapshots/Recall", "f", "0.6" });
    ASSERT_TRUE (pumpMessagesUntil ([&] { return currentSnapshot() == 1; }));
    oscsend (port, { "/GlobalSnapshots/Recall", "s", "Intro" });
    ASSERT_TRUE (pumpMessagesUntil ([&] { return currentSnapshot() == 0; }));
    EXPECT_TRUE (dump.waitFor ("/GlobalSnapshots/Recalled si \"Intro\" 0"));

    auto& list = armedList();
    auto* first = addCue (list, "1");
    auto* second = addCue (list, "2");
    list.setFirstCueAsNext();
    oscsend (port, { "/Cue/Recall", "s", "2" });
    ASSERT_TRUE (pumpMessagesUntil ([&] { return list.getLastFiredCue() == second; }));
    EXPECT_EQ (list.getNextCue(), first);

    oscsend (port, { "/Command/General/Exit" });
    ASSERT_TRUE (pumpMessagesUntil ([&] { return ! target.invoked.empty(); }));
    EXPECT_EQ (target.invoked.front(), 3);

    // What the host hears, in order.
    auto* added = snapshots().createSnapshotWithDialog ("Bridge");
    snapshots().moveSnapshot (added, 0);
    snapshots().showRenameDialog (added, "Outro");
    snapshots().removeSnapshot (added);
    snapshots().clearAll();
    cues().notifyCueListListeners();
    viewSetEvents.sendActionMessage ("ViewSetRecalled");
    viewSetEvents.sendActionMessage ("ViewSetAdded");
    viewSetEvents.sendActionMessage ("SomethingElse");

    ASSERT_TRUE (dump.waitFor ("/ViewSets/Changed"));
    const auto heard = dump.lines().joinIntoString ("\n");
    const char* const expectedInOrder[] = {
        "/GlobalSnapshots/Added si \"Bridge\" 3",
        "/GlobalSnapshots/Moved",
        "/GlobalSnapshots/Name si \"Outro\" 0",
        "/GlobalSnapshots/Removed si \"Outro\" 0",
        "/GlobalSnapshots/Cleared",
        "/CueLists/NextCue s \"",
        "/CueLists/ActiveCue s \"Cue 2\"",
        "/ViewSets/Recall i 1",
        "/ViewSets/Changed",
    };

    int from = 0;
    for (auto* text : expectedInOrder)
    {
        const auto at = heard.indexOf (from, text);
        EXPECT_GE (at, 0) << text << " not heard after position " << from << " in:\n" << heard;
        if (at >= 0)
            from = at;
    }
}

// A list number and a cue number through the controller's socket, each
// command line as oscsend takes it: the type tags are one word. Written
// "s 3 s 4", oscsend sends a message of one string, "3" (the rest of the
// line is not sent), and that is a cue number of the armed list.
TEST_F (RemoteInterface, OverLoopbackACueRecallFiresTheCueOfTheListItNames)
{
    if (! haveLiblo())
        KS_MISSING_DEPENDENCY() << "liblo-tools is not installed";

    const int port = connectOnLoopback();
    ASSERT_NE (port, 0);
    const auto lists = makeNumberedLists();

    struct Case { juce::StringArray arguments; CueList* list; Cue* cue; };
    const Case cases[] = {
        { { "ss", "2", "4.5" }, lists.two, lists.two45 },
        { { "if", "1", "3.7" }, lists.one, lists.one4 },     // rounded
        { { "is", "7", "3" }, lists.armed, lists.armed3 },   // no list 7: the armed one
        { { "f", "3.7" }, lists.armed, lists.armed3 },       // cut
        { { "s", "3", "s", "4" }, lists.armed, lists.armed3 }, // one argument
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.arguments.joinIntoString (" "));
        lists.forgetFiredCues();

        juce::StringArray message { "/Cue/Recall" };
        message.addArray (c.arguments);
        oscsend (port, message);

        ASSERT_TRUE (pumpMessagesUntil ([&] { return c.list->getLastFiredCue() == c.cue; }));

        for (auto* list : { lists.armed, lists.one, lists.two })
        {
            if (list != c.list)
            {
                EXPECT_EQ (list->getLastFiredCue(), nullptr) << list->getListNumber();
            }
        }
    }

    EXPECT_EQ (lists.armed->getNextCue(), lists.armed3);
}

// The actions inside a cue have no number of their own: an empty or blank
// cue number names no cue, in the armed list or in a list named by number,
// and nothing fires. A recall of a numbered cue sent after each message
// shows that the message before it was handled.
TEST_F (RemoteInterface, OverLoopbackAnEmptyOrBlankCueNumberFiresNothing)
{
    if (! haveLiblo())
        KS_MISSING_DEPENDENCY() << "liblo-tools is not installed";

    const int port = connectOnLoopback();
    ASSERT_NE (port, 0);
    const auto lists = makeNumberedLists();
    auto* armed45 = lists.armed->findCueByNumber ("4.5");
    std::vector<cuetest::RecordingCue*> unnumbered;

    for (auto* list : { lists.armed, lists.two })
    {
        auto* first = new CueGroup();
        first->setCueNumber ("1");
        list->insertCue (first, 0, false);
        unnumbered.push_back (addCue (*first, ""));
    }

    auto* const armedNext = lists.armed->getNextCue();
    auto* const twoNext = lists.two->getNextCue();

    struct Case { juce::StringArray arguments, marker; Cue* markerCue; };
    const Case cases[] = {
        { { "s", "" }, { "s", "4.5" }, armed45 },
        { { "s", "  " }, { "s", "4.5" }, armed45 },
        { { "ss", "2", "" }, { "ss", "2", "4.5" }, lists.two45 },
        { { "ss", "2", "  " }, { "ss", "2", "4.5" }, lists.two45 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE ("/Cue/Recall \"" + c.arguments.joinIntoString ("\" \"") + "\"");
        lists.forgetFiredCues();
        const int begunBefore[] = { unnumbered[0]->begins, unnumbered[1]->begins };

        juce::StringArray message { "/Cue/Recall" }, marker { "/Cue/Recall" };
        message.addArray (c.arguments);
        marker.addArray (c.marker);
        oscsend (port, message);
        oscsend (port, marker);

        ASSERT_TRUE (pumpMessagesUntil ([&] { return c.markerCue->getParentCueList()->getLastFiredCue() == c.markerCue; }))
            << "the numbered cue sent after it did not fire";

        for (size_t i = 0; i < unnumbered.size(); ++i)
            EXPECT_EQ (unnumbered[i]->begins, begunBefore[i]) << "an unnumbered cue fired";

        for (auto* list : { lists.armed, lists.one, lists.two })
            EXPECT_EQ (list->getLastFiredCue(), list == c.markerCue->getParentCueList() ? c.markerCue : nullptr) << list->getListNumber();
    }

    EXPECT_EQ (lists.armed->getNextCue(), armedNext);
    EXPECT_EQ (lists.two->getNextCue(), twoNext);
}

TEST_F (RemoteInterface, InitSendsEveryViewSetThenEverySnapshotButNothingWithoutAHost)
{
    receive ("/Init"); // not connected: nothing to send, nothing breaks
    receive ("/ViewSets/Refresh");

    if (! haveLiblo())
        KS_MISSING_DEPENDENCY() << "liblo-tools is not installed";

    const int port = connectOnLoopback();
    ASSERT_NE (port, 0);
    OscDump dump (dumpPort);
    // oscdump hears nothing until it listens: a marker it has heard says it
    // does, so the answer to /Init reaches it from its first message.
    ASSERT_TRUE (dump.waitFor ("/Kestrum/marker", [&] { controller->juce::OSCSender::send ("/Kestrum/marker"); }));
    ASSERT_TRUE (dump.waitFor ("/GlobalSnapshots/Name si \"Chorus\" 2", [&] { receive ("/Init"); }));

    // oscdump starts each line with a time tag; what follows is the message.
    juce::StringArray lines;
    for (auto& line : dump.lines())
        lines.add (line.fromFirstOccurrenceOf (" ", false, false).trimEnd());

    const int start = lines.indexOf ("/ViewSets/Update si \"Mix\" 0", false, 0);
    ASSERT_GE (start, 0) << lines.joinIntoString ("\n");
    const juce::StringArray expected {
        "/ViewSets/Update si \"Mix\" 0", "/ViewSets/Update si \"Drums\" 1", "/ViewSets/Update si \"FX\" 2",
        "/GlobalSnapshots/Name si \"Intro\" 0", "/GlobalSnapshots/Name si \"Verse\" 1", "/GlobalSnapshots/Name si \"Chorus\" 2",
    };
    for (int i = 0; i < expected.size(); ++i)
        EXPECT_EQ (lines[start + i], expected[i]);
}

// Whatever arrives on the port, the receiver keeps working and runs no
// command that was not addressed exactly.
TEST_F (RemoteInterface, RandomAndMalformedPacketsRunNothingAndTheReceiverKeepsWorking)
{
    const int port = connectOnLoopback();
    ASSERT_NE (port, 0);

    juce::DatagramSocket socket;
    juce::Random random (2718);
    juce::HeapBlock<char> packet (512);
    const char* const prefixes[] = { "/Command/", "/GlobalSnapshots/Recall", "/Cue/Recall", "/ViewSets/Recall/" };

    for (int i = 0; i < 10000; ++i)
    {
        const int size = random.nextInt (512);
        for (int b = 0; b < size; ++b)
            packet[b] = (char) random.nextInt (256);

        // Every other packet starts like an address the interface acts on.
        const auto* prefix = prefixes[i % 4];
        if (i % 2 == 0 && size > (int) strlen (prefix))
            std::memcpy (packet.get(), prefix, strlen (prefix));

        socket.write ("127.0.0.1", port, packet.get(), size);

        if (i % 500 == 0)
            pumpMessages (1);
    }

    pumpMessages (100);
    EXPECT_TRUE (target.invoked.empty());

    juce::OSCSender sender;
    ASSERT_TRUE (sender.connect ("127.0.0.1", port));
    snapshots().clearCurrentSnapshot();
    ASSERT_TRUE (pumpMessagesUntil ([&] {
        sender.send ("/GlobalSnapshots/Recall", 1);
        juce::Thread::sleep (5);
        return currentSnapshot() == 1;
    }));
}
