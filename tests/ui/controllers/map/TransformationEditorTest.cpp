#include "../ControllerEditorRig.h"
#include "ui/controllers/map/ControlTransformationEditor.h"

namespace
{
juce::StringArray shownSwitches (ControlTransformationEditor& editor)
{
    juce::StringArray shown;

    for (auto* b : { &editor.reverseButton, &editor.toggleButton, &editor.relativeButton, &editor.curveButton })
        shown.add (b->isVisible() ? b->getButtonText() : "-");

    return shown;
}
} // namespace

// The switches a control's style offers, each in its own slot of the bar: a
// hidden one leaves its slot empty rather than moving the others.
TEST (ControlTransformationEditor, SwitchesFollowTheControlsStyleInFixedSlots)
{
    ControllerEditorRig rig;
    auto* fader = rig.controller->addNewControl (KsControl::fader);

    const struct
    {
        KsControl* control;
        const char* shown;
    } cases[] = {
        { rig.knob, "Reverse - Relative Logarithmic Curve" },
        { fader, "Reverse - Relative Logarithmic Curve" },
        { rig.button, "Reverse Toggle - -" },
    };

    for (const auto& c : cases)
    {
        ControlTransformationEditor editor;
        editor.setControl (c.control);
        EXPECT_EQ (editor.getBounds(), juce::Rectangle<int> (0, 0, 600, 200));
        EXPECT_EQ (editor.buttonBar.getBounds(), juce::Rectangle<int> (2, 24, 478, 32));
        EXPECT_EQ (shownSwitches (editor).joinIntoString (" "), c.shown) << c.control->getName();

        // Slot i starts at i × (width + gap) whether its neighbours show or not.
        const int slot = (478 - 3 * 3) / 4;
        EXPECT_NEAR (editor.reverseButton.getX(), 0, 2);
        EXPECT_NEAR (editor.relativeButton.getX(), 2 * (slot + 3), 2);
        EXPECT_NEAR (editor.curveButton.getX(), 3 * (slot + 3), 2);
    }
}

// An encoder sends steps, not positions: none of the four switches means
// anything for it.
TEST (ControlTransformationEditor, ARelativeInputDisablesEverySwitch)
{
    ControllerEditorRig rig;
    ControlTransformationEditor editor;

    for (int mode : { 2, 0, 1, 3, 0 })
    {
        rig.knob->getTransform().setRelativeInputMode (mode);
        editor.setControl (rig.knob);

        for (auto* b : { &editor.reverseButton, &editor.toggleButton, &editor.relativeButton, &editor.curveButton })
            EXPECT_EQ (b->isEnabled(), mode == 0) << "mode " << mode << ", " << b->getButtonText();
    }
}

// MIDI controls move in 128 steps: the input limits are set in steps and
// stored normalised; decimals show only for other controls.
TEST (ControlTransformationEditor, MidiModeSetsInputLimitsInSteps)
{
    ControllerEditorRig rig;

    for (bool midi : { true, false })
    {
        ControlTransformationEditor editor;
        editor.setMidiMode (midi);
        editor.setControl (rig.knob);
        editor.inputLimitSlider.setMaxValue (64.0, juce::sendNotificationSync);

        EXPECT_FLOAT_EQ (rig.knob->getTransform().getMaxInpValue(), 64.0f / 127.0f) << midi;
        EXPECT_EQ (editor.labelInputHi.getText(), midi ? "64" : "64.00");
        EXPECT_EQ (editor.labelInputLo.getText(), midi ? "0" : "0.00");
        rig.knob->getTransform().setMaxInpValue (1.0f);
    }
}

// Typed limits go through the slider, which keeps them in range and in
// order; what is not a number reads as 0.
TEST (ControlTransformationEditor, TypedLimitsAreStoredAsNumbers)
{
    ControllerEditorRig rig;

    const struct
    {
        const char* text;
        float stored;
        const char* shown;
    } cases[] = {
        { "0.25", 0.25f, "0.25" },
        { "abc", 0.0f, "0.00" },
        { "0.9", 0.6f, "0.60" }, // above the maximum: held at it
        { "-3", 0.0f, "0.00" },
    };

    for (const auto& c : cases)
    {
        ControlTransformationEditor editor;
        auto& transform = rig.knob->getTransform();
        transform.setMinOpValue (0.1f);
        transform.setMaxOpValue (0.6f);
        editor.setControl (rig.knob);

        editor.labelOutputLo.setText (c.text, juce::sendNotificationSync);
        EXPECT_FLOAT_EQ (transform.getMinOpValue(), c.stored) << c.text;
        EXPECT_FLOAT_EQ (transform.getMaxOpValue(), 0.6f) << c.text;
        EXPECT_EQ (editor.labelOutputLo.getText(), c.shown) << c.text;
    }
}

// Without a transform everything still moves on screen, and nothing is kept
// anywhere: not in the transform shown before.
TEST (ControlTransformationEditor, WithoutATransformNothingIsStored)
{
    ControllerEditorRig rig;
    ControlTransformationEditor editor;
    auto& transform = rig.knob->getTransform();
    transform.setReverse (true);
    transform.setMinOpValue (0.2f);
    editor.setControl (rig.knob);
    EXPECT_TRUE (editor.reverseButton.getToggleState());

    int edits = 0;
    editor.onEdit = [&edits] { ++edits; };
    editor.setTransform (nullptr);

    EXPECT_EQ (editor.outputLimitSlider.getMinValue(), 0.0);
    EXPECT_EQ (editor.outputLimitSlider.getMaxValue(), 1.0);
    EXPECT_EQ (editor.inputLimitSlider.getMaxValue(), 1.0);

    for (auto* b : { &editor.reverseButton, &editor.toggleButton, &editor.relativeButton, &editor.curveButton })
    {
        EXPECT_FALSE (b->getToggleState()) << b->getButtonText();
        b->triggerClick();
    }

    editor.labelOutputLo.setText ("0.7", juce::sendNotificationSync);
    ui::pumpMessages (20);

    EXPECT_TRUE (transform.getReverse());
    EXPECT_FALSE (transform.getToggle() || transform.getRelative() || transform.getExpCurve());
    EXPECT_FLOAT_EQ (transform.getMinOpValue(), 0.2f);
    EXPECT_EQ (edits, 0);
}

// An assignment's switches fall back to its control's: a switch the control
// has on drives the assignment too, so it shows on, and stays on after a
// click that clears only the assignment's own flag.
TEST (ControlTransformationEditor, AnAssignmentShowsTheControlsSwitches)
{
    ControllerEditorRig rig;
    auto* assignment = rig.activeMap().addAssignment (rig.knob, rig.gainId(), 0);
    ASSERT_NE (assignment, nullptr);
    rig.knob->getTransform().setReverse (true);

    ControlTransformationEditor editor;
    editor.setTransform (assignment->getTransform());
    EXPECT_TRUE (editor.reverseButton.getToggleState());
    EXPECT_FALSE (editor.curveButton.getToggleState());

    editor.reverseButton.triggerClick();
    ui::pumpMessages (20);
    EXPECT_TRUE (editor.reverseButton.getToggleState());
    EXPECT_TRUE (rig.knob->getTransform().getReverse());

    editor.curveButton.triggerClick();
    ui::pumpMessages (20);
    EXPECT_TRUE (assignment->getTransform()->getExpCurve());
    EXPECT_FALSE (rig.knob->getTransform().getExpCurve());
}

// A learn that reassigns the control deletes the assignment under an open
// editor: from then on it writes nothing (the memory is gone).
TEST (ControlTransformationEditor, AnEditorOfADeletedAssignmentWritesNothing)
{
    ControllerEditorRig rig;
    auto* assignment = rig.activeMap().addAssignment (rig.knob, rig.gainId(), 0);
    ASSERT_NE (assignment, nullptr);

    ControlTransformationEditor editor;
    int edits = 0;
    editor.onEdit = [&edits] { ++edits; };
    editor.setTransform (assignment->getTransform());
    editor.outputLimitSlider.setMaxValue (0.5, juce::sendNotificationSync);
    EXPECT_EQ (edits, 1);

    rig.activeMap().removeAssignmentsOfControl (rig.knob);
    EXPECT_EQ (editor.getTransform(), nullptr);

    editor.outputLimitSlider.setMaxValue (0.3, juce::sendNotificationSync);
    editor.labelInputHi.setText ("0.4", juce::sendNotificationSync);
    editor.reverseButton.triggerClick();
    ui::pumpMessages (20);
    EXPECT_EQ (edits, 1);
}
