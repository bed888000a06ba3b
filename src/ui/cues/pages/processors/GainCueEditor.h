#pragma once

#include "ui/cues/editor/PluginCueEditorContentBase.h"
#include "ui/toolkit/buttons/IconButton.h"

class GainChangeCue;

// The "Change Gain" page of a gain cue: the target processor, the input and
// output gain the cue moves it to (knobs and typed decibels) and its audio
// mute. Choosing a processor starts the cue from that processor's present
// gains and mute. Message thread.
class GainCueEditor : public PluginCueEditorContentBase,
                      public juce::Button::Listener,
                      public juce::ComboBox::Listener,
                      public juce::Slider::Listener,
                      public juce::Label::Listener
{
public:
    GainCueEditor (Cue*, DataModule*);
    ~GainCueEditor() override;

    void refresh() override;
    void captureFromProcessor() override;

    void comboBoxChanged (juce::ComboBox*) override;
    void buttonClicked (juce::Button*) override;
    void sliderValueChanged (juce::Slider*) override;
    void sliderDragEnded (juce::Slider*) override;
    void labelTextChanged (juce::Label*) override;

    void paint (juce::Graphics&) override;

private:
    GainChangeCue* gainCue() const;

    juce::ComboBox comboPlugin;
    juce::Label processorLabel;
    juce::Slider inputGainSlider { "inputGainSlider" }, outputGainSlider { "outputGainSlider" };
    juce::Label labelInputGain, labelOutputGain, labelInputGainValue, labelOutputGainValue;
    IconButton audioMuteButton;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GainCueEditor)
};
