#pragma once

#include "engine/nodeplayer/NodePlayer.h"

#include <semaphore.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

namespace nodeplayer
{
// The node player's helper threads. Each waits for the audio thread to open a
// block, takes ready nodes from the block's queue until the root is done, and
// then waits again in the way its pool kind prescribes. The audio thread wakes
// sleeping workers with a semaphore post, which never blocks the poster.
class WorkerThreads
{
public:
    WorkerThreads (LockFreeMultiThreadedNodePlayer&, ThreadPoolKind, size_t numThreads);
    ~WorkerThreads();

    size_t size() const noexcept { return threads.size(); }

    // Distinct for every pool the process creates (never 0).
    std::uint64_t getSerial() const noexcept { return serial; }

    // Audio thread, after the block's queue is filled: announce the block
    // and wake one sleeping worker at most.
    void blockStarted() noexcept;

    // Wake-ups the audio thread posted (at most one a block): for tests and
    // benchmarks.
    std::uint64_t getAudioThreadWakeUps() const noexcept { return audioThreadWakeUps.load (std::memory_order_relaxed); }

    // Blocks the workers joined, and of them those they were already awake
    // for (spinning) rather than woken by the audio thread's post: for tests
    // and benchmarks.
    std::uint64_t getBlocksJoined() const noexcept;
    std::uint64_t getBlocksJoinedAwake() const noexcept;

    // Audio thread: the scheduling policy and priority the workers take on
    // before they join a block. Workers do the audio thread's work, so while a
    // block is open they run as it does: at normal priority beside a normal
    // thread, real-time beside a real-time device callback; otherwise a worker
    // preempted in the middle of a node holds the whole block up.
    void followScheduling (int policy, int priority) noexcept;

private:
    void run (size_t index);
    // A worker sleeps until a post (or, in sleepUntilWokenOr, no later than
    // `wakeAt`, steady clock); neither sleeps when a block came after
    // `lastSeenGeneration`. Each returns whether a post woke it.
    bool sleepUntilWoken (size_t index, std::uint32_t lastSeenGeneration) noexcept;
    bool sleepUntilWokenOr (size_t index, std::chrono::steady_clock::time_point wakeAt, std::uint32_t lastSeenGeneration) noexcept;
    bool startSleeping (size_t index, std::uint32_t lastSeenGeneration) noexcept;
    void stopSleeping (size_t index) noexcept;
    // Worker that has seen a new block: wakes every worker still asleep.
    void wakeOtherSleepers() noexcept;

    // Worker thread: the audio thread's scheduling, taken before a block
    // where the worker does not have it yet.
    struct SchedulingState
    {
        std::uint32_t changesSeen = 0;
        bool atAudioScheduling = false;
    };

    void takeSchedulingForBlock (SchedulingState&) noexcept;

    LockFreeMultiThreadedNodePlayer& player;
    const ThreadPoolKind kind;
    const std::uint64_t serial;
    std::vector<std::unique_ptr<juce::MidiBuffer>> scratchMidi; // one per thread, reserved up front
    std::vector<std::thread> threads;
    std::atomic<bool> shouldExit { false };
    alignas (64) std::atomic<std::uint32_t> generation { 0 };
    // Each worker's bed: marked while it sleeps or is about to (set by the
    // worker, cleared by whoever posts it, or by the worker when it wakes on
    // time). The audio thread posts one sleeper a block at most; every
    // worker that sees a new block posts the rest.
    struct alignas (64) Bed
    {
        std::atomic<bool> asleep { false };
        sem_t wakeUp;
    };

    std::unique_ptr<Bed[]> beds;
    std::atomic<int> schedulingPolicy { 0 }, schedulingPriority { 0 };
    std::atomic<std::uint32_t> schedulingChanges { 0 };
    // One line per worker, written by that worker only: a shared counter
    // would pass its line between the workers in every block.
    struct alignas (64) JoinCount
    {
        std::atomic<std::uint64_t> joined { 0 }, awake { 0 };
    };

    std::unique_ptr<JoinCount[]> joinCounts;
    std::atomic<std::uint64_t> audioThreadWakeUps { 0 }; // written by the audio thread only
};
} // namespace nodeplayer
