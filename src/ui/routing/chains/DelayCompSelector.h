#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class ProcessorChain;

// Sets one chain's output delay: none, aligned with the other chains of its
// time-align group, or a manual delay in milliseconds; and asks the chain to
// read its plug-ins' latencies again. Shown in a call-out box by the chain
// header; every control acts on the chain at once.
//
// The call-out stays open while a cue or a remote command may remove the
// chain, so the selector holds it weakly: once the chain is gone, its
// controls do nothing. Message thread only.
class DelayCompSelector : public juce::Component,
                          public juce::Slider::Listener,
                          public juce::Button::Listener
{
public:
    explicit DelayCompSelector (const std::shared_ptr<ProcessorChain>& chain);
    ~DelayCompSelector() override;

    void sliderValueChanged (juce::Slider*) override;
    void buttonClicked (juce::Button*) override;
    void resized() override;

    static constexpr int radioGroup = 1;

private:
    std::weak_ptr<ProcessorChain> chain;

    juce::Label label { "labelabel", "Output Delay:" };
    juce::ToggleButton noDelayButton { "No Delay" };
    juce::ToggleButton timeAlignButton { "Time Align Group" };
    juce::Slider groupSlider { "groupIdSlider" };
    juce::ToggleButton manualDelayButton { "Manual Delay (ms)" };
    juce::Slider delaySlider { "manualDelaySlider" };
    juce::TextButton refreshButton { "Refresh Plugin Delay" };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DelayCompSelector)
};
