#pragma once

#include <juce_data_structures/juce_data_structures.h>
#include <juce_events/juce_events.h>

// The open project. So far it holds the project settings that processors
// read; they are stored in the project stream under the keys below.
// Message thread only.
class KsProject : public juce::ChangeBroadcaster
{
public:
    KsProject() = default;

    // "setBypassWhenEnabled": enabling or disabling a processor also sets its
    // bypass to the opposite state.
    bool getSetBypassWhenEnabled() const noexcept { return setBypassWhenEnabled; }
    void setSetBypassWhenEnabled (bool shouldFollow);

    // "useSIPmode": the listen function solos chains in place, muting the
    // other chains, instead of pre-fade listening.
    bool getUseSIPmode() const noexcept { return useSIPmode; }
    void setUseSIPmode (bool shouldSoloInPlace);

    // Set when a plug-in of the project being loaded could not be created;
    // cleared when a load starts. While set, global snapshots keep their
    // entries of processors that do not exist.
    bool isPluginMissing() const noexcept { return pluginMissing; }
    void setPluginMissing (bool isMissing) noexcept { pluginMissing = isMissing; }

    void writeSettings (juce::ValueTree& projectTree) const;
    void readSettings (const juce::ValueTree& projectTree);

private:
    bool setBypassWhenEnabled = false;
    bool useSIPmode = false;
    bool pluginMissing = false;

    JUCE_DECLARE_NON_COPYABLE (KsProject)
};
