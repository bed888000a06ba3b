#pragma once

class SnapshotListBase;

// A processor that owns a list of snapshots: plug-in containers their plug-in
// snapshots, chains their chain snapshots. The snapshot panel and the cues
// reach the list of a processor through this interface; the list lives as
// long as the processor.
class ProcessorWithSnapshot
{
public:
    virtual ~ProcessorWithSnapshot() = default;

    virtual SnapshotListBase& getSnapshotList() = 0;
};
