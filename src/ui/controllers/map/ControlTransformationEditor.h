#pragma once

#include "ui/controllers/CallOutCloser.h"
#include "ui/toolkit/buttons/LiquidButtonBar.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

class ControllerTransformOptions;
class KsControl;

// Edits one value transformation in place: the input and output limits and
// the switches Reverse, Toggle, Relative and Logarithmic Curve. Every change
// is written straight into the transform the controls read at each move;
// there is no OK. The transform is held weakly: an assignment deleted while
// its editor is open (a learn reassigned the control, its map was deleted)
// leaves an editor that writes nothing, and one shown in a call-out closes.
//
// Message thread only.
class ControlTransformationEditor : public juce::Component,
                                    public juce::Slider::Listener,
                                    public juce::Button::Listener,
                                    public juce::Label::Listener
{
public:
    ControlTransformationEditor();
    ~ControlTransformationEditor() override;

    // Null allowed: then nothing is stored, whatever the user moves.
    void setTransform (ControllerTransformOptions* transform);

    // The control's own transform, with the switches its style offers; a null
    // or deleted control edits nothing.
    void setControl (KsControl* control);

    // The input range becomes 0..127 in steps of 1, whatever the flag; the
    // flag only decides whether input values show decimals.
    void setMidiMode (bool isMidiControl);

    // Called after every write into the transform (the owner marks the
    // project changed).
    std::function<void()> onEdit;

    // For an editor in a call-out: once the edited transform is deleted, the
    // call-out is dismissed.
    void closeWhenTransformIsGone();

    ControllerTransformOptions* getTransform() const noexcept { return transform.get(); }

    void sliderValueChanged (juce::Slider*) override;
    void buttonClicked (juce::Button*) override;
    void labelTextChanged (juce::Label*) override;
    void resized() override;

    juce::Label headLabel { "headLabel", "Transformation:" };
    LiquidButtonBar buttonBar;
    juce::ToggleButton reverseButton { "Reverse" };
    juce::ToggleButton toggleButton { "Toggle" };
    juce::ToggleButton relativeButton { "Relative" };
    juce::ToggleButton curveButton { "Logarithmic Curve" };
    juce::Label inputLimitLabel { "inputLimitLabel", "Input Limit:" };
    juce::Label inputDescription { "inputLimitLabel", "The input limit specifies the used range of the control" };
    juce::Label labelInputLo { "labelInputLo", "0.0" };
    juce::Slider inputLimitSlider { juce::Slider::TwoValueHorizontal, juce::Slider::NoTextBox };
    juce::Label labelInputHi { "labelInputHi", "1.0" };
    juce::Label outputLimitLabel { "outputLimitLabel", "Output Limit:" };
    juce::Label outputDescription { "inputLimitLabel", "The output limit specifies the range of the controlled parameter " };
    juce::Label labelOutputLo { "labelOutputLo", "0.0" };
    juce::Slider outputLimitSlider { juce::Slider::TwoValueHorizontal, juce::Slider::NoTextBox };
    juce::Label labelOutputHi { "labelOutputHi", "1.0" };

private:
    void refreshValueLabels();
    void edited();

    juce::WeakReference<KsControl> control;
    juce::WeakReference<ControllerTransformOptions> transform;
    bool isMidi = false;
    std::unique_ptr<CallOutCloser> closer;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ControlTransformationEditor)
};
