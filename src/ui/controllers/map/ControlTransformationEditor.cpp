/*
 * Shows the limits and switches of one transform and writes the user's edits back to it.
 * setControl picks the control's own transform and the switches for its style, then hands over to
 * setTransform, which loads the widgets without notifications so that loading never counts as an
 * edit. Typed label text goes through the sliders, and slider and switch callbacks write the
 * transform and call onEdit. setMidiMode belongs before setControl or setTransform, because it
 * changes the input slider's range without rescaling thumbs that are already set.
 */
#include "ui/controllers/map/ControlTransformationEditor.h"

#include "control/KsControl.h"
#include "control/maps/ControllerTransformOptions.h"
#include "ui/controllers/EditorLabels.h"

namespace
{
void styleValueLabel (juce::Label& label)
{
    styleEditorLabel (label, 15.0f, juce::Justification::centredLeft);
    // A single or a double click opens the editor, and losing the focus keeps the typed text
    // instead of discarding it.
    label.setEditable (true, true, false);
}

float clamped (double value)
{
    return juce::jlimit (0.0f, 1.0f, (float) value);
}
} // namespace

ControlTransformationEditor::ControlTransformationEditor()
{
    styleEditorLabel (headLabel, 18.0f, juce::Justification::centredLeft);
    addAndMakeVisible (headLabel);

    const struct
    {
        juce::ToggleButton& button;
        const char* name;
        const char* tooltip;
    } switches[] = {
        { reverseButton, "reverseButton", "Invert the input value of the controller" },
        { toggleButton, "toggleButton", "Toggle the controlled value each time the control is triggered" },
        { relativeButton, "relativeButton", "Uses the relative change of value not absolute value. This will add and subtract to the controlled parameter" },
        { curveButton, "curveButton", "Applies a \"curve\" to knobs and faders, to make them respond better to dB and frequency values." },
    };

    addAndMakeVisible (buttonBar);

    for (auto& s : switches)
    {
        s.button.setName (s.name);
        s.button.setTooltip (s.tooltip);
        s.button.addListener (this);
        buttonBar.addAndMakeVisible (s.button);
    }

    for (auto* label : { &inputLimitLabel, &outputLimitLabel })
        styleEditorLabel (*label, 15.0f, juce::Justification::centredLeft);

    for (auto* label : { &inputDescription, &outputDescription })
        styleEditorLabel (*label, 12.0f, juce::Justification::centredRight);

    for (auto* label : { &labelInputLo, &labelInputHi, &labelOutputLo, &labelOutputHi })
    {
        styleValueLabel (*label);
        label->addListener (this);
    }

    inputLimitSlider.setName ("inputLimitSlider");
    inputLimitSlider.setTooltip ("Limit the control's input range");
    outputLimitSlider.setName ("outputLimitSlider");
    outputLimitSlider.setTooltip ("Limit the output range of the control");
    outputLimitSlider.setColour (juce::Slider::thumbColourId, juce::Colour (0xff42c86e));

    for (auto* slider : { &inputLimitSlider, &outputLimitSlider })
    {
        // An interval of 0 makes the slider continuous; only setMidiMode gives the input slider
        // whole steps.
        slider->setRange (0.0, 1.0, 0.0);
        slider->setMinAndMaxValues (0.0, 1.0, juce::dontSendNotification);
        slider->addListener (this);
    }

    for (juce::Component* c : std::initializer_list<juce::Component*> {
             &inputLimitLabel, &inputDescription, &labelInputLo, &inputLimitSlider, &labelInputHi,
             &outputLimitLabel, &outputDescription, &labelOutputLo, &outputLimitSlider, &labelOutputHi })
        addAndMakeVisible (c);

    setSize (600, 200);
}

ControlTransformationEditor::~ControlTransformationEditor() = default;

void ControlTransformationEditor::resized()
{
    const auto w = getWidth();
    headLabel.setBounds (2, 0, 150, 24);
    buttonBar.setBounds (2, 24, juce::roundToInt (w * 0.7967), 32);
    inputLimitLabel.setBounds (4, 66, 150, 24);
    inputDescription.setBounds (w - 368, 66, 362, 24);
    labelInputLo.setBounds (4, 90, 42, 40);
    inputLimitSlider.setBounds (54, 90, w - 108, 40);
    labelInputHi.setBounds (w - 46, 90, 42, 40);
    outputLimitLabel.setBounds (4, 130, 150, 24);
    outputDescription.setBounds (w - 368, 130, 362, 24);
    labelOutputLo.setBounds (4, 154, 42, 40);
    outputLimitSlider.setBounds (54, 154, w - 108, 40);
    labelOutputHi.setBounds (w - 46, 154, 42, 40);
}

void ControlTransformationEditor::setTransform (ControllerTransformOptions* newTransform)
{
    // Only a weak reference is kept, so every later use has to fetch the pointer again and test it
    // for null.
    transform = newTransform;

    if (auto* t = transform.get())
    {
        // A nonzero relative input mode locks all four switches, though their states are still
        // shown below. This step only disables; setControl is what enables them again.
        if (t->getRelativeInputMode() != 0)
            for (auto* b : { &reverseButton, &toggleButton, &relativeButton, &curveButton })
                b->setEnabled (false);

        // Input limits are stored as fractions and scaled by the slider's maximum. With a range of
        // 0..127, a stored 0.25 becomes 31.75, which the step of 1 rounds to 32. The missing
        // notification matters here: otherwise sliderValueChanged would write the rounded value
        // back just because the transform was shown. The output slider stays at 0..1 and needs no
        // scaling.
        const auto range = inputLimitSlider.getMaximum();
        inputLimitSlider.setMinAndMaxValues (t->getMinInpValue() * range, t->getMaxInpValue() * range, juce::dontSendNotification);
        outputLimitSlider.setMinAndMaxValues (t->getMinOpValue(), t->getMaxOpValue(), juce::dontSendNotification);

        // A switch the control's own transform has on drives the assignment
        // too, so it shows on; the curve is the assignment's own.
        auto* parent = t->getParent();
        toggleButton.setToggleState (t->getToggle() || (parent != nullptr && parent->getToggle()), juce::dontSendNotification);
        relativeButton.setToggleState (t->getRelative() || (parent != nullptr && parent->getRelative()), juce::dontSendNotification);
        reverseButton.setToggleState (t->getReverse() || (parent != nullptr && parent->getReverse()), juce::dontSendNotification);
        curveButton.setToggleState (t->getExpCurve(), juce::dontSendNotification);
    }
    else
    {
        inputLimitSlider.setMinAndMaxValues (0.0, 1.0, juce::dontSendNotification);
        outputLimitSlider.setMinAndMaxValues (0.0, 1.0, juce::dontSendNotification);

        for (auto* b : { &reverseButton, &toggleButton, &relativeButton, &curveButton })
            b->setToggleState (false, juce::dontSendNotification);
    }

    refreshValueLabels();
}

void ControlTransformationEditor::setControl (KsControl* newControl)
{
    control = newControl;
    auto* c = control.get();

    if (c == nullptr)
    {
        setTransform (nullptr);
        return;
    }

    auto& own = c->getTransform();
    const bool absolute = own.getRelativeInputMode() == 0;

    // This must run before setTransform, which may disable the switches but does not enable them.
    for (auto* b : { &reverseButton, &toggleButton, &relativeButton, &curveButton })
        b->setEnabled (absolute);

    const auto style = c->getControlStyle();

    // A button offers Reverse and Toggle; a knob or fader offers Reverse, Relative and the curve.
    // For other styles the switches keep whatever visibility they had.
    if (style == KsControl::knob || style == KsControl::fader || style == KsControl::button)
    {
        const bool isButton = style == KsControl::button;
        reverseButton.setVisible (true);
        toggleButton.setVisible (isButton);
        relativeButton.setVisible (! isButton);
        curveButton.setVisible (! isButton);
    }

    // Showing or hiding a child does not resize its parent, so the bar's layout is run by hand.
    buttonBar.resized();
    setTransform (&own);
}

void ControlTransformationEditor::setMidiMode (bool isMidiControl)
{
    isMidi = isMidiControl;
    inputLimitSlider.setRange (0.0, 127.0, 1.0);
    refreshValueLabels();
}

void ControlTransformationEditor::closeWhenTransformIsGone()
{
    // The first function tests whether the transform has been deleted; the second empties the
    // editor, putting the thumbs back to 0 and 1 and the switches to off. Both capture this, which
    // holds because the editor owns the closer.
    closer = std::make_unique<CallOutCloser> (
        *this, [this] { return transform.get() == nullptr; },
        [this] { setTransform (nullptr); });
}

void ControlTransformationEditor::refreshValueLabels()
{
    // An input value of 32 reads "32" in MIDI mode and "32.00" otherwise; output values have two
    // decimals in both cases.
    const int inputPlaces = isMidi ? 0 : 2;
    labelInputHi.setText (juce::String (inputLimitSlider.getMaxValue(), inputPlaces), juce::dontSendNotification);
    labelInputLo.setText (juce::String (inputLimitSlider.getMinValue(), inputPlaces), juce::dontSendNotification);
    labelOutputHi.setText (juce::String (outputLimitSlider.getMaxValue(), 2), juce::dontSendNotification);
    labelOutputLo.setText (juce::String (outputLimitSlider.getMinValue(), 2), juce::dontSendNotification);
}

void ControlTransformationEditor::edited()
{
    if (onEdit)
        onEdit();
}

void ControlTransformationEditor::sliderValueChanged (juce::Slider* slider)
{
    if (auto* t = transform.get())
    {
        if (slider == &inputLimitSlider)
        {
            // Undoes the scaling of setTransform: thumbs at 32 and 127 in a range of 0..127 store
            // about 0.252 and 1.0. Both ends are written, whichever thumb moved.
            const auto range = inputLimitSlider.getMaximum();
            t->setMaxInpValue (clamped (inputLimitSlider.getMaxValue() / range));
            t->setMinInpValue (clamped (inputLimitSlider.getMinValue() / range));
            edited();
        }
        else if (slider == &outputLimitSlider)
        {
            t->setMaxOpValue ((float) outputLimitSlider.getMaxValue());
            t->setMinOpValue (clamped (outputLimitSlider.getMinValue()));
            edited();
        }
    }

    // Outside the null check on purpose: with no transform the thumbs can still be moved, and the
    // labels have to follow them.
    refreshValueLabels();
}

void ControlTransformationEditor::buttonClicked (juce::Button* button)
{
    auto* t = transform.get();

    if (t == nullptr)
        return;

    // A toggle button has already flipped when its click is reported, so this is the new state.
    const bool on = button->getToggleState();

    if (button == &reverseButton)
        t->setReverse (on);
    else if (button == &toggleButton)
        t->setToggle (on);
    else if (button == &relativeButton)
        t->setRelative (on);
    else if (button == &curveButton)
        t->setExpCurve (on);
    else
        return;

    edited();
    // Reads the switches back from the transform. If the user turns off a switch that the parent
    // transform has on, the assignment's own flag is cleared, but the switch shows on again
    // because the parent still applies.
    setTransform (t);
}

void ControlTransformationEditor::labelTextChanged (juce::Label* label)
{
    // Text that does not start with a number counts as 0.
    const auto value = label->getText().getDoubleValue();

    // The final false keeps a thumb from pushing the other one: with thumbs at 0.2 and 0.6, typing
    // 0.8 as the low value stops at 0.6. The synchronous notification runs sliderValueChanged
    // before the call returns, so the transform is written by the time the labels are refreshed.
    if (label == &labelInputLo)
        inputLimitSlider.setMinValue (value, juce::sendNotificationSync, false);
    else if (label == &labelInputHi)
        inputLimitSlider.setMaxValue (value, juce::sendNotificationSync, false);
    else if (label == &labelOutputLo)
        outputLimitSlider.setMinValue (value, juce::sendNotificationSync, false);
    else if (label == &labelOutputHi)
        outputLimitSlider.setMaxValue (value, juce::sendNotificationSync, false);

    // An unchanged value sends nothing, and the typed text must still give
    // way to the value it stands for.
    refreshValueLabels();
}
