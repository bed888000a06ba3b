#include "../CueListRig.h"
#include "CueEditorRig.h"
#include "cues/CueTrigger.h"
#include "engine/mididevices/MidiInputDeviceList.h"
#include "ui/cues/MidiMessageEditor.h"
#include "ui/cues/editor/CueMidiTriggerEditor.h"
#include "ui/cues/editor/CueOSCTriggerEditor.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <thread>

namespace
{
// MIDI arrives on a thread of its own, as from the platform's input.
void playOnKeys (CueEditorRig& rig, const juce::MidiMessage& message)
{
    std::thread midi ([&] { rig.ports->inject ("Keys", message); });
    midi.join();
}

void learn (CueEditorRig& rig, CueMidiTriggerEditor& editor, const juce::MidiMessage& message)
{
    editor.learnButton.triggerClick();
    ASSERT_TRUE (ui::pumpUntil ([&] { return editor.learnButton.getToggleState(); }));
    EXPECT_EQ (editor.learnButton.getButtonText(), "Listening..");
    playOnKeys (rig, message);
    ASSERT_TRUE (ui::pumpUntil ([&] { return ! editor.learnButton.getToggleState(); }));
}

int keysDeviceId (CueEditorRig& rig)
{
    auto keys = rig.midi().getInputDeviceList()->getDevice (0);
    return keys != nullptr ? keys->getDeviceId() : 0;
}

bool wasFired (CueEditorRig& rig, Cue* cue)
{
    return ui::pumpUntil ([&] { return rig.list->getLastFiredCue() == cue; }, 10000);
}

// A UDP port on loopback held as another program would hold it: the one
// asked for, or else one of the free ones.
struct HeldPort
{
    explicit HeldPort (int wanted = 0)
    {
        const int first = wanted != 0 ? wanted : 41000 + juce::Random::getSystemRandom().nextInt (3000);
        const int last = wanted != 0 ? wanted + 1 : 45000;

        for (int candidate = first; port == 0 && candidate < last; ++candidate)
        {
            handle = ::socket (AF_INET, SOCK_DGRAM, 0);
            sockaddr_in address {};
            address.sin_family = AF_INET;
            address.sin_port = htons ((uint16_t) candidate);
            address.sin_addr.s_addr = htonl (INADDR_LOOPBACK);

            if (::bind (handle, reinterpret_cast<sockaddr*> (&address), sizeof (address)) == 0)
                port = candidate;
            else
                ::close (handle);
        }
    }

    ~HeldPort()
    {
        if (port != 0)
            ::close (handle);
    }

    int handle = -1, port = 0;
};

// A port on loopback that nothing holds now.
int freePort()
{
    HeldPort probe;
    return probe.port;
}

void oscsend (int port, const juce::String& address)
{
    juce::ChildProcess sender;
    ASSERT_TRUE (sender.start (juce::StringArray { "oscsend", "127.0.0.1", juce::String (port), address }));
    sender.waitForProcessToFinish (10000);
}

struct Placed
{
    juce::Component& control;
    juce::Rectangle<int> bounds;
};

void expectLayout (std::initializer_list<Placed> layout)
{
    for (auto& c : layout)
        EXPECT_EQ (c.control.getBounds(), c.bounds) << c.control.getName();
}
} // namespace

TEST (CueMidiTriggerEditor, LearnsFromAnyInputAndWarnsOfAnotherCuesMessage)
{
    CueEditorRig rig;
    auto* group = rig.addGroup();
    auto* other = rig.addGroup();
    CueMidiTriggerEditor editor (rig.data.get(), group);
    editor.setSize (300, 150);

    expectLayout ({
        { editor.midiTriggerEnable, { 3, 4, 296, 24 } }, { editor.deviceLabel, { 4, 27, 295, 24 } },
        { editor.cmbDevice, { 7, 52, 225, 24 } },        { editor.learnButton, { 9, 83, 68, 24 } },
        { editor.editButton, { 85, 83, 68, 24 } },       { editor.messageLabel, { 9, 111, 295, 24 } },
    });

    EXPECT_EQ (editor.messageLabel.getText(), "No Message Set");
    EXPECT_EQ (editor.midiTriggerEnable.getButtonText(), "Trigger By Midi");
    EXPECT_FALSE (editor.midiTriggerEnable.getToggleState());
    EXPECT_EQ (editor.cmbDevice.getText(), "No Device Selected");
    EXPECT_EQ (editor.cmbDevice.getNumItems(), 2); // and "Keys"

    learn (rig, editor, juce::MidiMessage::noteOn (3, 60, (juce::uint8) 100));
    EXPECT_EQ (editor.messageLabel.getText(), "Note On 60 (C)");
    EXPECT_TRUE (group->getMidiTrigger().getMessage().isNoteOn());
    EXPECT_EQ (group->getMidiTrigger().getMessage().getChannel(), 3);

    learn (rig, editor, juce::MidiMessage::noteOn (1, 60, (juce::uint8) 0));
    EXPECT_EQ (editor.messageLabel.getText(), "Note Off 60 (C)");
    EXPECT_TRUE (rig.notices.isEmpty());

    // Another cue of the list already uses the controller: warned, and stored.
    other->getMidiTrigger().setMessage (juce::MidiMessage::controllerEvent (1, 7, 127));
    other->setMidiTriggerActive (true);
    learn (rig, editor, juce::MidiMessage::controllerEvent (1, 7, 127));
    ASSERT_EQ (rig.notices.size(), 1);
    EXPECT_TRUE (rig.notices[0].startsWith ("Duplicate Midi Trigger|"));
    EXPECT_EQ (editor.messageLabel.getText(), "Controller 7 - 127");
    EXPECT_TRUE (group->getMidiTrigger().getMessage().isController());

    // Learning can be called off; the button reads "Learn" again.
    editor.learnButton.triggerClick();
    ASSERT_TRUE (ui::pumpUntil ([&] { return editor.learnButton.getToggleState(); }));
    editor.learnButton.triggerClick();
    ASSERT_TRUE (ui::pumpUntil ([&] { return ! editor.learnButton.getToggleState(); }));
    EXPECT_EQ (editor.learnButton.getButtonText(), "Learn");
    EXPECT_FALSE (rig.midi().getLearnerSender()->isLearning());
}

// The device is the list's, for all its cues; with the trigger on, the learnt
// note from that device fires the group.
TEST (CueMidiTriggerEditor, ChoosesTheListsDeviceAndTheTriggerFiresTheGroup)
{
    CueEditorRig rig;
    auto* group = rig.addGroup();
    auto* sibling = rig.addGroup();
    CueMidiTriggerEditor editor (rig.data.get(), group);
    const int keys = keysDeviceId (rig);

    editor.cmbDevice.setSelectedId (keys, juce::sendNotificationSync);
    EXPECT_EQ (rig.list->getMidiTriggerDeviceId(), keys);
    EXPECT_EQ (CueMidiTriggerEditor (rig.data.get(), sibling).cmbDevice.getText(), "Keys");

    editor.cmbDevice.setSelectedId (-1, juce::sendNotificationSync);
    EXPECT_EQ (rig.list->getMidiTriggerDeviceId(), 0);
    editor.cmbDevice.setSelectedId (keys, juce::sendNotificationSync);

    learn (rig, editor, juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100));
    ui::pumpMessages (100);
    playOnKeys (rig, juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100));
    ui::pumpMessages (200);
    EXPECT_NE (rig.list->getLastFiredCue(), group); // the trigger is still off

    editor.midiTriggerEnable.triggerClick();
    ASSERT_TRUE (ui::pumpUntil ([&] { return group->getMidiTrigger().isActive(); }));
    EXPECT_TRUE (editor.midiTriggerEnable.getToggleState());
    EXPECT_TRUE (rig.list->isRegistered (&group->getMidiTrigger()));
    playOnKeys (rig, juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100));
    EXPECT_TRUE (wasFired (rig, group));

    editor.midiTriggerEnable.triggerClick();
    ASSERT_TRUE (ui::pumpUntil ([&] { return ! group->getMidiTrigger().isActive(); }));
    EXPECT_FALSE (rig.list->isRegistered (&group->getMidiTrigger()));

    // A stored device that is gone shows nothing.
    rig.list->setMidiTriggerDevice (keys + 100);
    EXPECT_EQ (CueMidiTriggerEditor (rig.data.get(), group).cmbDevice.getText(), "");
}

// "Edit" opens only while the trigger is on; the message editor works on a
// copy that goes into the trigger whole, and closes with the trigger editor.
TEST (CueMidiTriggerEditor, EditsACopyOfTheMessageOnlyWhileTheTriggerIsOn)
{
    KS_REQUIRE_DISPLAY();
    CueEditorRig rig;
    auto* group = rig.addGroup();
    group->getMidiTrigger().setMessage (juce::MidiMessage::controllerEvent (1, 7, 127));
    auto editor = std::make_unique<CueMidiTriggerEditor> (rig.data.get(), group);
    editor->setSize (300, 150);
    ui::TestWindow window (*editor);

    editor->editButton.triggerClick();
    ui::pumpMessages (100);
    EXPECT_EQ (editor->getMessageEditor(), nullptr);

    group->setMidiTriggerActive (true);
    editor->updateDisplay();
    editor->editButton.triggerClick();
    ASSERT_TRUE (ui::pumpUntil ([&] { return editor->getMessageEditor() != nullptr; }));
    auto& messages = *editor->getMessageEditor();
    juce::Component::SafePointer<juce::Component> box (messages.getParentComponent());
    ASSERT_TRUE (ui::pumpUntil ([&] { return box != nullptr && box->isShowing(); }));
    EXPECT_NE (messages.getMessage(), &group->getMidiTrigger().getMessage());

    messages.comboCh.setSelectedId (5, juce::sendNotificationSync);
    ASSERT_TRUE (ui::pumpUntil ([&] { return group->getMidiTrigger().getMessage().getChannel() == 5; }));
    messages.msgNumberSlider.setValue (9, juce::sendNotificationSync);
    ASSERT_TRUE (ui::pumpUntil ([&] { return editor->messageLabel.getText() == "Controller 9 - 127"; }));
    EXPECT_EQ (group->getMidiTrigger().getMessage().getControllerNumber(), 9);

    editor.reset();
    EXPECT_TRUE (ui::pumpUntil ([&] { return box == nullptr; }));
}

// A cue deleted while its editors show (the project closed): every control
// does nothing.
TEST (CueTriggerEditors, DoNothingOnceTheirCueIsGone)
{
    CueEditorRig rig;
    auto* group = rig.addGroup();
    CueMidiTriggerEditor midi (rig.data.get(), group);
    CueOSCTriggerEditor osc (rig.data.get(), group);
    rig.list->removeCue (group, true);

    for (auto* button : std::initializer_list<juce::Button*> { &midi.midiTriggerEnable, &midi.learnButton, &midi.editButton, &osc.oscTriggerEnable })
        button->triggerClick();
    midi.cmbDevice.setSelectedId (keysDeviceId (rig), juce::sendNotificationSync);
    osc.portEditor.setText ("9000", false);
    osc.textEditorReturnKeyPressed (osc.portEditor);
    osc.addressEditor.setText ("go", false);
    osc.textEditorFocusLost (osc.addressEditor);
    midi.midiLearned (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), CueMidiTriggerEditor::learnTag);
    ui::pumpMessages (100);

    EXPECT_FALSE (midi.learnButton.getToggleState());
    EXPECT_EQ (rig.list->getMidiTriggerDeviceId(), 0);
    EXPECT_EQ (rig.list->getOscPort(), CueList::defaultOscPort);
    EXPECT_FALSE (rig.list->isOscActive());
}

TEST (CueOSCTriggerEditor, ShowsTheListsPortAndTheTriggersAddress)
{
    CueEditorRig rig;
    auto* group = rig.addGroup();
    CueOSCTriggerEditor editor (rig.data.get(), group);
    editor.setSize (300, 150);

    expectLayout ({
        { editor.oscTriggerEnable, { 3, 4, 296, 24 } }, { editor.lblAddress, { 5, 29, 284, 24 } },
        { editor.addressEditor, { 8, 54, 284, 24 } },   { editor.lblPort, { 5, 88, 160, 24 } },
        { editor.portEditor, { 8, 113, 284, 24 } },
    });

    EXPECT_EQ (editor.oscTriggerEnable.getButtonText(), "Trigger By OSC");
    EXPECT_FALSE (editor.oscTriggerEnable.getToggleState());
    EXPECT_EQ (editor.addressEditor.getText(), "/");
    EXPECT_EQ (editor.portEditor.getText(), "50000");
    EXPECT_TRUE (ui::labelTextFits (editor.lblPort));
}

// A typed port is read from its leading digits; with the trigger on and its
// address set, OSC on that port fires the group; an emptied field left with
// the pointer stops the list listening.
TEST (CueOSCTriggerEditor, ListensOnTheTypedPortAndTheAddressFiresTheGroup)
{
    KS_REQUIRE_DISPLAY();
    if (! juce::File ("/usr/bin/oscsend").existsAsFile())
        KS_MISSING_DEPENDENCY() << "liblo-tools' oscsend is not installed";

    CueEditorRig rig;
    auto* group = rig.addGroup();
    CueOSCTriggerEditor editor (rig.data.get(), group);
    editor.setSize (300, 150);
    ui::TestWindow window (editor);

    // 8000 unless another program on this machine holds it.
    const int port = HeldPort (8000).port != 0 ? 8000 : freePort();
    editor.portEditor.setText (juce::String (port) + "x", false);
    editor.textEditorReturnKeyPressed (editor.portEditor);
    ASSERT_TRUE (rig.list->isOscListening()) << rig.list->getOscStatus();
    EXPECT_EQ (rig.list->getOscPort(), port);
    EXPECT_EQ (editor.portEditor.getText(), juce::String (port));

    editor.oscTriggerEnable.triggerClick();
    ASSERT_TRUE (ui::pumpUntil ([&] { return group->getOscTrigger().isActive(); }));
    editor.addressEditor.setText ("go", false);
    editor.textEditorReturnKeyPressed (editor.addressEditor);
    EXPECT_EQ (group->getOscTrigger().getAddressText(), "/go");
    EXPECT_EQ (editor.addressEditor.getText(), "go"); // the field keeps what was typed

    oscsend (port, "/go");
    EXPECT_TRUE (wasFired (rig, group));

    // Emptied, then left by clicking the address field.
    const auto portField = ui::screenCentreOf (editor.portEditor);
    ui::clickAt (portField.x, portField.y);
    ASSERT_TRUE (ui::pumpUntil ([&] { return editor.portEditor.hasKeyboardFocus (true); }));
    editor.portEditor.selectAll();
    ui::typeKeys (editor, { "BackSpace" });
    ASSERT_TRUE (ui::pumpUntil ([&] { return editor.portEditor.isEmpty(); }));
    EXPECT_TRUE (rig.list->isOscListening());
    const auto addressField = ui::screenCentreOf (editor.addressEditor);
    ui::clickAt (addressField.x, addressField.y);
    EXPECT_TRUE (ui::pumpUntil ([&] { return ! rig.list->isOscListening(); }));
    EXPECT_FALSE (rig.list->isOscActive());
}

// Text that names no port is refused with a message and the list keeps its
// port; a port held elsewhere is told by the list in a notice with its own
// account of it, and the page says the list does not listen, until it does.
TEST (CueOSCTriggerEditor, RefusesTextThatNamesNoPortAndTellsWhyAPortIsNotHeard)
{
    CueEditorRig rig;
    auto* group = rig.addGroup();
    CueOSCTriggerEditor editor (rig.data.get(), group);

    for (auto* typed : { "70000", "abc", "0", "-5", "99999999999999" })
    {
        rig.notices.clear();
        editor.portEditor.setText (typed, false);
        editor.textEditorReturnKeyPressed (editor.portEditor);
        EXPECT_EQ (rig.list->getOscPort(), CueList::defaultOscPort) << typed;
        EXPECT_FALSE (rig.list->isOscActive()) << typed;
        EXPECT_EQ (editor.portEditor.getText(), "50000") << typed;
        ASSERT_EQ (rig.notices.size(), 1) << typed;
        EXPECT_TRUE (rig.notices[0].contains (typed) && rig.notices[0].contains ("1 to 65535")) << rig.notices[0];
    }

    HeldPort held;
    ASSERT_NE (held.port, 0);
    rig.notices.clear();
    editor.portEditor.setText (juce::String (held.port), false);
    editor.textEditorReturnKeyPressed (editor.portEditor);
    EXPECT_FALSE (rig.list->isOscListening());
    EXPECT_EQ (rig.list->getOscPort(), held.port);
    ASSERT_EQ (rig.notices.size(), 1);
    EXPECT_FALSE (rig.list->getOscStatus().isEmpty());
    EXPECT_TRUE (rig.notices[0].startsWith (juce::String (CueList::oscFaultTitle) + "|") && rig.notices[0].contains (rig.list->getOscStatus()))
        << rig.notices[0];
    EXPECT_EQ (editor.portStatus.getText(), "not listening");
    EXPECT_EQ (editor.portStatus.getTooltip(), rig.list->getOscStatus());

    // Another list holding the port: the same.
    auto* other = rig.manager().addCueList();
    const int port = freePort();
    ASSERT_TRUE (other->connectOscInput (port, true));
    rig.notices.clear();
    editor.portEditor.setText (juce::String (port), false);
    editor.textEditorReturnKeyPressed (editor.portEditor);
    EXPECT_FALSE (rig.list->isOscListening());
    ASSERT_EQ (rig.notices.size(), 1);
    EXPECT_TRUE (rig.notices[0].contains (other->getDisplayName())) << rig.notices[0];

    // Let go by the other list, the port is taken, the notice goes and the
    // page follows.
    other->connectOscInput (port, false);
    EXPECT_TRUE (ui::pumpUntil ([&] { return rig.list->isOscListening(); }, 4 * CueList::oscRetryMs));
    EXPECT_TRUE (rig.notices.isEmpty()) << rig.notices.joinIntoString ("\n");
    EXPECT_TRUE (ui::pumpUntil ([&] { return editor.portStatus.getText() == "listening"; }));
}

// The editors go with the frame at every selection, before a field's focus
// loss arrives: what was typed is committed as leaving the field would.
TEST (CueOSCTriggerEditor, CommitsTypingWhenItGoes)
{
    CueEditorRig rig;
    auto* group = rig.addGroup();
    const int port = freePort();

    {
        CueOSCTriggerEditor editor (rig.data.get(), group);
        editor.portEditor.setText (juce::String (port), false);
        editor.addressEditor.setText ("next", false);
    }

    EXPECT_TRUE (rig.list->isOscListening());
    EXPECT_EQ (rig.list->getOscPort(), port);
    EXPECT_EQ (group->getOscTrigger().getAddressText(), "/next");

    // Untouched fields commit nothing.
    rig.list->connectOscInput (port, false);
    { CueOSCTriggerEditor untouched (rig.data.get(), group); }
    EXPECT_FALSE (rig.list->isOscActive());
}
