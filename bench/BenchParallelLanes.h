#pragma once

#include "BenchAudioThread.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include <pthread.h>
#include <sched.h>
#include <semaphore.h>

// The reference for parallel cases: a block's work dealt out by hand over the
// block thread (lane 0) and a few helper threads, without any engine, each
// lane always running the same share. It shows what spreading that work over
// threads gains on this machine, and how steady such blocks can be here: the
// machine's own interruptions hit a block spread over five threads five times
// as often as one played on a single thread.
//
// The helpers are created with the lanes, at the creating thread's (normal)
// priority like the engines' pools. From roundStarts to roundEnds they spin
// on a block counter, so that a block never waits for a helper to wake;
// between rounds they sleep. They spin at the block thread's scheduling when
// blocks come back to back; with paced blocks they stay at normal priority,
// since a real-time thread spinning through a round of seconds would meet
// the kernel's limit on real-time time and be stopped for 50 ms a second.
namespace benchaudio
{
class SpinningLanes
{
public:
    // `work (lane)` runs one lane's share of a block; `helperStarts`, when
    // given, runs first on each helper thread.
    SpinningLanes (int numberOfHelpers, std::function<void (int lane)> laneWork, std::function<void()> helperStarts = {})
        : numHelpers (numberOfHelpers), work (std::move (laneWork)), laneNanos ((size_t) numberOfHelpers + 1)
    {
        sem_init (&wakeUp, 0, 0);

        for (int t = 1; t <= numHelpers; ++t)
            helpers.emplace_back ([this, t, helperStarts]
            {
                if (helperStarts)
                    helperStarts();

                runHelper (t);
            });
    }

    ~SpinningLanes()
    {
        exiting.store (true);

        for (size_t t = 0; t < helpers.size(); ++t)
            sem_post (&wakeUp);

        for (auto& h : helpers)
            h.join();

        sem_destroy (&wakeUp);
    }

    int numThreads() const { return numHelpers + 1; }

    // Block thread: the helpers start spinning, at its scheduling if asked.
    void roundStarts (bool atBlockScheduling)
    {
        sched_param param {};
        const auto policy = sched_getscheduler (0);
        sched_getparam (0, &param);

        if (atBlockScheduling)
            for (auto& h : helpers)
                pthread_setschedparam (h.native_handle(), policy, &param);

        active.store (true);

        for (size_t t = 0; t < helpers.size(); ++t)
            sem_post (&wakeUp);
    }

    // Any thread: the helpers go back to normal priority and sleep.
    void roundEnds()
    {
        active.store (false);
        sched_param param {};

        for (auto& h : helpers)
            pthread_setschedparam (h.native_handle(), SCHED_OTHER, &param);
    }

    // Block thread, between roundStarts and roundEnds: every lane's share of
    // one block; returns when all are done.
    void runBlock()
    {
        pending.store (numHelpers, std::memory_order_relaxed);
        generation.fetch_add (1, std::memory_order_seq_cst);
        runLane (0);

        while (pending.load (std::memory_order_acquire) != 0)
            pause();
    }

    // The last block's time spent in the lanes' work, summed over the threads.
    std::int64_t lastWorkNanos() const
    {
        std::int64_t sum = 0;

        for (auto n : laneNanos)
            sum += n;

        return sum;
    }

private:
    static void pause()
    {
#if defined(__x86_64__) || defined(__i386__)
        __builtin_ia32_pause();
#endif
    }

    void runLane (int t)
    {
        const auto start = Clock::now();
        work (t);
        laneNanos[(size_t) t] = nanosSince (start);
    }

    void runHelper (int t)
    {
        // Not the counter's value when this thread starts: the first block
        // may have been opened before then.
        std::uint32_t seen = 0;

        while (! exiting.load())
        {
            if (! active.load())
            {
                sem_wait (&wakeUp);
                continue;
            }

            const auto now = generation.load (std::memory_order_acquire);

            if (now == seen)
            {
                pause();
                continue;
            }

            seen = now;
            runLane (t);
            pending.fetch_sub (1, std::memory_order_release);
        }
    }

    const int numHelpers;
    const std::function<void (int)> work;
    std::vector<std::int64_t> laneNanos; // each written by its own lane, read after the block
    std::vector<std::thread> helpers;
    std::atomic<std::uint32_t> generation { 0 };
    std::atomic<int> pending { 0 };
    std::atomic<bool> active { false }, exiting { false };
    sem_t wakeUp;
};
} // namespace benchaudio
