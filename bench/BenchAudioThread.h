#pragma once

#include "engine/nodeplayer/WorkerCount.h"

#include "BenchEnvironment.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include <pthread.h>
#include <sched.h>

// How the benchmarks play blocks: as the application does. Engines and their
// worker pools are built on the calling thread, which stays at normal
// priority like the message thread; the blocks run on a thread of their own
// that takes SCHED_FIFO as a JACK client's process thread has it. Threads
// created from a SCHED_FIFO thread inherit it, so a benchmark that raised its
// main thread first would measure workers the application never gets.
namespace benchaudio
{
using Clock = std::chrono::steady_clock;

// The real-time priority JACK's default set-up gives its clients.
constexpr int audioPriority = 10;

// The calling thread takes SCHED_FIFO; false when the system refuses it.
inline bool makeCurrentThreadRealtime()
{
    sched_param param {};
    param.sched_priority = audioPriority;
    return pthread_setschedparam (pthread_self(), SCHED_FIFO, &param) == 0;
}

// The busy threads of a benchmark that plays an engine with 4 workers: the
// audio thread and the workers.
constexpr int busyThreadsWithWorkers = 5;

// Whether a run plays its audio thread real-time, as the application's audio
// thread runs. Not in a quick run (CI, on a machine busy with other builds),
// not with KESTRUM_BENCH_RT=0, and, as the application sizes its workers, only
// where the CPUs this process may use (its affinity) give each of
// `busyThreads` busy threads a CPU and leave one for everything else: with
// fewer, real-time threads would starve the rest of the machine. Says so when
// the CPUs are too few.
inline bool decideRealtime (bool quick, int busyThreads)
{
    if (quick || ! BenchEnvironment::isSet ("KESTRUM_BENCH_RT", true))
        return false;

    const auto cpus = nodeplayer::getUsableCpuCount();

    if (cpus >= busyThreads + 1)
        return true;

    std::printf ("this process may use %d CPUs, fewer than the %d that %d busy threads and one for the rest need: "
                 "its threads run at normal priority\n", cpus, busyThreads + 1, busyThreads);
    return false;
}

// Where this process may use too few CPUs for the workers a benchmark asks of
// an engine, the engine, as the application, runs fewer: says so.
inline void noteWorkersGiven (int asked)
{
    const auto cpus = nodeplayer::getUsableCpuCount();

    if (const auto given = nodeplayer::getWorkerCountFor (cpus, asked); given < asked)
        std::printf ("this process may use %d CPUs: the engines asked for %d workers ran %d\n", cpus, asked, given);
}

// The CPUs this process may use, of the machine's, for a run's heading.
inline std::string describeCpus()
{
    return std::to_string (nodeplayer::getUsableCpuCount()) + " of " + std::to_string (std::thread::hardware_concurrency())
         + " CPUs usable";
}

// Says once per run that the system refused a real-time thread asked for.
inline void noteRealtimeRefused (bool asked, bool got)
{
    static bool said = false;

    if (asked && ! got && ! said)
    {
        said = true;
        std::printf ("the system refused SCHED_FIFO %d (no real-time rights): the audio thread runs at normal priority\n",
                     audioPriority);
    }
}

inline std::string describeScheduling (bool realtime)
{
    return realtime ? "SCHED_FIFO " + std::to_string (audioPriority) + " (engines built at normal priority)"
                    : std::string ("normal priority");
}

// Runs `play` on a new thread, real-time when `realtime` is set and allowed,
// and waits for it. Returns whether the thread really ran real-time.
template <typename Play>
bool runOnAudioThread (bool realtime, Play&& play)
{
    bool gotRealtime = false;

    std::thread audio ([&]
    {
        gotRealtime = realtime && makeCurrentThreadRealtime();
        play();
    });

    audio.join();
    noteRealtimeRefused (realtime, gotRealtime);
    return gotRealtime;
}

// The machine's own stalls: `numThreads` threads spin at the block thread's
// scheduling for `length`, each noting the gaps between its clock readings
// (time it was off its core: interrupts, other threads, a virtual machine's
// host). No engine's blocks can be steadier than this; a block spread over
// five threads waits for whichever of them stalled.
struct Stalls
{
    double lostShare = 0;               // of the threads' time, in gaps over 20 us
    double over100PerThreadSecond = 0;  // gaps over 100 us
    double longestMicros = 0;
};

inline Stalls measureStalls (int numThreads, bool realtime, std::chrono::milliseconds length)
{
    struct Seen
    {
        std::int64_t lostNanos = 0, longestNanos = 0;
        int over100 = 0;
    };

    std::vector<Seen> seen ((size_t) numThreads);
    std::vector<std::thread> threads;

    for (int t = 0; t < numThreads; ++t)
        threads.emplace_back ([&, t]
        {
            if (realtime)
                makeCurrentThreadRealtime();

            auto& mine = seen[(size_t) t];
            auto last = Clock::now();
            const auto end = last + length;

            while (last < end)
            {
                const auto now = Clock::now();
                const auto gap = std::chrono::duration_cast<std::chrono::nanoseconds> (now - last).count();

                if (gap > 20'000)
                {
                    mine.lostNanos += gap;
                    mine.over100 += gap > 100'000 ? 1 : 0;
                    mine.longestNanos = std::max (mine.longestNanos, (std::int64_t) gap);
                }

                last = now;
            }
        });

    for (auto& thread : threads)
        thread.join();

    Stalls stalls;
    const auto seconds = std::chrono::duration<double> (length).count() * numThreads;

    for (const auto& mine : seen)
    {
        stalls.lostShare += (double) mine.lostNanos * 1.0e-9 / seconds;
        stalls.over100PerThreadSecond += mine.over100 / seconds;
        stalls.longestMicros = std::max (stalls.longestMicros, (double) mine.longestNanos / 1000.0);
    }

    return stalls;
}

// A device leaves its callback thread idle between blocks; blocks played back
// to back at real-time priority would run into the kernel's limit on
// real-time time (950 ms a second) and be stopped for 50 ms. A short untimed
// rest now and then keeps the thread within it.
class RealtimeRest
{
public:
    explicit RealtimeRest (bool isRealtime) : realtime (isRealtime) {}

    void restIfDue()
    {
        if (! realtime || Clock::now() - lastRest < std::chrono::milliseconds (200))
            return;

        std::this_thread::sleep_for (std::chrono::milliseconds (40));
        lastRest = Clock::now();
    }

private:
    const bool realtime;
    Clock::time_point lastRest = Clock::now();
};

// A device's pace: each block starts one block length after the one before
// (at once when one ran late), the block thread asleep in between as a
// device's callback thread is. Without pacing, blocks run back to back.
class DevicePace
{
public:
    DevicePace (bool paced, double blockSeconds)
        : enabled (paced), period (std::chrono::duration_cast<Clock::duration> (std::chrono::duration<double> (blockSeconds)))
    {
    }

    void waitForTheDevice()
    {
        if (! enabled)
            return;

        nextBlock = std::max (nextBlock + period, Clock::now() - period);
        std::this_thread::sleep_until (nextBlock);
    }

private:
    const bool enabled;
    const Clock::duration period;
    Clock::time_point nextBlock = Clock::now();
};

inline std::int64_t nanosSince (Clock::time_point start)
{
    return std::chrono::duration_cast<std::chrono::nanoseconds> (Clock::now() - start).count();
}

// Per-block figures: medians, p99 and worst, never means (one preempted block
// moves a mean more than a thousand good ones).
struct BlockStats
{
    double medianMicros = 0, p99Micros = 0, worstMicros = 0;
};

inline BlockStats summarise (std::vector<std::int64_t> nanos)
{
    BlockStats s;

    if (nanos.empty())
        return s;

    std::sort (nanos.begin(), nanos.end());
    const auto at = [&] (double q) { return (double) nanos[std::min (nanos.size() - 1, (size_t) (q * (double) nanos.size()))] / 1000.0; };
    s.medianMicros = at (0.5);
    s.p99Micros = at (0.99);
    s.worstMicros = (double) nanos.back() / 1000.0;
    return s;
}

// The ratio of two cases played in the same rounds: the median over the
// rounds of the ratio of their medians within a round, so that a slow spell
// of the machine, which falls on both cases of a round alike, cancels out.
inline double medianRoundRatio (const std::vector<double>& a, const std::vector<double>& b)
{
    std::vector<double> ratios;

    for (size_t i = 0; i < std::min (a.size(), b.size()); ++i)
        if (b[i] > 0)
            ratios.push_back (a[i] / b[i]);

    if (ratios.empty())
        return 0.0;

    std::sort (ratios.begin(), ratios.end());
    const auto mid = ratios.size() / 2;
    return ratios.size() % 2 == 1 ? ratios[mid] : 0.5 * (ratios[mid - 1] + ratios[mid]);
}
} // namespace benchaudio
