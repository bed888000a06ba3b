#pragma once

#include "processors/chains/ProcessorChain.h"
#include "processors/settings/ProcessorSettingsContainer.h"

// One plug-in of a chain as the chain's settings remember it.
struct ProcessorOrderEntry
{
    int processorId = 0;
    juce::String typeId;
};

// The settings of one chain: the common processor settings, colour, bus
// layout, delay mode, time-align group, manual delay, whether audio mute
// affects the input, and the order of its plug-ins. Saving, loading and
// duplicating chains and global snapshots go through it.
//
// Stored form, in the tree it is given: the "ProcessorSettingsContainer"
// child, the chain properties ("ChainADCgroup", "ChainColour", "DelayMode",
// "ManualDelayMs", the bus counts and configurations, "MuteAffectsInput") and
// the child "ProcessorOrder". Message thread only.
class ChainSettingsContainer : public processorSettingsContainer
{
public:
    ChainSettingsContainer();
    ~ChainSettingsContainer() override;

    void writeToValueTree (juce::ValueTree& tree) override;
    void readFromValueTree (const juce::ValueTree& tree) override;
    // The common settings, colour, buses, then manual delay, group and mode
    // (so that a loaded or duplicated chain keeps its delay compensation),
    // and whether mute affects the input.
    void applyTo (KsProcessorBase&, bool restoreIdentity) override;
    // The processor must be a chain.
    void captureFrom (KsProcessorBase&) override;

    // Global snapshot recall: chain settings, plug-in order and the
    // "gsDoBypassWhenNoData" rule, then the common settings; never isolate.
    virtual void recallFiltered (KsProcessorBase&, const GlobalSnapshotFilter&);

    bool containsProcessor (int processorId) const;

    ChainSettingsValues chainSettings;
    juce::Array<ProcessorOrderEntry> processorOrder;

private:
    static void applyDelaySettings (ProcessorChain&, const ChainSettingsValues&);

    JUCE_DECLARE_NON_COPYABLE (ChainSettingsContainer)
};
