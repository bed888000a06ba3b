#pragma once

#include "processors/snapshots/ChainSnapshot.h"
#include "processors/snapshots/SnapshotListBase.h"

class ProcessorChain;

// The chain snapshots of one chain, edited by the snapshot panel and stored
// in the chain's tree as "ChainSnapshotList". Chain snapshots are neither
// pasted nor saved to or loaded from files. The list lives as long as its
// chain; message thread only.
class ChainSnapshotsList : public SnapshotListBase
{
public:
    explicit ChainSnapshotsList (ProcessorChain& owner);
    ~ChainSnapshotsList() override;

    void pasteSnapshot (SnapshotBase*) override {}
    void saveSnapshotToFile (int) override {}
    void loadSnapshotFile (const juce::File&) override {}
    juce::ValueTree writeToValueTree() override;
    void readFromValueTree (const juce::ValueTree&, bool readUids) override;
    std::unique_ptr<SnapshotBase> createSnapshotObject() override;

    ProcessorChain& getChain() const noexcept { return chain; }

    static constexpr const char* treeType = "ChainSnapshotList";

private:
    ProcessorChain& chain;

    JUCE_DECLARE_NON_COPYABLE (ChainSnapshotsList)
};
