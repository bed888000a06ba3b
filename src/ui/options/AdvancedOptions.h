#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class DataModule;

// How many threads run the processing graph and which kind of worker it uses.
// The slider counts the audio thread too (workers + 1); a new count reaches
// the running graph at once, while the mode is only read when the graph is
// built, at the program's next start. Message thread.
class AdvancedOptions : public juce::Component,
                        public juce::Slider::Listener,
                        public juce::ComboBox::Listener
{
public:
    explicit AdvancedOptions (DataModule* dataModule);
    ~AdvancedOptions() override;

    juce::Slider& getThreadSlider() noexcept { return *threadSlider; }
    juce::ComboBox& getModeBox() noexcept { return modeBox; }
    juce::Label& getThreadsLabel() noexcept { return *threadsLabel; }
    juce::Label& getModeNote() noexcept { return modeNote; }

    void sliderValueChanged (juce::Slider*) override;
    void comboBoxChanged (juce::ComboBox*) override;
    void paint (juce::Graphics&) override;
    void resized() override {} // every child has fixed bounds

private:
    DataModule* dataModule;
    std::unique_ptr<juce::Slider> threadSlider;
    std::unique_ptr<juce::Label> threadsLabel;
    juce::Label modeNote;
    juce::ComboBox modeBox;

    JUCE_DECLARE_NON_COPYABLE (AdvancedOptions)
};
