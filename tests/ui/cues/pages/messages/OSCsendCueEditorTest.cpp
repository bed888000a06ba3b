#include "ui/cues/pages/references/CuePagesRig.h"
#include "control/OscTools.h"
#include "cues/CueTestSupport.h"
#include "cues/osc/OSCCueSender.h"
#include "cues/osc/OSCsendCue.h"
#include "support/ChangeCount.h"
#include "ui/cues/pages/messages/OSCsendCueEditor.h"
#include "ui/cues/pages/messages/OscDestinationEditor.h"

namespace
{
// oscdump listening as the destination "Desk", and an OSC send cue in a list.
struct OscRig : CuePagesRig
{
    OscRig()
    {
        list = manager().addCueList();
        cue = add<OSCsendCue> (*list);
    }

    OSCCueSender& sender() { return manager().getOSCCueSender(); }

    // Presses Return in the editor after giving it the text, as typing would.
    static void typeAndReturn (juce::TextEditor& editor, const juce::String& text)
    {
        editor.setText (text, true);
        editor.keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
        ui::pumpMessages (30);
    }

    // Waits until oscdump listens, then for the first line after what it
    // printed so far that is not one of the probes still arriving.
    void listen()
    {
        ASSERT_TRUE (dump.waitFor ("/probe", [this] {
            juce::OSCSender probe;
            probe.connect ("127.0.0.1", port);
            probe.send ("/probe");
        }));
        seen = dump.lines().size();
    }

    juce::String nextMessage()
    {
        juce::String found;
        pumpMessagesUntil ([&] {
            const auto lines = dump.lines();

            for (int i = seen; i < lines.size() && found.isEmpty(); ++i)
                if (! lines[i].contains ("/probe"))
                    found = lines[i];

            return found.isNotEmpty();
        }, 10000);
        return found;
    }

    int seen = 0;
    const int port = osctools::freeUdpPort (43000 + juce::Random::getSystemRandom().nextInt (4000));
    osctools::OscDump dump { port };
    CueList* list = nullptr;
    OSCsendCue* cue = nullptr;
};

void click (juce::Button& button)
{
    const auto at = ui::screenCentreOf (button);
    ui::clickAt (at.x, at.y);
}

void clickRow (juce::ListBox& list, int row)
{
    const auto at = list.localPointToGlobal (list.getRowPosition (row, true).getCentre());
    ui::clickAt (at.x, at.y);
}

juce::CallOutBox* findCallOut()
{
    auto& desktop = juce::Desktop::getInstance();

    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* box = dynamic_cast<juce::CallOutBox*> (desktop.getComponent (i)))
            return box;

    return nullptr;
}
} // namespace

// The typed message goes out as typed, to oscdump on loopback, by "Test"; a
// refused address keeps the message; nameless or uid-0 destinations are not
// offered; the choice and the text are announced and mark the project.
TEST (OSCsendCueEditor, TheTypedMessageReachesTheChosenDestinationOnTest)
{
    KS_REQUIRE_DISPLAY();

    if (! osctools::haveLiblo())
        KS_MISSING_DEPENDENCY() << "needs liblo-tools";

    OscRig rig;
    auto* desk = rig.sender().addDestination ("Desk", "127.0.0.1", rig.port);
    rig.sender().addDestination ("", "127.0.0.1", rig.port);
    rig.sender().addDestination ("Zero", "127.0.0.1", rig.port)->uid = 0;

    rig.markSaved();
    OSCsendCueEditor page (rig.cue, rig.data.get());
    auto& address = named<juce::TextEditor> (page, "addressEditor");
    auto& destinations = named<juce::ComboBox> (page, "cmbDestination");
    EXPECT_EQ (address.getBounds(), juce::Rectangle<int> (5, 32, 483, 24));
    EXPECT_EQ (named<juce::Button> (page, "testButton").getBounds(), juce::Rectangle<int> (504, 32, 79, 24));
    EXPECT_EQ (entriesOf (destinations).joinIntoString ("|"), "Desk");

    ChangeCount changes (*rig.cue);
    destinations.setSelectedId (desk->uid, juce::sendNotificationSync);
    EXPECT_EQ (rig.cue->getDestinationUid(), desk->uid);
    EXPECT_EQ (changes.take(), 1);
    EXPECT_TRUE (rig.projectChanged());

    OscRig::typeAndReturn (address, "/Path/Command/Start \"text with Space\" number 1 floats 1.0");
    EXPECT_GE (changes.take(), 1);
    EXPECT_EQ (rig.cue->getDisplayName(), "OSC: /Path/Command/Start");

    ui::TestWindow window (page);
    rig.listen();
    click (named<juce::Button> (page, "testButton"));
    const auto sent = rig.nextMessage();
    EXPECT_TRUE (sent.endsWith ("/Path/Command/Start ssisf \"text with Space\" \"number\" 1 \"floats\" 1.000000")) << sent;

    // An address OSC refuses: the cue keeps its message.
    OscRig::typeAndReturn (address, "/bad#address 2");
    EXPECT_EQ (rig.cue->getCommandText(), "/Path/Command/Start \"text with Space\" number 1 floats 1.00");
}

// The destination editor in its call-out: every edit goes through the sender
// and shows in the page's combo at once; bad fields are refused with the
// reason; a removed destination leaves its cue showing and sending nothing.
TEST (OscDestinationEditor, EditsGoThroughTheSenderAndShowInThePageAtOnce)
{
    KS_REQUIRE_DISPLAY();

    if (! osctools::haveLiblo())
        KS_MISSING_DEPENDENCY() << "needs liblo-tools";

    OscRig rig;
    const auto deskUid = rig.sender().addDestination ("Desk", "127.0.0.1", rig.port)->uid;
    rig.cue->setCommandText ("/cue 1");
    rig.cue->setDestinationUid (deskUid);

    OSCsendCueEditor page (rig.cue, rig.data.get());
    auto& destinations = named<juce::ComboBox> (page, "cmbDestination");
    ui::TestWindow window (page);
    click (named<juce::Button> (page, "btnDestination"));
    ASSERT_TRUE (ui::pumpUntil ([] { return findCallOut() != nullptr && findCallOut()->isShowing(); }));
    auto* editor = ui::findChild<OscDestinationEditor> (*findCallOut());
    ASSERT_NE (editor, nullptr);
    EXPECT_EQ (editor->getLocalBounds(), juce::Rectangle<int> (0, 0, 380, 300));
    EXPECT_TRUE (ui::pixelIs (ui::paintComponent (*editor), 2, 2, juce::Colour (0xff343434)));

    auto& list = named<juce::ListBox> (*editor, "listBox");
    auto& name = named<juce::TextEditor> (*editor, "nameEditor");
    auto& ip = named<juce::TextEditor> (*editor, "ipEditor");
    auto& port = named<juce::TextEditor> (*editor, "portEditor");
    EXPECT_EQ (editor->getRowText (0), "Desk - 127.0.0.1:" + juce::String (rig.port));

    // A cue outside any list finds the destinations all the same.
    OSCsendCue loose;
    EXPECT_EQ (OscDestinationEditor (&loose, rig.data.get()).getNumRows(), 1);

    // A click fills the fields and writes nothing.
    ChangeCount senderChanges (rig.sender());
    clickRow (list, 0);
    ASSERT_TRUE (ui::pumpUntil ([&] { return name.getText() == "Desk"; }));
    EXPECT_EQ (ip.getText(), "127.0.0.1");
    EXPECT_EQ (port.getText(), juce::String (rig.port));
    ui::pumpMessages (30);
    EXPECT_EQ (senderChanges.take(), 0);

    // Typing edits the destination through the sender, and the page's combo
    // follows at once.
    name.setText ("Stage", true);
    ASSERT_TRUE (ui::pumpUntil ([&] { return destinations.getText() == "Stage"; }));
    EXPECT_EQ (rig.sender().getDestination (0)->uid, deskUid);

    const struct
    {
        const char* typed;
        int stored;
        bool refused;
    } ports[] = {
        { "8001x", 8001, false },
        { "abc", 8001, true },
        { "70000", 8001, true },
        { "", 8001, true },
        { " 9000", 9000, false },
    };

    for (const auto& p : ports)
    {
        SCOPED_TRACE (p.typed);
        port.setText (p.typed, true);
        ui::pumpMessages (30);
        EXPECT_EQ (rig.sender().getDestination (0)->port, p.stored);
        EXPECT_EQ (editor->getProblem().isNotEmpty(), p.refused) << editor->getProblem();
    }

    port.setText (juce::String (rig.port), true);
    ui::pumpMessages (30);
    EXPECT_EQ (editor->getProblem(), "");

    // Fields that make no destination add nothing, and say why.
    ip.setText ("", false);
    click (named<juce::Button> (*editor, "btnAddNew"));
    ASSERT_TRUE (ui::pumpUntil ([&] { return editor->getProblem().isNotEmpty(); }));
    EXPECT_EQ (editor->getProblem(), "Nothing added: Enter the IP address or host name");
    EXPECT_EQ (rig.sender().getNumDestinations(), 1);

    // The longest reason reads whole, and stands out from the grey.
    port.setText ("0", false);
    ip.setText ("127.0.0.1", false);
    click (named<juce::Button> (*editor, "btnAddNew"));
    ASSERT_TRUE (ui::pumpUntil ([&] { return editor->getProblem().contains ("port"); }));
    auto& problem = named<juce::Label> (*editor, "lblProblem");
    EXPECT_TRUE (ui::labelTextFits (problem));
    EXPECT_GE (ui::strongestContrast (ui::paintComponent (*editor), problem.getBounds(), juce::Colour (0xff343434)), 4.5);
    port.setText (juce::String (rig.port), false);

    // A new destination is the selected last row, and typing edits it.
    name.setText ("Desk 2", false);
    ip.setText ("127.0.0.1", false);
    click (named<juce::Button> (*editor, "btnAddNew"));
    ASSERT_TRUE (ui::pumpUntil ([&] { return rig.sender().getNumDestinations() == 2; }));
    EXPECT_EQ (list.getSelectedRow(), 1);
    name.setText ("Backup", true);
    ASSERT_TRUE (ui::pumpUntil ([&] { return rig.sender().getDestinationName (1) == "Backup"; }));
    EXPECT_EQ (rig.sender().getDestinationName (0), "Stage");
    EXPECT_EQ (entriesOf (destinations).joinIntoString ("|"), "Stage|Backup");

    // Removing the cue's destination asks nothing; the cue then shows and
    // sends nothing, while a cue of the other destination still sends.
    clickRow (list, 0);
    ASSERT_TRUE (ui::pumpUntil ([&] { return list.getSelectedRow() == 0; }));
    click (named<juce::Button> (*editor, "btnRemove"));
    ASSERT_TRUE (ui::pumpUntil ([&] { return rig.sender().getNumDestinations() == 1; }));
    EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), findCallOut()) << "no question over the call-out";
    ASSERT_TRUE (ui::pumpUntil ([&] { return destinations.getNumItems() == 1; }));
    EXPECT_EQ (destinations.getSelectedId(), 0);
    EXPECT_EQ (rig.cue->getDestinationUid(), deskUid) << "the cue keeps its choice";

    rig.listen();
    rig.cue->beginAction (rig.data.get());
    auto* other = rig.add<OSCsendCue> (*rig.list);
    other->setCommandText ("/after 2");
    other->setDestinationUid (rig.sender().getDestination (0)->uid);
    other->beginAction (rig.data.get());
    const auto sent = rig.nextMessage();
    EXPECT_TRUE (sent.endsWith ("/after i 2")) << sent;

    findCallOut()->dismiss();
    ui::pumpUntil ([] { return findCallOut() == nullptr; });
}
