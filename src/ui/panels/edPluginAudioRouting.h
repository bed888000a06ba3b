#pragma once

#include "ui/panels/AudioPatchComponent.h"
#include "ui/panels/PluginEditorBase.h"
#include "ui/toolkit/buttons/IconButton.h"

#include <juce_gui_basics/juce_gui_basics.h>

// The "Audio" side panel of the selected processor, plug-in or chain: input
// and output gain knobs with editable decibel read-outs, the button that
// opens the bus configuration of a plug-in outside chains, and the live
// audio patch. A plug-in inside a chain has no connections of its own: its
// knobs are its own, its patch rows are its chain's. A side the patched
// processor does not have hides its knob. Message thread.
class edPluginAudioRouting : public PluginEditorBase,
                             public juce::Component,
                             public juce::Button::Listener,
                             public juce::Slider::Listener,
                             public juce::Label::Listener
{
public:
    edPluginAudioRouting (PluginWindowManager*, DataModule*);
    ~edPluginAudioRouting() override;

    // PluginEditorBase
    void showProcessor() override;
    void clearProcessor() override;
    void startListening() override {}
    void stopListening() override {}

    // ksProcessorListener, for the processor shown
    void processorChanged (KsProcessorBase*) override;
    void processorIOChanged (KsProcessorBase*) override;

    void sliderValueChanged (juce::Slider*) override;
    void labelTextChanged (juce::Label*) override;
    void buttonClicked (juce::Button*) override;
    void resized() override;

    juce::Slider& getGainKnob (bool input) noexcept { return input ? inputGainSlider : outputGainSlider; }
    juce::Label& getGainReadOut (bool input) noexcept { return input ? labelInputGainValue : labelOutputGainValue; }
    juce::Label& getGainCaption (bool input) noexcept { return input ? labelInputGain : labelOutputGain; }
    IconButton& getBusConfigButton() noexcept { return busConfigButton; }
    juce::Viewport& getViewport() noexcept { return viewport; }
    AudioPatchComponent& getPatch() noexcept { return patch; }

private:
    void showGainTargets();
    void showReadOuts();

    juce::Slider inputGainSlider { "inputGainSlider" };
    juce::Slider outputGainSlider { "outputGainSlider" };
    juce::Label labelInputGain { "labelInputGain" };
    juce::Label labelOutputGain { "labelOutputGain" };
    juce::Label labelInputGainValue { "labelInputGainValue" };
    juce::Label labelOutputGainValue { "labelOutputGainValue" };
    juce::Viewport viewport { "viewport" };
    IconButton busConfigButton { "busConfigButton", "Show options menu" };
    AudioPatchComponent patch;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (edPluginAudioRouting)
};

// A linear gain as the read-outs show it: decibels with two decimals and
// "dB" (1.0 is "0.00dB"); silence is "-oodB".
juce::String gainToDecibelText (float gain);

// The linear gain of typed decibels: the text's leading number (none reads
// as 0 dB); -100 dB or below is silence.
float decibelTextToGain (const juce::String& text);
