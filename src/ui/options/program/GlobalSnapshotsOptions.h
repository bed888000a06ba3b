#pragma once

#include "ui/options/program/SettingToggles.h"

// "Global Snapshots" of the program options: what a recall does to plug-ins
// a snapshot holds nothing for, and how new plug-ins are filtered in the
// snapshots there are. Message thread.
class GlobalSnapshotsOptions : public juce::Component,
                               public juce::Button::Listener
{
public:
    GlobalSnapshotsOptions();
    ~GlobalSnapshotsOptions() override;

    void paint (juce::Graphics&) override {}
    void resized() override;
    void buttonClicked (juce::Button*) override;

private:
    juce::Label title, recallQuestion, filterQuestion;
    juce::ToggleButton isoButton, bypassButton, filterUnFiltered, filterFiltered, filterChain;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GlobalSnapshotsOptions)
};
