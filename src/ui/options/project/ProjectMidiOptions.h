#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class DataModule;
class KsProject;

// "Midi" of the project options: the MIDI input the transport follows as
// clock, the offset applied when playback starts under it, and whether its
// tempo is averaged. Each change is an edit of the project. Message thread.
class ProjectMidiOptions : public juce::Component,
                           public juce::ComboBox::Listener,
                           public juce::Slider::Listener,
                           public juce::Button::Listener
{
public:
    ProjectMidiOptions (KsProject*, DataModule*);
    ~ProjectMidiOptions() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    void comboBoxChanged (juce::ComboBox*) override;
    void sliderValueChanged (juce::Slider*) override;
    void buttonClicked (juce::Button*) override;

    static constexpr int noDeviceId = -1;
    static constexpr int maxOffset = 441000;

private:
    void fillDeviceCombo();

    KsProject* project;
    DataModule* dataModule;
    juce::Label midiClockLabel, sourceLabel, offsetLabel, offsetNote;
    juce::ComboBox comboClockDevice;
    juce::Slider sliderOffset;
    juce::ToggleButton averageButton;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ProjectMidiOptions)
};
