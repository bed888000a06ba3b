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

    void writeSettings (juce::ValueTree& projectTree) const;
    void readSettings (const juce::ValueTree& projectTree);

private:
    bool setBypassWhenEnabled = false;
    bool useSIPmode = false;

    JUCE_DECLARE_NON_COPYABLE (KsProject)
};
