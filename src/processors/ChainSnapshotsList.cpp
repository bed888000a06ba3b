/*
 * Keeps a reference to its owner, which must outlive it.
 */
#include "ChainSnapshotsList.h"

ChainSnapshotsList::ChainSnapshotsList (ProcessorChain& owner) : processor (owner) {}

ChainSnapshotsList::~ChainSnapshotsList() = default;
