#include "engine/nodeplayer/WorkerThreads.h"
#include "engine/nodeplayer/SpinPause.h"
#include "engine/RealtimeThread.h"

#include <algorithm>
#include <chrono>
#include <pthread.h>
#include <sched.h>

namespace nodeplayer
{
namespace
{
    using Clock = std::chrono::steady_clock;

    std::atomic<std::uint64_t> nextSerial { 0 };

    // How long before a block is due a worker that knows the pace
    // stops sleeping: more than the usual lateness of a timed wake-up.
    constexpr auto wakeLead = std::chrono::microseconds (300);

    // How long a worker whose work ran out keeps spinning before it sleeps,
    // in case another block follows at once. Workers never spin through the
    // time between blocks: beside a device's pace that would keep a core
    // busy for as long as the audio runs, and with as many spinning threads
    // as the process has cores, a thread they starve (one holding a lock
    // the process needs) never runs again.
    Clock::duration spinTimeFor (ThreadPoolKind kind)
    {
        switch (kind)
        {
            case ThreadPoolKind::realtime:
            case ThreadPoolKind::hybrid:    return std::chrono::microseconds (200);
            case ThreadPoolKind::semaphore: break;
        }

        return Clock::duration::zero();
    }
}

WorkerThreads::WorkerThreads (LockFreeMultiThreadedNodePlayer& p, ThreadPoolKind k, size_t numThreads)
    : player (p), kind (k), serial (nextSerial.fetch_add (1) + 1)
{
    beds = std::make_unique<Bed[]> (numThreads);

    for (size_t i = 0; i < numThreads; ++i)
        sem_init (&beds[i].wakeUp, 0, 0);

    joinCounts = std::make_unique<JoinCount[]> (numThreads);
    threads.reserve (numThreads);

    for (size_t i = 0; i < numThreads; ++i)
    {
        scratchMidi.push_back (std::make_unique<juce::MidiBuffer>());
        scratchMidi.back()->ensureSize ((size_t) getMidiReserveBytes());
    }

    for (size_t i = 0; i < numThreads; ++i)
        threads.emplace_back ([this, i] { run (i); });
}

WorkerThreads::~WorkerThreads()
{
    shouldExit.store (true, std::memory_order_seq_cst);

    // A worker asleep, or about to sleep, finds its post; one awake sees
    // shouldExit first.
    for (size_t i = 0; i < threads.size(); ++i)
        sem_post (&beds[i].wakeUp);

    for (auto& t : threads)
        t.join();

    for (size_t i = 0; i < threads.size(); ++i)
        sem_destroy (&beds[i].wakeUp);
}

void WorkerThreads::blockStarted() noexcept
{
    generation.fetch_add (1, std::memory_order_seq_cst);

    // One wake-up at most: the worker it wakes, and any that was awake
    // already, wake the rest (wakeOtherSleepers). Each wake-up is a system
    // call that may send another core an interrupt, and on a busy machine (a
    // virtual machine's host above all) its caller can lose its core inside
    // it for milliseconds: on the audio thread that starts the whole block
    // that late, while a worker that stalls there holds no node yet. The
    // audio thread still posts one while others are awake: one waiting at
    // normal priority may itself be waiting for a core on a busy machine.
    for (size_t i = 0; i < threads.size(); ++i)
    {
        if (beds[i].asleep.load (std::memory_order_seq_cst) && beds[i].asleep.exchange (false, std::memory_order_seq_cst))
        {
            sem_post (&beds[i].wakeUp);
            audioThreadWakeUps.store (audioThreadWakeUps.load (std::memory_order_relaxed) + 1, std::memory_order_relaxed);
            break;
        }
    }
}

void WorkerThreads::wakeOtherSleepers() noexcept
{
    // Each worker's flag is read first: in the usual block nobody sleeps, and
    // an exchange would pass the flag's line between the workers every time.
    for (size_t i = 0; i < threads.size(); ++i)
        if (beds[i].asleep.load (std::memory_order_seq_cst) && beds[i].asleep.exchange (false, std::memory_order_seq_cst))
            sem_post (&beds[i].wakeUp);
}

std::uint64_t WorkerThreads::getBlocksJoined() const noexcept
{
    std::uint64_t sum = 0;

    for (size_t i = 0; i < threads.size(); ++i)
        sum += joinCounts[i].joined.load (std::memory_order_relaxed);

    return sum;
}

std::uint64_t WorkerThreads::getBlocksJoinedAwake() const noexcept
{
    std::uint64_t sum = 0;

    for (size_t i = 0; i < threads.size(); ++i)
        sum += joinCounts[i].awake.load (std::memory_order_relaxed);

    return sum;
}

void WorkerThreads::followScheduling (int policy, int priority) noexcept
{
    schedulingPolicy.store (policy, std::memory_order_relaxed);
    schedulingPriority.store (priority, std::memory_order_relaxed);
    schedulingChanges.fetch_add (1, std::memory_order_release);

    // Workers keep the audio thread's scheduling between blocks and get it
    // here at once (one system call each, once per pool and audio thread):
    // a worker still at normal priority could otherwise wait behind every
    // other process of a busy machine before it even sees the block.
    sched_param param {};
    param.sched_priority = priority;

    for (auto& t : threads)
        pthread_setschedparam (t.native_handle(), policy, &param);
}

void WorkerThreads::takeSchedulingForBlock (SchedulingState& state) noexcept
{
    const auto changes = schedulingChanges.load (std::memory_order_acquire);

    if (changes == state.changesSeen && state.atAudioScheduling)
        return;

    state.changesSeen = changes;
    state.atAudioScheduling = true;
    sched_param param {};
    param.sched_priority = schedulingPriority.load (std::memory_order_relaxed);
    pthread_setschedparam (pthread_self(), schedulingPolicy.load (std::memory_order_relaxed), &param);
}

bool WorkerThreads::startSleeping (size_t index, std::uint32_t lastSeenGeneration) noexcept
{
    // Marked asleep before the generation is read: a block that opened
    // meanwhile, whose wakers may not have seen the mark, is seen here, and
    // the worker stays awake for it.
    beds[index].asleep.store (true, std::memory_order_seq_cst);

    if (generation.load (std::memory_order_seq_cst) == lastSeenGeneration)
        return true;

    stopSleeping (index);
    return false;
}

void WorkerThreads::stopSleeping (size_t index) noexcept
{
    // Clear the mark, unless a waker has already cleared it: its post is then
    // on its way, and taken here so that it does not cut the next sleep short.
    // Each worker has a semaphore of its own: with one shared, a worker going
    // back to sleep at once took the posts meant for the others, which then
    // slept through the block.
    if (! beds[index].asleep.exchange (false, std::memory_order_seq_cst))
        while (sem_wait (&beds[index].wakeUp) != 0 && errno == EINTR) {}
}

bool WorkerThreads::sleepUntilWoken (size_t index, std::uint32_t lastSeenGeneration) noexcept
{
    if (! startSleeping (index, lastSeenGeneration))
        return false;

    while (sem_wait (&beds[index].wakeUp) != 0 && errno == EINTR) {}

    return true;
}

bool WorkerThreads::sleepUntilWokenOr (size_t index, Clock::time_point wakeAt, std::uint32_t lastSeenGeneration) noexcept
{
    if (! startSleeping (index, lastSeenGeneration))
        return false;

    const auto sinceEpoch = std::chrono::duration_cast<std::chrono::nanoseconds> (wakeAt.time_since_epoch()).count();
    timespec until {};
    until.tv_sec = (time_t) (sinceEpoch / 1000000000);
    until.tv_nsec = (long) (sinceEpoch % 1000000000);

    for (;;)
    {
        if (sem_clockwait (&beds[index].wakeUp, CLOCK_MONOTONIC, &until) == 0)
            return true;

        if (errno == EINTR)
            continue;

        // On time.
        stopSleeping (index);
        return false;
    }
}

void WorkerThreads::run (size_t index)
{
    realtime::markCurrentThreadRealtime();
    pthread_setname_np (pthread_self(), ("GraphWorker" + std::to_string (index)).substr (0, 15).c_str());

    auto seen = generation.load (std::memory_order_acquire);
    SchedulingState scheduling;

    // Every worker keeps the audio thread's priority between blocks, so that
    // a post or a timed wake-up puts it on a core at once even on a busy
    // machine; its spins are bounded (spinTimeFor, wakeLead), so realtime and
    // hybrid workers wait alike. Realtime workers that spun at normal
    // priority between blocks and took the audio thread's priority for each
    // block (two system calls a block) were late more often: paced at
    // 2.67 ms on a busy virtual machine, 4 of them had more rounds with a
    // late block than 4 hybrid ones, and rounds in which one block in a
    // hundred was late.

    // Until the first block there is no audio to wait for: a new worker
    // sleeps at once instead of spinning beside a tree that may never need it.
    auto spinUntil = Clock::now();
    int spins = 0;

    // A worker learns the device's pace and, once the blocks come steadily,
    // sleeps only until shortly before the next one is due and spins for it
    // from there. Woken by the audio thread's post instead, it started each
    // block late and in cold caches: at 128 samples, with the blocks paced as
    // a device paces them, 4 such workers made a rig of 32 chains slower than
    // no workers at all. Without a steady pace (or a semaphore pool) it
    // sleeps until it is posted.
    const bool learnsPace = kind != ThreadPoolKind::semaphore;
    Clock::time_point lastBlockSeen {};
    Clock::duration lastInterval {}, period {};
    bool wokenByPost = true;

    while (! shouldExit.load (std::memory_order_acquire))
    {
        // Sequentially consistent, as the sleep marks: see startSleeping.
        const auto now = generation.load (std::memory_order_seq_cst);

        if (now != seen)
        {
            seen = now;
            const auto blockSeenAt = Clock::now();
            auto& joins = joinCounts[index];
            joins.joined.store (joins.joined.load (std::memory_order_relaxed) + 1, std::memory_order_relaxed);

            if (! wokenByPost)
                joins.awake.store (joins.awake.load (std::memory_order_relaxed) + 1, std::memory_order_relaxed);

            wokenByPost = false;

            // Before the first node: a worker never holds a node of the block
            // at a lower priority than the thread waiting for it.
            takeSchedulingForBlock (scheduling);

            // Even when the block is over already: a sleeper left asleep
            // now would also miss the next block.
            wakeOtherSleepers();

            player.activeWorkers.fetch_add (1, std::memory_order_seq_cst);

            if (player.blockOpen.load (std::memory_order_seq_cst))
                player.workerBusyNanos.fetch_add (player.runReadyNodes (*scratchMidi[index], (int) index + 1), std::memory_order_relaxed);

            player.activeWorkers.fetch_sub (1, std::memory_order_seq_cst);

            spinUntil = Clock::now() + spinTimeFor (kind);
            spins = 0;

            if (learnsPace)
            {
                // Blocks count as steady when two intervals in a row agree
                // within a quarter; a worker that slept through a block sees a
                // doubled interval and waits for two more.
                const auto interval = blockSeenAt - lastBlockSeen;
                const bool steady = lastBlockSeen != Clock::time_point {} && interval > Clock::duration::zero()
                                    && interval < std::chrono::milliseconds (100)
                                    && std::abs ((interval - lastInterval).count()) * 4 < interval.count();
                period = steady ? interval : Clock::duration::zero();
                lastInterval = interval;
                lastBlockSeen = blockSeenAt;
            }

            continue;
        }

        if (++spins < 64)
        {
            spinPause();
            continue;
        }

        spins = 0;

        const auto current = Clock::now();

        if (current < spinUntil)
        {
            std::this_thread::yield();
            continue;
        }

        if (period > Clock::duration::zero())
        {
            const auto due = lastBlockSeen + period;
            const auto wakeAt = due - wakeLead;

            if (current < wakeAt && ! (wokenByPost = sleepUntilWokenOr (index, wakeAt, seen)))
            {
                // Awake ahead of the block: spin until it comes, or give up
                // a little after it was due (the device stopped or slowed).
                spinUntil = due + spinTimeFor (kind);
                continue;
            }

            // Due and not come: the pace is lost until blocks are steady again.
            if (current >= wakeAt)
                period = Clock::duration::zero();
        }
        else
        {
            wokenByPost = sleepUntilWoken (index, seen);
        }

        spinUntil = Clock::now() + spinTimeFor (kind);
    }
}

} // namespace nodeplayer
