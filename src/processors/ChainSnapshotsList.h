#pragma once

#include <juce_events/juce_events.h>

class ProcessorChain;

// The chain snapshots of one chain. The list lives as long as its chain;
// message thread only.
class ChainSnapshotsList : public juce::ChangeBroadcaster
{
public:
    explicit ChainSnapshotsList (ProcessorChain& owner);
    ~ChainSnapshotsList() override;

    ProcessorChain& getProcessor() const noexcept { return processor; }
    int getNumSnapshots() const noexcept { return 0; }

private:
    ProcessorChain& processor;

    JUCE_DECLARE_NON_COPYABLE (ChainSnapshotsList)
};
