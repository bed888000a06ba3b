/*
 * Binds the snapshot list to its container; checkType has nothing to check.
 */
#include "PluginSnapshotList.h"

PluginSnapshotList::PluginSnapshotList (PluginContainer& owner) : processor (owner) {}

PluginSnapshotList::~PluginSnapshotList() = default;

void PluginSnapshotList::checkType() {}
