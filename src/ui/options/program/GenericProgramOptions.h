#pragma once

#include "ui/options/program/SettingToggles.h"

// "General" of the program options: start-up, project load, plug-in windows
// and snapshots, and the number of taps the tempo is averaged over. Each click
// writes the settings file at once. Message thread.
class GenericProgramOptions : public juce::Component,
                              public juce::Button::Listener,
                              public juce::Slider::Listener
{
public:
    GenericProgramOptions();
    ~GenericProgramOptions() override;

    void resized() override;
    void buttonClicked (juce::Button*) override;
    void sliderValueChanged (juce::Slider*) override;

private:
    juce::Label lblSectionGeneric, lblSectionPluginWindow, tapLabel, lblTapTempo;
    juce::ToggleButton openLastProject, abortLastProject, resetAudioDevice, forceSnapshotsBtn,
        openPluginWindows, pluginWindowsToTop;
    juce::Slider tapSlider;
    SettingToggles toggles;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GenericProgramOptions)
};
