#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class DataModule;

// "Auto Save" of the program options: whether the open project is saved to
// backup copies, how often and how many copies are kept. It acts on the
// project's auto-save at once. Message thread.
class AutoSaveOptions : public juce::Component,
                        public juce::Slider::Listener,
                        public juce::Button::Listener
{
public:
    explicit AutoSaveOptions (DataModule*);
    ~AutoSaveOptions() override;

    void paint (juce::Graphics&) override {}
    void resized() override;
    void sliderValueChanged (juce::Slider*) override;
    void buttonClicked (juce::Button*) override;

private:
    DataModule* dataModule;
    juce::ToggleButton autoSaveButton;
    juce::Label lblInterval, lblCopies;
    juce::Slider sliderInterval, sliderCopyCount;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AutoSaveOptions)
};
