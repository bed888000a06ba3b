#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class DataModule;

// The lower part of the chain settings dialog when chains are added: how many,
// which hardware channels the first new chain is patched from and to, and
// whether the new chains join a time-align group. It only collects the
// choices; the dialog copies them into its record on OK.
//
// Message thread only.
class MultipleChainsSelector : public juce::Component,
                               public juce::Slider::Listener,
                               public juce::Button::Listener
{
public:
    // Without a data module the channel choices cannot be opened.
    explicit MultipleChainsSelector (DataModule*);
    ~MultipleChainsSelector() override;

    // Node 0 and channel -1 while a side is not selected.
    int getFirstInputNode() const noexcept { return firstInputNode; }
    int getFirstInputChannel() const noexcept { return firstInputChannel; }
    int getFirstOutputNode() const noexcept { return firstOutputNode; }
    int getFirstOutputChannel() const noexcept { return firstOutputChannel; }

    int getChainCount() const { return (int) chainCountSlider.getValue(); }
    int getGroupId() const { return (int) groupIdSlider.getValue(); }
    bool isTimeAlignOn() const { return buttonTimeAlign.getToggleState(); }

    // The hardware channel menu of one side, with the router's item ids.
    juce::PopupMenu createChannelMenu (bool isInput) const;

    // Takes a choice from that menu: 0 (dismissed) keeps the earlier choice,
    // below 0 ("Not Connected") clears it, anything else selects the channel.
    void applyChannelChoice (bool isInput, int menuResult);

    void paint (juce::Graphics&) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent&) override;

    void sliderValueChanged (juce::Slider*) override {}
    void buttonClicked (juce::Button*) override {}

private:
    void showChannelMenu (bool isInput);

    DataModule* dataModule;
    int firstInputNode = 0;
    int firstInputChannel = -1;
    int firstOutputNode = 0;
    int firstOutputChannel = -1;

    juce::Label labelNumber, labelPatch, labelFirstInput, labelFirstOutput, labelInput, labelOutput;
    juce::Slider chainCountSlider { juce::Slider::IncDecButtons, juce::Slider::TextBoxLeft };
    juce::Slider groupIdSlider { juce::Slider::IncDecButtons, juce::Slider::TextBoxLeft };
    juce::ToggleButton buttonTimeAlign;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MultipleChainsSelector)
};
