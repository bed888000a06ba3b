#pragma once

#include <juce_events/juce_events.h>

#include <deque>
#include <functional>
#include <memory>
#include <vector>

class DataModule;
class GlobalSnapshot;

// One recall of a global snapshot, cut into steps. A step applies at most
// `processorsPerStep` chain or plug-in entries, chains first, then plug-ins;
// once every entry is applied, the step that has room left (the same one or
// the next) applies the connections, tempo, window layout and controller map
// and sends the router's change message. Run to the end, it does exactly
// what `GlobalSnapshot::recall` does in one go.
//
// Why steps: a rig of a few hundred plug-ins applied at once holds the
// message thread for tens of milliseconds, and every plug-in whose state or
// parameters changed takes those changes in its next block, so the whole rig
// landing in one or two blocks loads them heavily. One step per block keeps
// both small.
//
// Entries are followed by id: an entry that goes between two steps (its
// processor removed) is skipped, never mistaken for its neighbour. When the
// snapshot itself goes, the rest of the recall is dropped.
//
// Message thread only.
class GlobalSnapshotRecallSteps
{
public:
    static constexpr int processorsPerStep = 16;

    explicit GlobalSnapshotRecallSteps (GlobalSnapshot& snapshot);

    // Null once the snapshot is gone.
    GlobalSnapshot* getSnapshot() const noexcept;
    bool isFinished() const noexcept { return finished; }

    void performStep();
    void performAllSteps();

private:
    juce::WeakReference<GlobalSnapshot> snapshot;
    std::vector<int> chainIds, pluginIds;
    size_t nextChain = 0, nextPlugin = 0;
    bool finished = false;
};

// Recalls paced by the audio device: each one takes its first step when it
// is asked for, and its further steps one per audio block from a timer. They
// run one after another in the order asked, so the rig ends as if each had
// been applied at once. A recall that fits in one step ends inside `start`.
//
// Message thread only.
class PacedGlobalSnapshotRecalls : private juce::Timer
{
public:
    // Called when a recall has taken its last step; not for a recall whose
    // snapshot went before it ended.
    using Finished = std::function<void (GlobalSnapshot&)>;

    explicit PacedGlobalSnapshotRecalls (DataModule& dataModule);
    ~PacedGlobalSnapshotRecalls() override;

    void start (GlobalSnapshot& snapshot, Finished onFinished);
    // Every pending recall's remaining steps, now, in order.
    void finishAll();
    // Drops every pending recall (the snapshots and the rig are going).
    void cancelAll();
    bool isRecalling() const noexcept { return ! pending.empty(); }

private:
    struct Pending
    {
        std::unique_ptr<GlobalSnapshotRecallSteps> recall;
        Finished onFinished;
    };

    void timerCallback() override;
    // One step, or all that are left, of the first pending recall; false
    // when a cancel came meanwhile.
    bool advanceFirst (bool toTheEnd);
    int blockIntervalMs() const;

    DataModule& dataModule;
    std::deque<Pending> pending;
    juce::uint32 generation = 0; // counts cancelAll, which a step's listeners may call

    JUCE_DECLARE_NON_COPYABLE (PacedGlobalSnapshotRecalls)
};
