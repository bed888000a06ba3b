#pragma once

#include <juce_events/juce_events.h>

// A processor that owns a list of snapshots: plug-in containers their plug-in
// snapshots, chains their chain snapshots. The snapshot panel reaches the list
// of the selected processor through this interface.
//
// The list is answered as its change broadcaster until the snapshot lists
// share their common base; every list announces its changes through it.
class ProcessorWithSnapshot
{
public:
    virtual ~ProcessorWithSnapshot() = default;

    virtual juce::ChangeBroadcaster& getSnapshotList() = 0;
};
