#pragma once

#include "cues/CueAction.h"
#include "engine/graph/PatchContainer.h"
#include "processors/midi/MidiProperties.h"

// Recalls the MIDI routing and MIDI input settings of one processor. Five
// switches choose the parts applied: the patch (connections, accepted
// channels, thru), the mute, the modifiers, the filter rules, the key zone.
//
// Threads: message thread.
class MidiRouteCue : public PluginCueAction
{
public:
    static constexpr int typeIdValue = 24;

    MidiRouteCue();

    Cue* clone() const override;
    void saveState (juce::ValueTree tree) const override;
    void loadState (juce::ValueTree tree, bool makeNewId) override;
    bool tick (CueListManager*, DataModule*) override;
    void updateDefaultName() override;

    // Edited in place by the cue editor.
    PatchContainer& getMidiPatch() noexcept { return midiPatch; }
    KsProcessorBase::MidiProperties& getMidiProperties() noexcept { return midiProperties; }
    bool isMidiConnected (int sourceNodeId, int destinationNodeId) const;

    bool getRecallPatch() const noexcept { return recallPatch; }
    void setRecallPatch (bool);
    bool getRecallMute() const noexcept { return recallMute; }
    void setRecallMute (bool);
    bool getRecallModifiers() const noexcept { return recallModifiers; }
    void setRecallModifiers (bool);
    bool getRecallFilters() const noexcept { return recallFilters; }
    void setRecallFilters (bool);
    bool getRecallZones() const noexcept { return recallZones; }
    void setRecallZones (bool);

private:
    void setSwitch (bool& member, bool value);

    KsProcessorBase::MidiProperties midiProperties { false }; // never processes
    PatchContainer midiPatch;
    bool recallPatch = true;
    bool recallMute = true;
    bool recallModifiers = true;
    bool recallFilters = true;
    bool recallZones = true;
};
