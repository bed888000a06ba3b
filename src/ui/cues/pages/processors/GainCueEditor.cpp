/*
 * Edits the input gain, output gain and mute state a gain change cue holds for its target
 * processor. refresh loads the cue into knobs, read-outs and button without notifications, and the
 * listener callbacks write user edits straight back to the cue. A knob turn marks the project
 * changed on each step but calls cueEdited only when the drag ends; the mute button and typed
 * values call it at once. Choosing another processor takes over that processor's current gains and
 * mute state.
 */
#include "ui/cues/pages/processors/GainCueEditor.h"

#include "cues/processors/ProcessorStateCues.h"
#include "processors/KsProcessorBase.h"
#include "resources/Icons.h"
#include "ui/cues/pages/CuePageWidgets.h"
#include "ui/panels/edPluginAudioRouting.h"
#include "ui/routing/chains/StateButtonTooltips.h"
#include "ui/toolkit/looks/UiColours.h"

namespace
{
void setUpKnob (juce::Slider& knob, juce::Colour fill, juce::Slider::Listener* listener)
{
    // The knobs work in linear gain, not decibels: 1.0 is 0 dB and 0.0 is silence. An interval of
    // 0.0 means the value is not snapped to steps.
    knob.setRange (0.0, GainChangeCue::maxGain, 0.0);
    knob.setSliderStyle (juce::Slider::RotaryVerticalDrag);
    knob.setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
    // Unity gain in the middle of the travel.
    knob.setSkewFactorFromMidPoint (1.0);
    // A double click on the knob brings it back to unity gain.
    knob.setDoubleClickReturnValue (true, 1.0);
    knob.setColour (juce::Slider::rotarySliderFillColourId, fill);
    knob.addListener (listener);
}
} // namespace

GainCueEditor::GainCueEditor (Cue* editedCue, DataModule* data)
    : PluginCueEditorContentBase (editedCue, data),
      audioMuteButton ("audioMuteButton", StateButtonTooltips::audioMute)
{
    cuepages::setUpProcessorCombo (comboPlugin, this);
    cuepages::setUpLabel (processorLabel, "new label", "Processor:");
    cuepages::setUpLabel (labelInputGain, "labelInputGain", "Input Gain");
    cuepages::setUpLabel (labelOutputGain, "labelOutputGain", "Output Gain");

    // At 15 points the captions would not fit their 70 px; they take the
    // audio routing panel's caption size instead, so they show whole.
    for (auto* caption : { &labelInputGain, &labelOutputGain })
    {
        caption->setFont (juce::Font (12.0f, juce::Font::plain).withTypefaceStyle ("Regular"));
        caption->setBorderSize ({ 0, 1, 0, 1 });
    }

    // Both read-outs share one set-up; the comparison with the input one picks the component name.
    // The text is a placeholder until refresh runs at the end of the constructor.
    for (auto* readOut : { &labelInputGainValue, &labelOutputGainValue })
    {
        cuepages::setUpLabel (*readOut, readOut == &labelInputGainValue ? "labelInputGainValue" : "labelOutputGainValue",
                                    "0.0 db");
        // A double click edits; leaving the editor keeps what was typed.
        readOut->setEditable (false, true, false);
        readOut->addListener (this);
    }

    setUpKnob (inputGainSlider, UiColours::input, this);
    setUpKnob (outputGainSlider, UiColours::output, this);

    audioMuteButton.setImages (Icons::get ("speaker"), nullptr, Icons::get ("mute"));
    audioMuteButton.setColour (IconButton::backgroundOnColourId, UiColours::attention);
    audioMuteButton.addListener (this);

    for (auto* child : std::initializer_list<juce::Component*> { &comboPlugin, &processorLabel, &inputGainSlider,
                                                                 &outputGainSlider, &labelInputGain, &labelOutputGain,
                                                                 &labelInputGainValue, &labelOutputGainValue, &audioMuteButton })
        addAndMakeVisible (child);

    comboPlugin.setBounds (6, 19, 306, 24);
    processorLabel.setBounds (3, 2, 150, 15);
    // The page uses fixed positions. The input caption and read-out fill the gap between the knobs
    // exactly, from 64 to 134, so a larger knob or a wider text needs the others moved.
    inputGainSlider.setBounds (12, 66, 52, 52);
    outputGainSlider.setBounds (134, 66, 52, 52);
    labelInputGain.setBounds (64, 64, 70, 15);
    labelOutputGain.setBounds (183, 64, 70, 15);
    labelInputGainValue.setBounds (64, 81, 70, 15);
    labelOutputGainValue.setBounds (183, 81, 70, 15);
    audioMuteButton.setBounds (257, 70, 40, 40);

    setSize (600, 400);
    refresh();
}

GainCueEditor::~GainCueEditor() = default;

GainChangeCue* GainCueEditor::gainCue() const
{
    return getCueAs<GainChangeCue>();
}

void GainCueEditor::refresh()
{
    auto* gain = gainCue();

    if (gain == nullptr)
        return;

    fillProcessorCombo (comboPlugin, gain, true);
    // Setting the knobs with a notification would run sliderValueChanged, which writes to the cue
    // and marks the project changed just because the page was loaded.
    inputGainSlider.setValue (gain->getInputGain(), juce::dontSendNotification);
    outputGainSlider.setValue (gain->getOutputGain(), juce::dontSendNotification);
    audioMuteButton.setToggleState (gain->getAudioMute(), juce::dontSendNotification);
    // The text is made from the knob's value, which the slider has limited to its range, so knob
    // and read-out agree even when the cue holds a gain beyond it.
    labelInputGainValue.setText (gainToDecibelText ((float) inputGainSlider.getValue()), juce::dontSendNotification);
    labelOutputGainValue.setText (gainToDecibelText ((float) outputGainSlider.getValue()), juce::dontSendNotification);
}

// Replaces all three stored values with the selected processor's present ones. With no processor
// selected the cue keeps what it has.
void GainCueEditor::captureFromProcessor()
{
    auto* gain = gainCue();
    auto* processor = getSelectedProcessor (comboPlugin);

    if (gain == nullptr || processor == nullptr)
        return;

    gain->setInputGain (processor->getInputGain(), false);
    gain->setOutputGain (processor->getOutputGain(), false);
    gain->setAudioMute (processor->isAudioMuted(), false);
    refresh();
}

void GainCueEditor::comboBoxChanged (juce::ComboBox* combo)
{
    auto* gain = gainCue();

    if (combo != &comboPlugin || gain == nullptr)
        return;

    // The target is stored first, because the refresh at the end of the capture fills the combo
    // from the cue. The project is marked changed even when no processor is selected and nothing
    // is captured.
    gain->setTargetProcessor (getSelectedProcessor (comboPlugin));
    captureFromProcessor();
    markProjectChanged();
}

void GainCueEditor::buttonClicked (juce::Button* button)
{
    auto* gain = gainCue();

    if (button != &audioMuteButton || gain == nullptr)
        return;

    // The new state is the opposite of what the cue holds, not of what the button shows, so the
    // cue decides if the two differ.
    gain->setAudioMute (! gain->getAudioMute(), false);
    cueEdited();
}

void GainCueEditor::sliderValueChanged (juce::Slider* knob)
{
    auto* gain = gainCue();

    if (gain == nullptr)
        return;

    // The knob works in double, the cue's gains are handled as float; cue and read-out get the
    // same converted value.
    const auto value = (float) knob->getValue();

    if (knob == &inputGainSlider)
    {
        gain->setInputGain (value, false);
        // This path does not call refresh, so the read-out is updated here to follow the knob
        // during the drag.
        labelInputGainValue.setText (gainToDecibelText (value), juce::dontSendNotification);
    }
    else if (knob == &outputGainSlider)
    {
        gain->setOutputGain (value, false);
        labelOutputGainValue.setText (gainToDecibelText (value), juce::dontSendNotification);
    }
    else
    {
        // A slider other than the two knobs must not mark the project changed.
        return;
    }

    // The cue's views hear of a turn once, when the knob is let go.
    markProjectChanged();
}

void GainCueEditor::sliderDragEnded (juce::Slider* knob)
{
    // Closes what sliderValueChanged began: the gain is already in the cue, so only the
    // announcement is left to do.
    if (gainCue() != nullptr && (knob == &inputGainSlider || knob == &outputGainSlider))
        cueEdited();
}

// Called when a typed read-out is committed. The text is converted from decibels to linear gain,
// as the cue stores it; -6 dB is a factor of about 0.5.
void GainCueEditor::labelTextChanged (juce::Label* label)
{
    auto* gain = gainCue();

    if (gain == nullptr)
        return;

    // Kept within the knob's range: a typed gain beyond it would show as the
    // knob's end but be applied in full on stage.
    const auto typed = juce::jlimit (0.0f, GainChangeCue::maxGain, decibelTextToGain (label->getText()));

    if (label == &labelInputGainValue)
        gain->setInputGain (typed, false);
    else if (label == &labelOutputGainValue)
        gain->setOutputGain (typed, false);
    else
        return;

    // Reached only for the two read-outs, after the cue has its new gain.
    cueEdited();
}

void GainCueEditor::paint (juce::Graphics& g)
{
    g.setColour (juce::Colour (0xff2e2e2e));
    // The frame spans 6 to 314 across and 54 to 127 down, round the knobs, their texts and the
    // mute button. These numbers are separate from the bounds in the constructor and have to be
    // changed along with them.
    g.drawRoundedRectangle (juce::Rectangle<float> (6.0f, 54.0f, 308.0f, 73.0f), 10.0f, 2.0f);
}
