#pragma once

#include "ui/options/AdvancedOptions.h"

// The container of the thread options: the "Performance Options" page of the
// Audio & MIDI options window with the options shown, and the stand-alone
// "Performance Monitor" dialog with them hidden. Message thread.
class PerformanceMonitor : public juce::Component,
                           private juce::Timer
{
public:
    PerformanceMonitor (DataModule* dataModule, bool showOptions);
    ~PerformanceMonitor() override;

    AdvancedOptions& getOptionsPanel() noexcept { return *optionsPanel; }

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    void timerCallback() override {} // a beat for readings still to come

    DataModule* dataModule;
    std::unique_ptr<AdvancedOptions> optionsPanel;

    JUCE_DECLARE_NON_COPYABLE (PerformanceMonitor)
};
