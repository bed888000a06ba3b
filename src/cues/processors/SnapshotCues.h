#pragma once

#include "cues/CueAction.h"
#include "processors/snapshots/SnapshotBase.h"

class GlobalSnapshot;
class PluginContainer;

// Recalls one snapshot of one plug-in, optionally morphing the parameters
// towards it over the fade time first. A plug-in is driven by one snapshot
// cue at a time: the cue that begins last stops the one it replaces.
//
// Threads: message thread (`beginAction`, `tick`, editor accessors);
// `prepareFade` also inside `start` with the message-manager lock held.
class PluginSnapshotCue : public PluginCueAction
{
public:
    static constexpr int typeIdValue = 17;

    PluginSnapshotCue();

    bool showsProgress() const override { return true; }
    Cue* clone() const override;
    void saveState (juce::ValueTree tree) const override;
    void loadState (juce::ValueTree tree, bool makeNewId) override;
    void beginAction (DataModule*) override;
    bool tick (CueListManager*, DataModule*) override;
    void updateDefaultName() override;
    void prepareFade (DataModule*) override;

    void setSnapshot (SnapshotBase*);
    juce::int32 getSnapshotId() const noexcept { return snapshotId; }
    bool getLoadChunks() const noexcept { return loadChunks; }
    void setLoadChunks (bool shouldLoad);

    // An excluded parameter is neither morphed nor recalled.
    bool isParameterFiltered (int index) const { return filter[index]; }
    void setParameterFiltered (int index, bool excluded);
    void clearParameterFilter();
    void filterAllParameters();

private:
    juce::int32 snapshotId = 0;
    bool loadChunks = true;
    SnapshotBase::ParameterFilter filter;
    juce::WeakReference<PluginContainer> plugin;  // resolved by beginAction
    juce::WeakReference<SnapshotBase> snapshot;   // resolved by beginAction or setSnapshot
    juce::Array<float> increments;                // per parameter, per action step
};

// Recalls one global snapshot; with a fade time the parameters of its plug-ins
// are morphed first and the whole snapshot is recalled at the end.
class GlobalSnapshotCue : public CueAction
{
public:
    static constexpr int typeIdValue = 18;

    GlobalSnapshotCue();

    bool showsProgress() const override { return true; }
    bool hasFadeTime() const override { return true; }
    Cue* clone() const override;
    void saveState (juce::ValueTree tree) const override;
    void loadState (juce::ValueTree tree, bool makeNewId) override;
    void beginAction (DataModule*) override;
    bool tick (CueListManager*, DataModule*) override;
    void prepareFade (DataModule*) override;

    void setGlobalSnapshot (GlobalSnapshot*);
    juce::int32 getGlobalSnapshotId() const noexcept { return globalSnapshotId; }

private:
    juce::int32 globalSnapshotId = 0;
    juce::WeakReference<GlobalSnapshot> globalSnapshot; // resolved by beginAction
};
