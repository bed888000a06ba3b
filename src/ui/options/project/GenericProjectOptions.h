#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class DataModule;
class KsProject;

// "General" of the project options: how the listen function solos, through
// the PFL bus or in place. Message thread.
class GenericProjectOptions : public juce::Component,
                              public juce::Button::Listener
{
public:
    GenericProjectOptions (KsProject*, DataModule*);
    ~GenericProjectOptions() override;

    void paint (juce::Graphics&) override {}
    void resized() override {}
    void buttonClicked (juce::Button*) override;

private:
    KsProject* project;
    DataModule* dataModule;
    juce::ToggleButton soloModePFLButton, soloModeSIPButton;
    juce::Label lblSoloMode;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GenericProjectOptions)
};
