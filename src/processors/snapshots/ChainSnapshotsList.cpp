/*
 * Fits the common snapshot list to chain snapshots: writing names the type of the list tree,
 * reading the type of the entries in it, and new entries come from createSnapshotObject.
 */
#include "processors/snapshots/ChainSnapshotsList.h"

#include "processors/chains/ProcessorChain.h"

ChainSnapshotsList::ChainSnapshotsList (ProcessorChain& owner) : SnapshotListBase (owner), chain (owner) {}

ChainSnapshotsList::~ChainSnapshotsList() = default;

juce::ValueTree ChainSnapshotsList::writeToValueTree()
{
    return writeSnapshots (treeType);
}

void ChainSnapshotsList::readFromValueTree (const juce::ValueTree& tree, bool readUids)
{
    readSnapshots (tree, ChainSnapshot::treeType, readUids);
}

std::unique_ptr<SnapshotBase> ChainSnapshotsList::createSnapshotObject()
{
    return std::make_unique<ChainSnapshot>();
}
