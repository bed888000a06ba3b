#include "../ControllerEditorRig.h"
#include "control/MidiDeskRig.h"
#include "control/OscTools.h"
#include "control/midi/MidiControl.h"
#include "control/midi/MidiController.h"
#include "control/osc/OSCcontrol.h"
#include "control/osc/OSCcontroller.h"
#include "support/TemporarySettings.h"
#include "ui/controllers/map/ControlTransformationEditor.h"
#include "ui/controllers/inputs/MidiControllerInputEditor.h"
#include "ui/controllers/inputs/OSCcontrollerInputEditor.h"

#include <gtest/gtest.h>

namespace
{
using M = juce::MidiMessage;

// Stands in for the control editor: every change message of the control
// makes the transformation editor read the control again.
struct TransformFollower : juce::ChangeListener
{
    explicit TransformFollower (KsControl& c) : control (c)
    {
        editor.setControl (&control);
        control.addChangeListener (this);
    }

    ~TransformFollower() override { control.removeChangeListener (this); }

    void changeListenerCallback (juce::ChangeBroadcaster*) override
    {
        ++changes;
        editor.setControl (&control);
    }

    KsControl& control;
    ControlTransformationEditor editor;
    int changes = 0;
};

void setFlags (ControllerTransformOptions& t, bool on)
{
    t.setReverse (on);
    t.setToggle (on);
    t.setRelative (on);
    t.setExpCurve (on);
}
} // namespace

TEST (MidiControllerInputEditor, LaysOutItsWidgetsAndIsDisabledWithoutAControl)
{
    ControllerRig rig;
    MidiControllerInputEditor editor;

    EXPECT_EQ (editor.getBounds(), juce::Rectangle<int> (0, 0, 600, 210));
    EXPECT_EQ (editor.learnButton.getBounds(), juce::Rectangle<int> (8, 26, 104, 24));
    EXPECT_EQ (editor.midiMessageEditor.getBounds(), juce::Rectangle<int> (5, 51, 300, 150));
    EXPECT_EQ (editor.learnButton.getButtonText(), "Learn MIDI");

    juce::StringArray items;

    for (int i = 0; i < editor.relativeCombo.getNumItems(); ++i)
        items.add (editor.relativeCombo.getItemText (i));

    EXPECT_EQ (items, juce::StringArray ({ "None", "Mode 1 (1/127)", "Mode 2 (65/63)", "Mode 3 (1/65)" }));

    EXPECT_FALSE (editor.isEnabled());
    EXPECT_EQ (editor.midiMessageEditor.getMessage(), nullptr);
    EXPECT_FALSE (editor.midiMessageEditor.msgValueSlider.isVisible());

    // A control makes it live; the control gone, it reaches nothing.
    auto* controller = new MidiController (*rig.data);
    rig.manager().addController (controller);
    auto* control = controller->createControl (KsControl::knob);
    editor.setControl (control);
    EXPECT_TRUE (editor.isEnabled());
    EXPECT_NE (editor.midiMessageEditor.getMessage(), nullptr);
    EXPECT_FALSE (editor.midiMessageEditor.msgValueSlider.isVisible());

    controller->deleteControl (control);
    editor.refresh();
    EXPECT_FALSE (editor.isEnabled());
    EXPECT_EQ (editor.midiMessageEditor.getMessage(), nullptr);
    editor.relativeCombo.setSelectedItemIndex (2, juce::sendNotificationSync);
    editor.learnButton.triggerClick();
    ui::pumpMessages (20);
}

// An encoder mode starts the control from a plain transform, and the switches
// the transformation editor shows go off and disabled as soon as the mode is
// chosen; "None" keeps the switches as they are.
TEST (MidiControllerInputEditor, RelativeModesClearTheSwitchesAndTellTheControlsEditors)
{
    ControllerEditorRig rig;
    auto* controller = new MidiController (*rig.data);
    rig.manager().addController (controller);
    auto* control = controller->createControl (KsControl::knob);
    MidiControllerInputEditor editor;
    editor.setControl (control);
    TransformFollower follower (*control);

    struct Case
    {
        const char* item;
        int mode;
        bool flagsKept;
    };

    const Case cases[] = {
        { "Mode 2 (65/63)", 2, false },
        { "None", 0, true },
        { "Mode 1 (1/127)", 1, false },
        { "Mode 3 (1/65)", 3, false },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.item);
        auto& t = control->getTransform();
        t.setRelativeInputMode (0);
        setFlags (t, true);
        follower.editor.setControl (control);
        ASSERT_TRUE (follower.editor.reverseButton.isEnabled());
        rig.markSaved();
        const auto changesBefore = follower.changes;

        const auto index = juce::StringArray ({ "None", "Mode 1 (1/127)", "Mode 2 (65/63)", "Mode 3 (1/65)" }).indexOf (c.item);
        editor.relativeCombo.setSelectedItemIndex (index, juce::sendNotificationSync);

        EXPECT_EQ (t.getRelativeInputMode(), c.mode);
        EXPECT_EQ (t.getReverse(), c.flagsKept);
        EXPECT_EQ (t.getToggle(), c.flagsKept);
        EXPECT_EQ (t.getRelative(), c.flagsKept);
        EXPECT_EQ (t.getExpCurve(), c.flagsKept);
        EXPECT_TRUE (rig.projectChanged());
        ASSERT_TRUE (ui::pumpUntil ([&] { return follower.changes > changesBefore; }));

        for (auto* b : { &follower.editor.reverseButton, &follower.editor.relativeButton, &follower.editor.curveButton })
        {
            EXPECT_EQ (b->isEnabled(), c.flagsKept) << b->getButtonText();
            EXPECT_EQ (b->getToggleState(), c.flagsKept) << b->getButtonText();
        }
    }

    // A stored mode the combo does not offer selects nothing.
    control->getTransform().setRelativeInputMode (7);
    editor.refresh();
    EXPECT_EQ (editor.relativeCombo.getSelectedItemIndex(), -1);
    EXPECT_EQ (editor.relativeCombo.getText(), "");
}

// A learn through a real input shows the learned message and releases the
// button; the channel then set in the editor is the one the control reacts to.
TEST (MidiControllerInputEditor, ShowsALearnedMessageAndMatchesTheChannelSetInIt)
{
    MidiDeskRig rig;
    auto* controller = new MidiController (*rig.data);
    rig.manager().addController (controller);
    controller->setInputDevice (rig.inputId (0));
    auto* control = dynamic_cast<MidiControl*> (controller->createControl (KsControl::knob));
    FeedbackRecorder moves;
    control->addListener (&moves);

    MidiControllerInputEditor editor;
    editor.setControl (control);
    editor.learnButton.triggerClick();
    ASSERT_TRUE (ui::pumpUntil ([&] { return control->isLearning() && editor.learnButton.getToggleState(); }));

    rig.inject ("Desk", M::controllerEvent (3, 7, 100));
    ASSERT_TRUE (ui::pumpUntil ([&] { return ! editor.learnButton.getToggleState(); }));
    auto& shown = editor.midiMessageEditor;
    EXPECT_TRUE (shown.msgTypeController.getToggleState());
    EXPECT_EQ ((int) shown.msgNumberSlider.getValue(), 7);
    EXPECT_EQ (shown.comboCh.getSelectedId(), 3);
    EXPECT_FALSE (control->isLearning());

    shown.comboCh.setSelectedId (5, juce::sendNotificationSync);
    ASSERT_TRUE (ui::pumpUntil ([&] { return control->getMidiData().getChannel() == 5; }));
    EXPECT_TRUE (control->getMidiData().isControllerOfType (7));

    // Channel 3 first: the input keeps the order, so once channel 5 has
    // moved the control, channel 3 has had its chance.
    moves.inputs.clear();
    rig.inject ("Desk", M::controllerEvent (3, 7, 127));
    rig.inject ("Desk", M::controllerEvent (5, 7, 0));
    ASSERT_TRUE (ui::pumpUntil ([&] { return ! moves.inputs.empty(); }));
    ui::pumpMessages (60);
    ASSERT_EQ (moves.inputs.size(), 1u);
    EXPECT_FLOAT_EQ (moves.inputs[0], 0.0f);

    control->removeListener (&moves);
}

// Typed into a real window: the control takes the cleaned address at each
// key while the field keeps the keys; a refresh shows what the control kept.
TEST (OSCcontrollerInputEditor, TypedAddressIsStoredCleanedWhileTheFieldKeepsTheKeys)
{
    KS_REQUIRE_DISPLAY();
    ControllerEditorRig rig;
    auto* controller = new OSCcontroller (rig.data.get());
    rig.manager().addController (controller);
    auto* control = dynamic_cast<OSCcontrol*> (controller->createControl (KsControl::fader));
    OSCcontrollerInputEditor editor;

    EXPECT_FALSE (editor.isEnabled());
    editor.setControl (control);
    EXPECT_TRUE (editor.isEnabled());

    ui::TestWindow window (editor);
    EXPECT_EQ (editor.editAddress.getBounds(), juce::Rectangle<int> (10, 43, 580, 24));
    editor.editAddress.setText ({}, juce::dontSendNotification);
    const auto field = ui::screenCentreOf (editor.editAddress);
    ui::clickAt (field.x, field.y);
    ASSERT_TRUE (ui::pumpUntil ([&] { return editor.editAddress.hasKeyboardFocus (true); }));
    rig.markSaved();
    ui::typeKeys (window.window, { "F", "a", "d", "e", "r", "1" });

    ASSERT_TRUE (ui::pumpUntil ([&] { return control->getAddress() == "/Fader1"; }, 10000))
        << control->getAddress() << " " << editor.editAddress.getText();
    EXPECT_EQ (editor.editAddress.getText(), "Fader1");
    EXPECT_TRUE (rig.projectChanged());
    editor.refresh();
    EXPECT_EQ (editor.editAddress.getText(), "/Fader1");
}

// A learn over loopback takes the first address without wildcards, and
// renames the control after it only while "Learn Name" is on; the choice is
// the program's and is read at each learn.
TEST (OSCcontrollerInputEditor, LearnsTheAddressAndRenamesOnlyWhileLearnNameIsOn)
{
    if (! osctools::haveLiblo())
        KS_MISSING_DEPENDENCY() << "needs oscsend (liblo-tools)";

    ControllerEditorRig rig;
    TemporarySettings settings;
    auto* controller = new OSCcontroller (rig.data.get());
    rig.manager().addController (controller);
    const auto port = osctools::connectToSomeFreePort (*controller);
    ASSERT_NE (port, 0);

    struct Case
    {
        bool learnName;
        const char* nameAfter;
    };

    for (auto c : { Case { true, "Fader1" }, Case { false, "Fader" } })
    {
        SCOPED_TRACE (c.learnName);
        auto* control = dynamic_cast<OSCcontrol*> (controller->createControl (KsControl::fader));
        OSCcontrollerInputEditor editor;
        editor.setControl (control);

        if (editor.renameButton.getToggleState() != c.learnName)
            editor.renameButton.triggerClick();

        ASSERT_TRUE (ui::pumpUntil ([&] { return settings.get().getBoolValue ("renameOSCLearn", true) == c.learnName; }));

        editor.learnButton.triggerClick();
        ASSERT_TRUE (ui::pumpUntil ([&] { return control->isLearning(); }));

        // The wildcard address comes first and must not end the learn.
        osctools::oscsend (port, { "/Mixer/*", "f", "0.5" });
        osctools::oscsend (port, { "/Mixer/Fader1", "f", "0.5" });
        ASSERT_TRUE (ui::pumpUntil ([&] { return ! editor.learnButton.getToggleState(); }, 10000));
        EXPECT_EQ (control->getAddress(), "/Mixer/Fader1");
        EXPECT_EQ (editor.editAddress.getText(), "/Mixer/Fader1");
        EXPECT_EQ (control->getName(), c.nameAfter);
        EXPECT_EQ (editor.renameButton.getToggleState(), c.learnName);
    }
}
