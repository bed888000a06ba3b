#pragma once

#include "processors/snapshots/PluginSnapshot.h"

// The states of all plug-ins of one chain at once: one plug-in snapshot per
// plug-in, each carrying its plug-in's processor id, so that a recall finds
// every plug-in wherever it stands in the chain now. Nothing of the chain
// itself (gains, states, layout, order) is kept here.
//
// Stored form: a "ChainSnapshot" tree whose child "PluginSnapshot" holds the
// plug-in snapshots' trees. Message thread only.
class ChainSnapshot : public SnapshotBase
{
public:
    ChainSnapshot();
    ~ChainSnapshot() override;

    void checkType (KsProcessorBase&) override {}
    void capture (KsProcessorBase&, bool askConfirmation, bool notify) override;
    void recall (KsProcessorBase&, bool loadChunk, const ParameterFilter*) override;
    juce::ValueTree writeToValueTree() override;
    void readFromValueTree (const juce::ValueTree&, bool readUid) override;
    void fadeStep (KsProcessorBase&, juce::Array<float>, const ParameterFilter*) override {}
    int getNumParameters() override { return 0; }
    double getParameterValue (int) override { return 0.0; }

    int getNumPluginSnapshots() const noexcept { return pluginSnapshots.size(); }
    PluginSnapshot* getPluginSnapshot (int index) const noexcept { return pluginSnapshots[index]; }

    static constexpr const char* treeType = "ChainSnapshot";

private:
    juce::OwnedArray<PluginSnapshot> pluginSnapshots; // chain order at capture time

    JUCE_DECLARE_NON_COPYABLE (ChainSnapshot)
};
