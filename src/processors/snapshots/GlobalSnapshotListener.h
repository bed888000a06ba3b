#pragma once

#include <juce_core/juce_core.h>

class GlobalSnapshot;

// Follows the global snapshot list: the snapshot panel, the OSC interface and
// the button controller. The list calls its listeners on the message thread,
// the one added last first. The OSC interface forwards these in slot order, so
// the order of the operations below is part of the interface.
class GlobalSnapshotListener
{
public:
    // The snapshot was appended (created or read).
    virtual void globalSnapshotAdded (GlobalSnapshot* snapshot) = 0;

    // The snapshot is still alive and about to be deleted.
    virtual void globalSnapshotRemoved (GlobalSnapshot* snapshot) = 0;

    virtual void globalSnapshotChanged() = 0;
    virtual void globalSnapshotsCleared() = 0;

    // index: its place in the list, -1 when it belongs to none.
    virtual void globalSnapshotRecalled (GlobalSnapshot* snapshot, int index) = 0;

    virtual void globalSnapshotMoved() {}
    virtual void globalSnapshotRenamed (int index, juce::String name) { juce::ignoreUnused (index, name); }

    virtual ~GlobalSnapshotListener() = default;
};
