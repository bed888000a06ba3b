#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class DataModule;

// The base of the docked side panels: opaque, filled with the panel colour,
// taking the keyboard focus when clicked, and listening to the program's
// command key mappings so that shortcuts keep working while a panel has the
// keyboard focus. Message thread.
class PropertiesPanelBase : public juce::Component
{
public:
    explicit PropertiesPanelBase (DataModule*);
    ~PropertiesPanelBase() override;

    void paint (juce::Graphics&) override;

protected:
    DataModule* const dataModule;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PropertiesPanelBase)
};
