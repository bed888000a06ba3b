#pragma once

#include "ui/plugins/PluginGrid.h"

class PluginManager;

// The strip of the plug-ins created last, newest first, as one column of
// tiles under "Recent:". A click on a tile ends the call-out box the strip is
// shown in; the choice stays in the grid for the picker to read.
// Message thread.
class RecentPluginsComp : public juce::Component,
                          public juce::ChangeListener
{
public:
    explicit RecentPluginsComp (PluginManager&);
    ~RecentPluginsComp() override;

    // Fills the strip again from the plug-in manager's recent list; entries
    // whose plug-in is no longer known are left out. Drops the choice.
    void refresh();

    PluginGrid& getGrid() noexcept { return grid; }

    void resized() override;
    void paint (juce::Graphics&) override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

private:
    PluginManager& pluginManager;
    PluginGrid grid;
    juce::Label label;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RecentPluginsComp)
};
