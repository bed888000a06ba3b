#include "engine/nodeplayer/NodePlayer.h"
#include "engine/nodeplayer/SpinPause.h"
#include "engine/nodeplayer/WorkerThreads.h"

#include <algorithm>
#include <chrono>
#include <limits>
#include <thread>

#include <pthread.h>
#include <sched.h>

namespace nodeplayer
{
namespace
{
    std::int64_t nanosNow() noexcept
    {
        return std::chrono::duration_cast<std::chrono::nanoseconds> (std::chrono::steady_clock::now().time_since_epoch()).count();
    }

    // Whether spreading a tree over the workers pays is measured, not
    // guessed from its size: what a node costs depends on how much memory it
    // drags between cores (a chain of plug-ins took three times as long once
    // its blocks ran on changing threads, while a node of pure arithmetic
    // gained fully). Now and then the player runs a few blocks the other way
    // and keeps whichever way was clearly faster, comparing the medians of
    // those blocks and of the blocks just before them. A new tree is probed
    // soon and then ever more rarely (a probe may catch the workers asleep or
    // the machine busy), down to a rate that keeps the probes out of the
    // slowest percent of blocks.
    constexpr int probeEveryBlocks = 1024;     // about 3 s at 128 samples
    constexpr int firstProbeIntervalBlocks = 32;
    constexpr int probeSoonAfterChangeBlocks = 8;
    constexpr int fastProbeSpacingBlocks = 256;
    constexpr std::int64_t switchBelowPercent = 85;

    // Between the windows before a probe, one serial block in this many is
    // timed, for the rule that a serial block taking a quarter of the
    // block's time tries the workers at once.
    constexpr int timedSerialBlockSpacing = 16;

    // Below this much work a block, waking workers and handing nodes over (a
    // few microseconds per block) cannot pay: such trees are not probed
    // (measured: 16 chains of 4 nodes broke even at about 25 us).
    constexpr std::int64_t notWorthProbingBelowNanos = 20'000;

    // A thread that runs out of work leaves the nodes parked for other
    // threads alone this long: their homes are usually about to take them,
    // and a node moved to a thread whose cache lacks its data cost a chain of
    // plug-ins several microseconds (on ChainBench, 15 % of the nodes moved
    // each block when idle threads took them at once). A home that is late
    // by more than this loses its node as before.
    constexpr std::int64_t stealParkedAfterNanos = 3'000;

    // A worker that finds nothing to do within a block for a whole block's
    // time (and at least this long) leaves the block and waits for the next:
    // such a block is late already, and a thread that runs a node in it
    // (waiting for a page or a lock, or off its core) may need the core the
    // worker would spin on, at the same real-time priority, to go on at all.
    // The audio thread stays and takes over whatever the worker would have
    // run.
    constexpr std::int64_t leaveIdleBlockAfterAtLeastNanos = 1'000'000;

    template <size_t n>
    std::int64_t median (std::array<std::int64_t, n> values) noexcept
    {
        std::nth_element (values.begin(), values.begin() + n / 2, values.end());
        return values[n / 2];
    }
}

LockFreeMultiThreadedNodePlayer::LockFreeMultiThreadedNodePlayer (ThreadPoolKind kind)
    : poolKind (kind)
{
    audioThreadScratchMidi.ensureSize ((size_t) getMidiReserveBytes());
}

LockFreeMultiThreadedNodePlayer::~LockFreeMultiThreadedNodePlayer()
{
    // The owner stops calling process before destroying the player. No
    // program is made for the pool's end.
    const auto root = std::move (lastRoot);
    setNumThreads (0);
    delete pending.exchange (nullptr);
    delete current;
    current = nullptr;
    releaseRetiredTrees();
}

void LockFreeMultiThreadedNodePlayer::setNumThreads (size_t numThreads)
{
    auto* existing = workerThreads.load();

    if ((existing == nullptr && numThreads == 0) || (existing != nullptr && existing->size() == numThreads))
        return;

    // Withdraw the pool from the audio thread, wait for a block in progress to
    // let go of it, then replace it. Blocks that start later see no pool, so
    // this waits for one block at most, however closely the blocks follow
    // each other.
    workerThreads.store (nullptr, std::memory_order_seq_cst);
    const auto count = processCount.load (std::memory_order_seq_cst);

    if ((count & 1u) != 0)
        while (processCount.load (std::memory_order_seq_cst) == count)
            std::this_thread::yield();

    delete existing;

    if (numThreads > 0)
        workerThreads.store (new WorkerThreads (*this, poolKind, numThreads), std::memory_order_seq_cst);

    // The program keeps room for each thread's early sums.
    if (lastRoot != nullptr)
        publish (makeProgram());
}

LockFreeMultiThreadedNodePlayer::WorkerJoins LockFreeMultiThreadedNodePlayer::getWorkerJoins() const noexcept
{
    auto* pool = workerThreads.load();
    return pool != nullptr ? WorkerJoins { pool->getBlocksJoined(), pool->getBlocksJoinedAwake(), pool->getAudioThreadWakeUps() }
                           : WorkerJoins {};
}

size_t LockFreeMultiThreadedNodePlayer::getNumThreads() const noexcept
{
    auto* existing = workerThreads.load();
    return existing != nullptr ? existing->size() : 0;
}

void LockFreeMultiThreadedNodePlayer::setNode (std::unique_ptr<Node> newRoot, double rate, int size)
{
    sampleRate = rate;
    blockSize = size;
    lastRoot = std::shared_ptr<Node> (std::move (newRoot));
    publish (lastRoot != nullptr ? makeProgram() : nullptr);
}

void LockFreeMultiThreadedNodePlayer::setNode (std::unique_ptr<Node> newRoot)
{
    setNode (std::move (newRoot), sampleRate, blockSize);
}

void LockFreeMultiThreadedNodePlayer::prepareToPlay (double rate, int size)
{
    sampleRate = rate;
    blockSize = size;

    if (lastRoot != nullptr)
        publish (makeProgram());
}

std::unique_ptr<NodeProgram> LockFreeMultiThreadedNodePlayer::makeProgram() const
{
    return std::make_unique<NodeProgram> (lastRoot, sampleRate, blockSize, (int) getNumThreads() + 1);
}

void LockFreeMultiThreadedNodePlayer::publish (std::unique_ptr<NodeProgram> program)
{
    releaseRetiredTrees();

    // An empty program stands for "no tree": the audio thread adopts it like any
    // other and then outputs silence.
    if (program == nullptr)
        program = std::make_unique<NodeProgram> (nullptr, sampleRate, blockSize);

    delete pending.exchange (program.release(), std::memory_order_acq_rel);
}

void LockFreeMultiThreadedNodePlayer::releaseRetiredTrees()
{
    const auto scope = retiredFifo.read (retiredFifo.getNumReady());

    for (int i = 0; i < scope.blockSize1; ++i)
        delete std::exchange (retiredSlots[scope.startIndex1 + i], nullptr);

    for (int i = 0; i < scope.blockSize2; ++i)
        delete std::exchange (retiredSlots[scope.startIndex2 + i], nullptr);
}

void LockFreeMultiThreadedNodePlayer::adoptPendingProgram() noexcept
{
    if (pending.load (std::memory_order_relaxed) == nullptr)
        return;

    // With nowhere to hand the old tree back, keep it one more block.
    if (current != nullptr && retiredFifo.getFreeSpace() == 0)
        return;

    auto* next = pending.exchange (nullptr, std::memory_order_acq_rel);

    if (next == nullptr)
        return;

    if (current != nullptr)
    {
        const auto scope = retiredFifo.write (1);
        retiredSlots[scope.blockSize1 > 0 ? scope.startIndex1 : scope.startIndex2] = current;
    }

    current = next;

    // A new tree may weigh differently: measured again soon, in the way it
    // runs now, so that a heavy rig does not fall back to serial meanwhile.
    if (probeBlocksLeft == 0)
    {
        blocksUntilProbe = probeSoonAfterChangeBlocks;
        probeInterval = firstProbeIntervalBlocks;
        numRecent = 0;
        heaviestWork = 0;
    }
}

void LockFreeMultiThreadedNodePlayer::process (ProcessContext& context) noexcept
{
    // Only this thread writes the count; the store is sequentially consistent
    // so that it is seen before the pool is read below.
    const auto count = processCount.load (std::memory_order_relaxed) + 1;
    processCount.store (count, std::memory_order_seq_cst);
    adoptPendingProgram();

    auto* program = current;
    auto& out = context.audio;

    if (program == nullptr || program->getNumSlots() == 0)
    {
        out.clear();
        context.midi.clear();
        processCount.store (count + 1, std::memory_order_release);
        return;
    }

    const auto numSamples = juce::jmin (out.getNumSamples(), program->getBlockSize());
    program->setBlockLength (numSamples);
    program->beginBlock();

    auto* pool = workerThreads.load (std::memory_order_seq_cst);
    const bool canRunParallel = pool != nullptr && pool->size() > 0 && program->getMaxParallelism() > 1;

    if (canRunParallel)
        shareSchedulingWith (*pool);

    if (canRunParallel && parallelism.load (std::memory_order_relaxed) != Parallelism::measured)
    {
        if (parallelism.load (std::memory_order_relaxed) == Parallelism::always)
            runParallel (*program, *pool, context.referenceSampleRange, numSamples);
        else
            runSerial (*program, context.referenceSampleRange, numSamples);
    }
    else if (canRunParallel)
    {
        const bool parallel = parallelMode.load (std::memory_order_relaxed) != (probeBlocksLeft > 0);

        // A serial block is timed only where the choice reads its time: the
        // blocks that fill the window just before a probe is due, and every
        // so many blocks for the rule that a heavy serial tree tries the
        // workers at once. Two clock reads and the bookkeeping in every block
        // cost a light tree of parallel chains a few percent of its block.
        if (! parallel && probeBlocksLeft == 0 && blocksUntilProbe > probeBlocks
            && blocksSinceProbe % timedSerialBlockSpacing != 0)
        {
            runSerial (*program, context.referenceSampleRange, numSamples);
            --blocksUntilProbe;
            ++blocksSinceProbe;
        }
        else
        {
            const auto start = nanosNow();
            std::int64_t work = 0;

            if (parallel)
                work = runParallel (*program, *pool, context.referenceSampleRange, numSamples);
            else
                runSerial (*program, context.referenceSampleRange, numSamples);

            const auto wall = nanosNow() - start;
            const auto period = (std::int64_t) (1.0e9 * numSamples / juce::jmax (1.0, program->getSampleRate()));
            chooseWayOfRunning (wall, parallel ? work : wall, period);
        }
    }
    else
    {
        // Nothing to decide: the clock is not worth reading.
        runSerial (*program, context.referenceSampleRange, numSamples);
    }

    const auto& rootSlot = program->getSlot (program->getRootSlot());
    const auto& rootAudio = *rootSlot.audio;

    for (int ch = 0; ch < out.getNumChannels(); ++ch)
    {
        if (ch < rootAudio.getNumChannels() && ! rootAudio.hasBeenCleared())
            out.copyFrom (ch, 0, rootAudio, ch, 0, numSamples);
        else
            out.clear (ch, 0, numSamples);

        if (numSamples < out.getNumSamples())
            out.clear (ch, numSamples, out.getNumSamples() - numSamples);
    }

    context.midi.clear();

    for (const auto metadata : *rootSlot.midi)
        addEventWithoutAllocating (context.midi, metadata.data, metadata.numBytes, metadata.samplePosition);

    processCount.store (count + 1, std::memory_order_release);
}

void LockFreeMultiThreadedNodePlayer::shareSchedulingWith (WorkerThreads& pool) noexcept
{
    // Reading our own scheduling costs two system calls: done when the pool or
    // the calling thread is new, not per block. Pools are told apart by serial
    // number, since a new one may take a deleted one's address.
    const auto thread = (std::uint64_t) pthread_self();

    if (pool.getSerial() == schedulingSharedWithPool && thread == schedulingSharedFromThread)
        return;

    schedulingSharedWithPool = pool.getSerial();
    schedulingSharedFromThread = thread;

    sched_param param {};
    const auto policy = sched_getscheduler (0);

    if (policy >= 0 && sched_getparam (0, &param) == 0)
        pool.followScheduling (policy, param.sched_priority);
}

void LockFreeMultiThreadedNodePlayer::runSerial (NodeProgram& program, juce::Range<std::int64_t> range, int numSamples) noexcept
{
    const auto numSlots = program.getNumSlots();

    for (int i = 0; i < numSlots; ++i)
        program.runSlot (i, range, numSamples, audioThreadScratchMidi);
}

std::int64_t LockFreeMultiThreadedNodePlayer::runParallel (NodeProgram& program, WorkerThreads& pool,
                                                           juce::Range<std::int64_t> range, int numSamples) noexcept
{
    auto* counters = program.getCounters();

    for (int i = 0; i < program.getNumSlots(); ++i)
        counters[i].remaining.store (program.getSlot (i).numDependencies, std::memory_order_relaxed);

    program.resetReadyQueue();
    blockProgram = &program;
    blockRange = range;
    blockNumSamples = numSamples;
    rootDone.store (false, std::memory_order_relaxed);
    workerBusyNanos.store (0, std::memory_order_relaxed);

    for (auto slot : program.getInitiallyReady())
        program.pushReady (slot);

    blockOpen.store (true, std::memory_order_seq_cst);
    pool.blockStarted();

    const auto ownWork = runReadyNodes (audioThreadScratchMidi, 0);

    // Close the block and wait until no worker still looks at it: they leave as
    // soon as they see the root done, so this is at most one queue look-up.
    blockOpen.store (false, std::memory_order_seq_cst);

    while (activeWorkers.load (std::memory_order_seq_cst) != 0)
        spinPause();

    const auto work = ownWork + workerBusyNanos.load (std::memory_order_relaxed);
    lastParallelWork.store (work, std::memory_order_relaxed);
    return work;
}

std::int64_t LockFreeMultiThreadedNodePlayer::runReadyNodes (juce::MidiBuffer& scratchMidi, int thread) noexcept
{
    std::int64_t busy = 0;
    std::int64_t idleSince = 0;
    auto& program = *blockProgram;
    const auto idleLimit = thread == 0 ? std::numeric_limits<std::int64_t>::max()
                                       : std::max (leaveIdleBlockAfterAtLeastNanos,
                                                   (std::int64_t) (1.0e9 * blockNumSamples / std::max (1.0, program.getSampleRate())));

    while (! rootDone.load (std::memory_order_acquire))
    {
        // Own parked slots first, then the queue, then, after a short idle
        // spell, another thread's.
        auto slot = program.takeParked (thread, false);

        if (slot < 0)
            slot = program.popReady();

        if (slot < 0)
        {
            const auto now = nanosNow();

            if (idleSince == 0)
                idleSince = now;
            else if (now - idleSince >= stealParkedAfterNanos)
                slot = program.takeParked (thread, true);

            if (slot < 0 && now - idleSince >= idleLimit)
                break;
        }

        if (slot < 0)
        {
            spinPause();
            continue;
        }

        idleSince = 0;
        busy += runChainFrom (slot, scratchMidi, thread);
    }

    return busy;
}

std::int64_t LockFreeMultiThreadedNodePlayer::runChainFrom (int slot, juce::MidiBuffer& scratchMidi, int thread) noexcept
{
    const auto start = nanosNow();
    auto& program = *blockProgram;
    auto* counters = program.getCounters();
    const auto root = program.getRootSlot();

    // Run the node, then go straight on with one dependent it made ready: a
    // chain of nodes stays on one thread and in one cache.
    for (auto next = slot; next >= 0;)
    {
        counters[next].home.store (thread, std::memory_order_relaxed);
        program.runSlot (next, blockRange, blockNumSamples, scratchMidi, thread);

        if (next == root)
        {
            rootDone.store (true, std::memory_order_release);
            break;
        }

        int follow = -1;

        for (auto dependent : program.getSlot (next).dependents)
        {
            if (counters[dependent].remaining.fetch_sub (1, std::memory_order_acq_rel) == 1)
            {
                const auto home = counters[dependent].home.load (std::memory_order_relaxed);

                if (dependent != root && home >= 0 && home != thread)
                    program.park (dependent);
                else if (follow < 0)
                    follow = dependent;
                else
                    program.pushReady (dependent);
            }
        }

        // While other nodes wait in the queue, the oldest of them goes first and
        // this one queues behind it: many parallel chains then spread over the
        // threads node by node instead of chain by chain, so no thread is left
        // with a whole chain at the end of the block. Once the nodes have homes
        // the spread is already made, and a node stays with its thread.
        if (follow >= 0 && program.hasReady() && counters[follow].home.load (std::memory_order_relaxed) < 0)
        {
            program.pushReady (follow);
            follow = program.popReady();
        }

        next = follow;
    }

    return nanosNow() - start;
}

void LockFreeMultiThreadedNodePlayer::chooseWayOfRunning (std::int64_t blockNanos, std::int64_t workNanos,
                                                          std::int64_t periodNanos) noexcept
{
    if (probeBlocksLeft > 0)
    {
        // The first block the other way moves every node's data between
        // caches (out to the workers', or back to the audio thread's): it is
        // what switching costs once, not what the other way costs per block.
        // Counted, it made a light tree that had gone parallel look slower
        // serially than it is, so it stayed parallel at almost twice its
        // serial time (16 chains of 4 light nodes at 512 samples).
        if (probeBlocksLeft > probeBlocks)
        {
            --probeBlocksLeft;
            return;
        }

        probeTimes[(size_t) (probeBlocks - probeBlocksLeft)] = blockNanos;

        if (--probeBlocksLeft > 0)
            return;

        if (median (probeTimes) * 100 < median (recentTimes) * switchBelowPercent)
        {
            parallelMode.store (! parallelMode.load (std::memory_order_relaxed), std::memory_order_relaxed);
            numRecent = 0;
        }
        else
        {
            probeInterval = juce::jmin (probeInterval * 2, probeEveryBlocks);
        }

        blocksUntilProbe = probeInterval;
        blocksSinceProbe = 0;
        heaviestWork = 0;
        return;
    }

    recentTimes[(size_t) recentPosition] = blockNanos;
    recentPosition = (recentPosition + 1) % probeBlocks;
    numRecent = juce::jmin (numRecent + 1, probeBlocks);
    heaviestWork = juce::jmax (heaviestWork, workNanos);
    ++blocksSinceProbe;

    const bool parallel = parallelMode.load (std::memory_order_relaxed);

    // A serial tree that takes a good part of the block's time tries the
    // workers without waiting for the next regular probe.
    if (! parallel && blockNanos > periodNanos / 4 && blocksSinceProbe >= fastProbeSpacingBlocks)
        blocksUntilProbe = 0;

    if (--blocksUntilProbe > 0 || numRecent < probeBlocks)
        return;

    // A serial probe must fit easily into the block's time even if the
    // workers were carrying it: only light parallel trees are probed so.
    const bool worthProbing = parallel ? heaviestWork < periodNanos / 10
                                       : median (recentTimes) >= notWorthProbingBelowNanos;

    blocksUntilProbe = probeInterval;
    heaviestWork = 0;

    if (worthProbing)
        probeBlocksLeft = probeBlocks + 1;
}

} // namespace nodeplayer
