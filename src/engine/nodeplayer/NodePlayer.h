#pragma once

#include "engine/nodeplayer/NodeProgram.h"

#include <array>
#include <atomic>
#include <limits>
#include <memory>
#include <vector>

namespace nodeplayer
{
// How idle workers wait for the next block. None spins through the time
// between blocks: each spins at most briefly after its work and, once the
// blocks come at a steady pace, from shortly before the next is due; it
// sleeps otherwise, and with the audio stopped every worker sleeps.
enum class ThreadPoolKind
{
    realtime,  // as hybrid: the stored settings' default name for it
    hybrid,    // spin briefly around each block, keep the audio thread's priority, asleep or spinning
    semaphore  // sleep as soon as the work runs out; the audio thread wakes them
};

class WorkerThreads;

// Runs a tree of nodes once per block on the audio thread together with a
// pool of worker threads.
//
// Threads: setNode, prepareToPlay, setNumThreads and releaseRetiredTrees run on
// the message thread; process runs on the audio thread. A new tree is compiled
// on the message thread and published through an atomic pointer; the audio
// thread adopts it at the start of a block and hands the old one back through
// a lock-free queue, so the audio thread never waits for the message thread and
// never frees memory. Trees are small enough that hand-overs can come in bursts:
// a tree that was never adopted is simply replaced.
//
// Small or narrow trees run on the audio thread alone: workers are only woken
// when the tree has parallel branches and running them in parallel was
// measured to be clearly faster than running them serially.
class LockFreeMultiThreadedNodePlayer
{
public:
    explicit LockFreeMultiThreadedNodePlayer (ThreadPoolKind = ThreadPoolKind::realtime);
    ~LockFreeMultiThreadedNodePlayer();

    ThreadPoolKind getThreadPoolKind() const noexcept { return poolKind; }

    // Replaces the workers when the count differs from the present one.
    void setNumThreads (size_t numThreads);
    size_t getNumThreads() const noexcept;

    // Takes the tree over, prepares it for the rate and block size and makes it
    // the tree of the following blocks.
    void setNode (std::unique_ptr<Node> newRoot, double sampleRate, int blockSize);
    void setNode (std::unique_ptr<Node> newRoot);

    // Re-prepares the present tree; trees handed over later use these values.
    void prepareToPlay (double sampleRate, int blockSize);

    double getSampleRate() const noexcept { return sampleRate; }
    int getBlockSize() const noexcept { return blockSize; }

    // Frees the trees the audio thread has finished with. setNode does it too;
    // an owner with a message loop calls it now and then so that a removed
    // processor does not wait for the next rebuild to be released.
    void releaseRetiredTrees();

    // Audio thread. Runs every node once, inputs first, and leaves the root's
    // output in context.audio (channels beyond the root's are cleared) and
    // its MIDI in context.midi. Without a tree the output is silent.
    void process (ProcessContext& context) noexcept;

    // Whether the player spreads the blocks over the workers (apart from the
    // occasional block that measures the other way).
    bool isRunningInParallel() const noexcept
    {
        const auto way = parallelism.load (std::memory_order_relaxed);
        return way == Parallelism::always || (way == Parallelism::measured && parallelMode.load (std::memory_order_relaxed));
    }

    // The summed time all threads spent running nodes in the last parallel
    // block, for benchmarks: against the block's wall time it shows how much
    // of the block the threads worked and how much they waited.
    std::int64_t getLastParallelWorkNanos() const noexcept { return lastParallelWork.load (std::memory_order_relaxed); }

    // Message thread, for tests and benchmarks: the blocks the present pool's
    // workers joined, and of them those they were awake for rather than woken;
    // also the wake-ups the audio thread itself posted to sleeping workers.
    struct WorkerJoins { std::uint64_t joined = 0, awake = 0, audioThreadWakeUps = 0; };
    WorkerJoins getWorkerJoins() const noexcept;

    // Any thread. The application always measures; tests of the parallel
    // machinery and the benchmark that finds the break-even point fix it.
    enum class Parallelism { measured, always, never };
    void setParallelism (Parallelism way) noexcept { parallelism.store (way, std::memory_order_relaxed); }

private:
    friend class WorkerThreads;

    std::unique_ptr<NodeProgram> makeProgram() const; // message thread
    void publish (std::unique_ptr<NodeProgram>);
    void adoptPendingProgram() noexcept;
    void runSerial (NodeProgram&, juce::Range<std::int64_t>, int numSamples) noexcept;
    std::int64_t runParallel (NodeProgram&, WorkerThreads&, juce::Range<std::int64_t>, int numSamples) noexcept;
    // Both return the nanoseconds spent running nodes; `scratchMidi` is the
    // calling thread's own, `thread` its number in the block (the audio
    // thread 0, worker i i + 1).
    std::int64_t runReadyNodes (juce::MidiBuffer& scratchMidi, int thread) noexcept;
    std::int64_t runChainFrom (int slot, juce::MidiBuffer& scratchMidi, int thread) noexcept;
    void chooseWayOfRunning (std::int64_t blockNanos, std::int64_t workNanos, std::int64_t periodNanos) noexcept;
    void shareSchedulingWith (WorkerThreads&) noexcept;

    const ThreadPoolKind poolKind;
    double sampleRate = 44100.0;
    int blockSize = 512;

    // Message thread: the last root handed over, kept to re-prepare it.
    std::shared_ptr<Node> lastRoot;

    std::atomic<NodeProgram*> pending { nullptr };  // message -> audio
    NodeProgram* current = nullptr;                 // audio thread only
    static constexpr int retiredCapacity = 32;
    NodeProgram* retiredSlots[retiredCapacity] {};  // audio -> message
    juce::AbstractFifo retiredFifo { retiredCapacity };

    // The block in progress (audio thread writes before opening it).
    NodeProgram* blockProgram = nullptr;
    juce::Range<std::int64_t> blockRange;
    int blockNumSamples = 0;
    alignas (64) std::atomic<bool> blockOpen { false };
    alignas (64) std::atomic<bool> rootDone { false };
    alignas (64) std::atomic<int> activeWorkers { 0 };
    std::atomic<std::int64_t> workerBusyNanos { 0 };
    std::atomic<std::int64_t> lastParallelWork { 0 }; // audio thread writes

    // Audio thread: the parallel/serial choice. The way chosen runs until the
    // next probe, which runs `probeBlocks` blocks the other way; the medians
    // of the probe and of the blocks just before it decide.
    std::atomic<bool> parallelMode { false };
    std::atomic<Parallelism> parallelism { Parallelism::measured };
    static constexpr int probeBlocks = 5;
    std::array<std::int64_t, probeBlocks> recentTimes {}, probeTimes {};
    int recentPosition = 0, numRecent = 0;
    int blocksUntilProbe = 8, blocksSinceProbe = 0, probeInterval = 32;
    int probeBlocksLeft = 0;
    std::int64_t heaviestWork = 0; // the most node time of a block since the last probe

    // The audio thread's MIDI buffer for nodes whose MIDI nobody reads.
    juce::MidiBuffer audioThreadScratchMidi;

    // Audio thread: the pool and thread whose scheduling the workers last
    // took on.
    std::uint64_t schedulingSharedWithPool = 0;
    std::uint64_t schedulingSharedFromThread = 0;

    // Owned; withdrawn by the message thread, which then waits for at most the
    // block in progress before it deletes the pool.
    std::atomic<WorkerThreads*> workerThreads { nullptr };

    // Odd while the audio thread is inside process(); it counts up by one on
    // the way in and one on the way out.
    std::atomic<std::uint32_t> processCount { 0 };
};
} // namespace nodeplayer
