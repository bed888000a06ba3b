#include "ControllerEditorRig.h"
#include "control/midi/MidiController.h"
#include "control/osc/OSCcontroller.h"
#include "ui/controllers/ControlEditor.h"
#include "ui/controllers/inputs/MidiControllerInputEditor.h"
#include "ui/controllers/inputs/OSCcontrollerInputEditor.h"

#include <gtest/gtest.h>

namespace
{
// Stands in for the controller editor: it edits one controller and notes
// what the list would have shown at each repaint.
struct Owner : ControlEditor::Owner
{
    KsController* getEditedController() override { return controller; }

    void repaintControlList() override
    {
        if (auto* c = shown)
            listNames.add (c->getName());
    }

    KsController* controller = nullptr;
    KsControl* shown = nullptr;
    juce::StringArray listNames;
};

// The removal question, answered by the test.
struct ConfirmSeam
{
    ConfirmSeam()
    {
        previous = ProjectDialogs::confirm;
        ProjectDialogs::confirm = [this] (const juce::String& title, const juce::String& message) {
            asked.add (title + " | " + message);
            return answer;
        };
    }

    ~ConfirmSeam() { ProjectDialogs::confirm = previous; }

    std::function<bool (const juce::String&, const juce::String&)> previous;
    juce::StringArray asked;
    bool answer = false;
};
} // namespace

// Empty, the pane is disabled and lays its transformation editor at 58; an
// input editor handed over takes that place and the transformation editor
// follows below it, for either kind of controller.
TEST (ControlEditor, LaysOutTheInputEditorAboveTheTransformationEditor)
{
    ControllerEditorRig rig;
    Owner owner;
    ControlEditor editor (owner);

    EXPECT_EQ (editor.getBounds(), juce::Rectangle<int> (0, 0, 600, 400));
    EXPECT_FALSE (editor.isEnabled());
    EXPECT_TRUE (editor.editName.isEmpty());
    EXPECT_EQ (editor.headLabel.getBounds(), juce::Rectangle<int> (0, -1, 150, 24));
    EXPECT_EQ (editor.lblName.getBounds(), juce::Rectangle<int> (2, 25, 104, 28));
    EXPECT_EQ (editor.editName.getBounds(), juce::Rectangle<int> (103, 25, 150, 28));
    EXPECT_EQ (editor.deleteControlButton.getBounds(), juce::Rectangle<int> (260, 25, 28, 28));
    EXPECT_EQ (editor.deleteControlButton.getTooltip(), "Delete Control");
    EXPECT_NE (editor.deleteControlButton.getCurrentIcon(), nullptr);
    EXPECT_EQ (editor.transformationEditor.getY(), 58);

    MidiControllerInputEditor midiInput;
    OSCcontrollerInputEditor oscInput;
    const struct
    {
        ControllerInputEditor& input;
        int transformationY;
    } cases[] = { { midiInput, 268 }, { oscInput, 58 + oscInput.getHeight() } };

    for (auto& c : cases)
    {
        editor.addAndMakeVisible (c.input);
        editor.setInputEditor (&c.input);
        EXPECT_EQ (c.input.getBounds(), juce::Rectangle<int> (0, 58, 600, c.input.getHeight()));
        EXPECT_EQ (editor.transformationEditor.getY(), c.transformationY);
        editor.removeChildComponent (&c.input);
        editor.setInputEditor (nullptr);
    }

    EXPECT_EQ (editor.transformationEditor.getY(), 58);
}

// A control of either kind makes the pane live and points the input editor
// and the transformation editor at it: only a MIDI control shows its input
// limits without decimals. The pane gone, the input editor reaches nothing.
TEST (ControlEditor, PointsItsEditorsAtTheControlOfEitherKind)
{
    ControllerEditorRig rig;
    auto* midi = new MidiController (*rig.data);
    auto* osc = new OSCcontroller (rig.data.get());
    rig.manager().addController (midi);
    rig.manager().addController (osc);
    auto* midiKnob = midi->createControl (KsControl::knob);
    auto* oscFader = osc->createControl (KsControl::fader);
    midiKnob->setName ("Knob");
    oscFader->setName ("Fader");

    MidiControllerInputEditor input;
    Owner owner;

    {
        ControlEditor editor (owner);
        editor.addAndMakeVisible (input);
        editor.setInputEditor (&input);

        const struct
        {
            KsControl* control;
            const char* name;
            const char* lowLabel;
        } cases[] = { { midiKnob, "Knob", "0" }, { oscFader, "Fader", "0.00" }, { midiKnob, "Knob", "0" } };

        for (auto& c : cases)
        {
            editor.setControl (c.control);
            EXPECT_TRUE (editor.isEnabled()) << c.name;
            EXPECT_EQ (editor.editName.getText(), c.name);
            EXPECT_EQ (input.getControl(), c.control) << c.name;
            EXPECT_EQ (editor.transformationEditor.getTransform(), &c.control->getTransform()) << c.name;
            EXPECT_EQ (editor.transformationEditor.labelInputLo.getText(), c.lowLabel) << c.name;
            EXPECT_DOUBLE_EQ (editor.transformationEditor.inputLimitSlider.getMaximum(), 127.0) << c.name;
            EXPECT_DOUBLE_EQ (editor.transformationEditor.inputLimitSlider.getInterval(), 1.0) << c.name;
        }

        editor.setControl (nullptr);
        EXPECT_FALSE (editor.isEnabled());
        EXPECT_TRUE (editor.editName.isEmpty());
        EXPECT_EQ (input.getControl(), nullptr);

        editor.setControl (midiKnob);
        editor.removeChildComponent (&input);
    }

    EXPECT_EQ (input.getControl(), nullptr);
}

// A change message of the control (a learn, a load) makes the pane read its
// name and transformation again; a control deleted by another path leaves an
// empty, disabled pane whose handlers reach nothing.
TEST (ControlEditor, FollowsTheControlAndSurvivesItsDeletion)
{
    ControllerEditorRig rig;
    ConfirmSeam confirm;
    Owner owner;
    owner.controller = rig.controller;
    ControlEditor editor (owner);
    editor.setControl (rig.knob);

    rig.knob->getTransform().setMaxInpValue (64.0f / 127.0f);
    rig.knob->setName ("Learned");
    ui::pumpMessages (20);
    EXPECT_EQ (editor.editName.getText(), "Learned");
    EXPECT_DOUBLE_EQ (editor.transformationEditor.inputLimitSlider.getMaxValue(), 64.0);

    rig.controller->deleteControl (rig.knob);
    editor.updateName();
    EXPECT_FALSE (editor.isEnabled());
    EXPECT_TRUE (editor.editName.isEmpty());

    editor.editName.setText ("Ghost", true);
    editor.deleteControlButton.triggerClick();
    ui::pumpMessages (20);
    EXPECT_TRUE (confirm.asked.isEmpty());
    EXPECT_EQ (rig.controller->getNumControls(), 2);
}

// The trash asks first: Cancel keeps the control, OK removes it and empties
// the pane. Without a controller being edited, nothing is asked.
TEST (ControlEditor, TheTrashRemovesTheControlOnlyAfterOk)
{
    ControllerEditorRig rig;
    ConfirmSeam confirm;
    Owner owner;
    ControlEditor editor (owner);
    editor.setControl (rig.otherKnob);

    editor.deleteControlButton.triggerClick();
    ui::pumpMessages (20);
    EXPECT_TRUE (confirm.asked.isEmpty());

    owner.controller = rig.controller;
    rig.markSaved();

    for (bool ok : { false, true })
    {
        confirm.answer = ok;
        editor.deleteControlButton.triggerClick();
        ui::pumpMessages (20);
        EXPECT_EQ (confirm.asked.size(), ok ? 2 : 1);
        EXPECT_EQ (confirm.asked[confirm.asked.size() - 1], "Remove Control | Do you want to remove the control Knob 2?");
        EXPECT_EQ (rig.controller->getNumControls(), ok ? 2 : 3) << ok;
        EXPECT_EQ (editor.getControl(), ok ? nullptr : rig.otherKnob) << ok;
        EXPECT_EQ (editor.isEnabled(), ! ok) << ok;
        EXPECT_EQ (rig.projectChanged(), ok) << ok;
    }

    EXPECT_EQ (rig.controller->getControl (0), rig.knob);
    EXPECT_EQ (rig.controller->getControl (1), rig.button);
}

// Typed into a real window, the name reaches the control key by key, and the
// list is repainted with each step; the project has something to save.
TEST (ControlEditor, TypingRenamesTheControlLetterByLetter)
{
    KS_REQUIRE_DISPLAY();
    ControllerEditorRig rig;
    Owner owner;
    owner.controller = rig.controller;
    owner.shown = rig.knob;
    ControlEditor editor (owner);
    editor.setControl (rig.knob);
    ui::TestWindow window (editor);

    const auto field = ui::screenCentreOf (editor.editName);
    ui::clickAt (field.x, field.y);
    ASSERT_TRUE (ui::pumpUntil ([&] { return editor.editName.hasKeyboardFocus (true); }));
    editor.editName.setText ({}, false);
    rig.markSaved();

    for (auto typed : { "V", "Vo", "Vox" })
    {
        ui::typeKeys (window.window, { juce::String (typed).getLastCharacters (1) });
        ASSERT_TRUE (ui::pumpUntil ([&] { return rig.knob->getName() == typed; }, 10000)) << rig.knob->getName();
    }

    EXPECT_EQ (owner.listNames, juce::StringArray ({ "V", "Vo", "Vox" })) << owner.listNames.joinIntoString (",");
    EXPECT_EQ (editor.editName.getText(), "Vox");
    EXPECT_TRUE (rig.projectChanged());
}
