/*
 * Checks OSC cues from the typed text to the line an outside receiver prints. A cue turns its text
 * into one address and typed arguments and refers to its destination only by uid; the sender owned
 * by the cue list manager holds the destinations and looks their hosts up. The first tests look at
 * text, stored state and destination edits without sending a cue. The wire tests start oscdump,
 * probe it until it answers, and only then count its lines, so that whatever comes later must stem
 * from the fired cues. Host lookups are answered through the message thread, so those tests pump
 * messages until the answer is there.
 */
#include "CueTestSupport.h"
#include "cues/CueFactory.h"
#include "cues/lists/CueList.h"
#include "cues/lists/CueListManager.h"
#include "cues/osc/OSCsendCue.h"
#include "project/DataModule.h"
#include "support/ChangeCount.h"

#include <gtest/gtest.h>

#include <set>

namespace
{
// One argument as the test expects it: 'i', 'f' or 's' and its value.
struct Arg
{
    char type;
    juce::String value;
};

std::vector<Arg> argumentsOf (const juce::OSCMessage& message)
{
    std::vector<Arg> result;

    for (const auto& a : message)
    {
        if (a.isInt32())
            result.push_back ({ 'i', juce::String (a.getInt32()) });
        else if (a.isFloat32())
            result.push_back ({ 'f', juce::String (a.getFloat32(), 3) });
        else if (a.isString())
            result.push_back ({ 's', a.getString() });
    }

    return result;
}

// Comparing two vectors of Arg needs this operator. The type counts as well as the text, so the
// int 42 and the string "42" are different.
bool operator== (const Arg& a, const Arg& b) { return a.type == b.type && a.value == b.value; }
} // namespace

TEST (OSCsendCueText, TypedTextBecomesAddressAndTypedArguments)
{
    struct Case
    {
        const char* text;
        const char* address;
        std::vector<Arg> arguments;
        const char* shown;
    };

    // Each case gives the typed text, the address and arguments it must become, and the text the
    // cue shows for them. The second space in "/a  7" leaves an empty word that reads as int 0,
    // and a comma or point makes a word a float whose reading stops at the comma, so "1,5" is 1.
    // The shown text has two decimals and quotes a string only if needed for its space, so showing
    // and typing again can change a type.
    const std::vector<Case> cases {
        { "/mixer/fader1 1 0.75 'lead vocal'", "/mixer/fader1",
          { { 'i', "1" }, { 'f', "0.750" }, { 's', "lead vocal" } }, "/mixer/fader1 1 0.75 \"lead vocal\"" },
        { "mixer/fader1/ 3", "/mixer/fader1", { { 'i', "3" } }, "/mixer/fader1 3" },
        { "/go*now", "/gonow", {}, "/gonow" },
        { "/a  7", "/a", { { 'i', "0" }, { 'i', "7" } }, "/a 0 7" },
        { "/a 1,5 2. ,", "/a", { { 'f', "1.000" }, { 'f', "2.000" }, { 'f', "0.000" } }, "/a 1.00 2.00 0.00" },
        { "/a \"42\"", "/a", { { 's', "42" } }, "/a 42" }, // typed again, it is an int
        { "/a \"\"", "/a", { { 's', "" } }, "/a " },
        { "/a word", "/a", { { 's', "word" } }, "/a word" },
        { "/", "", {}, "" },
    };

    for (const auto& c : cases)
    {
        OSCsendCue cue;
        cue.setCommandText (c.text);
        SCOPED_TRACE (c.text);
        EXPECT_EQ (cue.getMessage().getAddressPattern().toString(), c.address);
        EXPECT_EQ (argumentsOf (cue.getMessage()), c.arguments);
        EXPECT_EQ (cue.getCommandText(), c.shown);
        // An address holds no space, so the name carries it whole. With an empty address the name
        // still ends in a slash: the text "/" gives "OSC: /".
        EXPECT_EQ (cue.getDefaultName(), "OSC: " + juce::String (c.address).upToFirstOccurrenceOf (" ", false, false)
                                             + (juce::String (c.address).isEmpty() ? "/" : ""));
    }
}

TEST (OSCsendCueText, RefusedOrEmptyTextKeepsTheMessage)
{
    OSCsendCue cue;
    // An int and a quoted string are there so that a refused text that cleared or changed only the
    // arguments would show too.
    cue.setCommandText ("/keep 5 \"x y\"");

    for (auto* text : { "/bad#address 1", "/sp\tace", "" })
    {
        cue.setCommandText (text);
        EXPECT_EQ (cue.getCommandText(), "/keep 5 \"x y\"") << text;
    }

    EXPECT_FALSE (cue.setAddress ("/bad#"));
    // A good address loses its trailing slash and also starts a message without arguments: the 5
    // and "x y" are gone from the text checked next.
    EXPECT_TRUE (cue.setAddress ("/fine/"));
    EXPECT_EQ (cue.getCommandText(), "/fine");
}

TEST (OSCsendCueState, SaveLoadAndCloneKeepMessageAndNegativeDestination)
{
    std::unique_ptr<Cue> made (CueFactory::createCue (OSCsendCue::typeIdValue));
    auto* cue = dynamic_cast<OSCsendCue*> (made.get());
    ASSERT_NE (cue, nullptr);
    cue->setCommandText ("/x 1 2.5 'a b'");
    cue->setDestinationUid (-5);

    juce::ValueTree tree ("Cue");
    cue->saveState (tree);
    // The negative uid is stored as its unsigned 32-bit value: -5 becomes 4294967291. The load
    // below must turn it back into -5.
    EXPECT_EQ ((juce::int64) tree["destination"], 4294967296LL - 5);
    // Child 1 is the second argument, 2.5. Its type is stored beside it, so the load need not
    // guess it from the value.
    EXPECT_EQ (tree.getChildWithName ("parameters").getChild (1)["type"].toString(), "float");

    OSCsendCue loaded;
    loaded.loadState (tree, false);
    EXPECT_EQ (loaded.getDestinationUid(), -5);
    EXPECT_EQ (loaded.getCommandText(), "/x 1 2.50 \"a b\"");
    // A load brings the stored uid along, while the clone further down must get one of its own, or
    // two cues would answer to the same uid.
    EXPECT_EQ (loaded.getUid(), cue->getUid());

    std::unique_ptr<Cue> copy (cue->clone());
    auto* copied = dynamic_cast<OSCsendCue*> (copy.get());
    ASSERT_NE (copied, nullptr);
    EXPECT_EQ (copied->getCommandText(), cue->getCommandText());
    EXPECT_EQ (copied->getDestinationUid(), -5);
    EXPECT_NE (copied->getUid(), cue->getUid());
}

TEST (OSCCueSenderTest, DestinationsAreValidatedUniqueAndShown)
{
    OSCCueSender sender;
    auto* desk = sender.addDestination ("Desk", "127.0.0.1", 9000);
    ASSERT_NE (desk, nullptr);
    EXPECT_NE (desk->uid, 0);
    EXPECT_EQ (sender.getDestinationText (0), "Desk - 127.0.0.1:9000");
    EXPECT_EQ (sender.getDestinationText (1), "error");
    EXPECT_EQ (sender.getDestinationText (-1), "error");
    EXPECT_EQ (sender.getDestinationName (3), "");

    EXPECT_EQ (sender.addDestination ("No port", "127.0.0.1", 0), nullptr);
    EXPECT_EQ (sender.addDestination ("Too high", "127.0.0.1", 65536), nullptr);
    EXPECT_EQ (sender.addDestination ("No address", "  ", 9000), nullptr);
    EXPECT_EQ (sender.addDestination ("Spaced", "127.0.0.1; rm", 9000), nullptr);

    // The 200 destinations are alike in name, address and port, so the uid is all that tells them
    // apart. With the first one the set must hold 201 different values, and 0 must never be handed
    // out.
    std::set<juce::int32> uids { desk->uid };
    for (int i = 0; i < 200; ++i)
        uids.insert (sender.addDestination ("n", "10.0.0.1", 1)->uid);
    EXPECT_EQ (uids.size(), 201u);
    EXPECT_EQ (uids.count (0), 0u);

    sender.removeDestination (500); // outside: nothing
    EXPECT_EQ (sender.getNumDestinations(), 201);
    // Removing index 0 moves the others down by one, so the first of the "n" destinations now
    // answers at index 0.
    sender.removeDestination (0);
    EXPECT_EQ (sender.getDestinationName (0), "n");
}

// An edit of a destination goes through the sender: fields that make no
// destination change nothing and say why; a good edit keeps the uid, is
// broadcast, and a new address is looked up again before anything is sent.
TEST (OSCCueSenderTest, EditsAreCheckedBroadcastAndLookedUpAgain)
{
    OSCCueSender sender;
    auto* desk = sender.addDestination ("Desk", "127.0.0.1", 9000);
    ASSERT_NE (desk, nullptr);
    const auto uid = desk->uid;
    ChangeCount changes (sender);
    // Drops what adding the destination may have counted, so that the counts below belong to the
    // edits alone.
    changes.take();

    const struct
    {
        const char* ip;
        int port;
        const char* problem;
    } refused[] = {
        { "", 9000, "Enter the IP address or host name" },
        { "  ", 9000, "Enter the IP address or host name" },
        { "127.0.0.1; rm", 9000, "The IP address cannot contain spaces" },
        { "127.0.0.1", 0, "The port must be a number from 1 to 65535" },
        { "127.0.0.1", 70000, "The port must be a number from 1 to 65535" },
    };

    for (const auto& r : refused)
    {
        SCOPED_TRACE (juce::String (r.ip) + ":" + juce::String (r.port));
        // The field check, the edit and the add must agree on what is refused. The first two give
        // the same text, the add only a null pointer.
        EXPECT_EQ (OSCCueSender::getFieldProblem (r.ip, r.port), r.problem);
        EXPECT_EQ (sender.setDestination (0, "Changed", r.ip, r.port), r.problem);
        EXPECT_EQ (sender.addDestination ("New", r.ip, r.port), nullptr);
    }

    EXPECT_EQ (sender.getNumDestinations(), 1);
    EXPECT_EQ (sender.getDestinationText (0), "Desk - 127.0.0.1:9000");
    // Five refused edits and five refused adds lie behind this count, and none of them may have
    // told the listeners anything.
    EXPECT_EQ (changes.take(), 0);
    EXPECT_EQ (sender.setDestination (1, "Desk", "127.0.0.1", 9000), "There is no such destination");

    // The spaces around the address are trimmed before the check, whereas a space inside it is
    // refused above. 65535 is the highest port that is taken.
    EXPECT_EQ (sender.setDestination (0, "Stage", " 127.0.0.1 ", 65535), "");
    EXPECT_EQ (sender.getDestinationText (0), "Stage - 127.0.0.1:65535");
    EXPECT_EQ (sender.getDestination (0)->uid, uid);
    EXPECT_EQ (changes.take(), 1);
    // A numeric address needs no lookup: it is resolved at once, without messages being pumped in
    // between.
    EXPECT_TRUE (sender.isResolved (*sender.getDestination (0)));

    // A host name is looked up off the message thread, answered through it.
    EXPECT_EQ (sender.setDestination (0, "Stage", "localhost", 9000), "");
    // No message has been pumped since the edit, so the answer cannot have arrived yet and the
    // pending text is sure to be seen.
    EXPECT_EQ (sender.getDestinationProblem (0), "Looking up \"localhost\"");
    ASSERT_TRUE (cuetest::pumpUntil ([&] { return sender.isResolved (*sender.getDestination (0)); }));
    EXPECT_EQ (sender.getDestinationProblem (0), "");
    EXPECT_GE (changes.take(), 1);

    // The top-level name "invalid" is reserved and never resolves, so this lookup fails on any
    // properly set up network.
    EXPECT_EQ (sender.setDestination (0, "Stage", "no-such-host.invalid", 9000), "");
    ASSERT_TRUE (cuetest::pumpUntil ([&] { return sender.getDestinationProblem (0).contains ("cannot be found"); }));
}

TEST (OSCCueSenderTest, StoredDestinationsRoundTripThroughTheManager)
{
    CueListManager manager { nullptr };
    // The random uid is replaced by a negative one, so the round trip also covers the unsigned
    // form: -2 is stored as 4294967294.
    manager.getOSCCueSender().addDestination ("Desk", "192.168.1.20", 8000)->uid = -2;

    juce::ValueTree stored ("CueLists");
    manager.saveToValueTree (stored);
    const auto destination = stored.getChildWithName ("OSCdestinations").getChild (0);
    EXPECT_EQ (destination.getType().toString(), "destination");
    EXPECT_EQ (destination.getPropertyName (0).toString(), "name");
    EXPECT_EQ ((juce::int64) destination["uid"], 4294967294LL);

    // Emptying the sender first proves that the destination found after the load came from the
    // tree and was not left over.
    manager.reset();
    EXPECT_EQ (manager.getOSCCueSender().getNumDestinations(), 0);

    manager.loadFromValueTree (stored);
    ASSERT_EQ (manager.getOSCCueSender().getNumDestinations(), 1);
    EXPECT_EQ (manager.getOSCCueSender().getDestination (0)->uid, -2);
    EXPECT_EQ (manager.getOSCCueSender().getDestinationText (0), "Desk - 192.168.1.20:8000");
}

//==============================================================================
namespace
{
// liblo's oscdump on a loopback port, its lines collected in a file.
struct OscDump
{
    OscDump()
    {
        // A random port from 42000 to 49999 makes it unlikely that two runs on one machine meet on
        // the same one.
        port = 42000 + juce::Random::getSystemRandom().nextInt (8000);
        output = file.getFile();
        // The shell is needed for the redirection into the file. With exec it is replaced by
        // oscdump, so killing the child process ends oscdump itself and not just a shell around
        // it.
        process.start (juce::StringArray { "sh", "-c", "exec oscdump -L " + juce::String (port) + " > " + output.getFullPathName().quoted() });
    }

    ~OscDump() { process.kill(); }

    // Reads the whole file anew at each call, so the number of lines grows with what has arrived.
    // Callers note the number before they fire and compare afterwards.
    juce::StringArray lines() const
    {
        juce::StringArray result;
        result.addLines (output.loadFileAsString());
        result.removeEmptyStrings();

        for (auto& line : result)
            line = line.fromFirstOccurrenceOf (" ", false, false); // drop the time tag

        return result;
    }

    // Sends probes until oscdump shows one, so that it is surely listening.
    bool waitUntilListening()
    {
        juce::OSCSender probe;
        probe.connect ("127.0.0.1", port);

        return cuetest::pumpUntil ([&] {
            // OSC goes out over UDP, which does not report a lost packet, so a probe is sent again
            // at each round. It has no arguments, hence the line ends with the space after the
            // address.
            probe.send ("/probe");
            juce::Thread::sleep (20);
            return lines().contains ("/probe ");
        });
    }

    // Declared before the process so that it is destroyed after it: the file is deleted only when
    // nothing writes to it any more.
    juce::TemporaryFile file { ".txt" };
    juce::File output;
    juce::ChildProcess process;
    int port = 0;
};
} // namespace

TEST (OSCsendCueWire, AFiredCueSendsExactlyItsMessageToTheLastDestinationOfItsUid)
{
    DataModule::Ptr data { new DataModule (false) };
    auto* manager = data->getCueListManager();
    manager->startProcessing();
    auto& sender = manager->getOSCCueSender();
    OscDump dump;
    ASSERT_TRUE (dump.waitUntilListening());

    // The wrong destination points at the next port, where oscdump does not listen. If the cue
    // took the first match for the uid, no line would arrive and the wait below would fail.
    auto* first = sender.addDestination ("Wrong", "127.0.0.1", dump.port + 1);
    auto* second = sender.addDestination ("Right", "127.0.0.1", dump.port);
    second->uid = first->uid; // the later destination of a uid wins

    auto* list = manager->addCueList();
    auto* cue = new OSCsendCue();
    cue->setCommandText ("/mixer/fader1 1 0.75 'lead vocal'");
    cue->setDestinationUid (first->uid);
    list->insertCue (cue, -1, false);

    auto* orphan = new OSCsendCue();
    orphan->setCommandText ("/orphan 1");
    orphan->setDestinationUid (12345); // no such destination: sends nothing, finishes
    list->insertCue (orphan, -1, false);

    const auto before = dump.lines().size();
    // The orphan is fired first, so a line it sent by mistake would be there as well and break the
    // count of exactly one new line.
    list->fireCue (orphan, false);
    list->fireCue (cue, false);
    ASSERT_TRUE (cuetest::pumpUntil ([&] { return dump.lines().size() > before; }));
    ASSERT_TRUE (cuetest::pumpUntil ([&] { return orphan->isActionFinished() && cue->isActionFinished(); }));
    cuetest::pumpMessages();

    const auto lines = dump.lines();
    ASSERT_EQ (lines.size(), before + 1);
    // After the address come the type tags, i for int, f for float and s for string, then the
    // values. oscdump prints the float with six decimals.
    EXPECT_EQ (lines[lines.size() - 1], "/mixer/fader1 ifs 1 0.750000 \"lead vocal\"");
}

// A destination given by name is looked up once, off the message thread, when
// it is set; sends go to the address found. A name that is not found is said
// once and shown; its cues send nothing, without asking again at each send.
TEST (OSCsendCueWire, HostNamesAreLookedUpWhenTheDestinationIsSetNotAtEachSend)
{
    cuetest::CapturedLog log;

    DataModule::Ptr data { new DataModule (false) };
    auto* manager = data->getCueListManager();
    manager->startProcessing();
    auto& sender = manager->getOSCCueSender();
    OscDump dump;
    ASSERT_TRUE (dump.waitUntilListening());

    auto* named = sender.addDestination ("By name", "localhost", dump.port);
    // The answer needs the message thread, which has not run since the add, so the name is still
    // unresolved here even if the lookup itself is quick.
    EXPECT_FALSE (sender.isResolved (*named)) << "looked up off the message thread, answered through it";
    EXPECT_EQ (sender.getDestinationProblem (0), "Looking up \"localhost\"");
    ASSERT_TRUE (cuetest::pumpUntil ([&] { return sender.isResolved (*named); }));
    EXPECT_EQ (sender.getDestinationProblem (0), "");

    auto* missing = sender.addDestination ("Gone", "no-such-host.invalid", dump.port);
    ASSERT_TRUE (cuetest::pumpUntil ([&] { return sender.getDestinationProblem (1).contains ("cannot be found"); }));
    // The name that was found logs nothing, so the single line must be about the missing one.
    ASSERT_EQ (log.lines.size(), 1);
    EXPECT_TRUE (log.lines[0].contains ("no-such-host.invalid")) << log.lines[0];

    auto* list = manager->addCueList();
    auto* lost = new OSCsendCue();
    lost->setCommandText ("/lost 1");
    lost->setDestinationUid (missing->uid);
    list->insertCue (lost, -1, false);
    auto* cue = new OSCsendCue();
    cue->setCommandText ("/named 2");
    cue->setDestinationUid (named->uid);
    list->insertCue (cue, -1, false);

    const auto before = dump.lines().size();
    list->fireCue (lost, false);
    ASSERT_TRUE (cuetest::pumpUntil ([&] { return lost->isActionFinished(); }));
    // The second firing would log again if the failure were reported or the name looked up at each
    // send. The log is counted once more at the end.
    list->fireCue (lost, false);
    list->fireCue (cue, false);
    ASSERT_TRUE (cuetest::pumpUntil ([&] { return dump.lines().size() > before; }));
    cuetest::pumpMessages();

    const auto lines = dump.lines();
    ASSERT_EQ (lines.size(), before + 1);
    EXPECT_EQ (lines[lines.size() - 1], "/named i 2");
    EXPECT_EQ (log.lines.size(), 1) << "a name not found is said once, not at every send";
}
