// What level meters cost, each side against a reference in the same run:
//
// - the audio thread: feeding 200 meter sources with one 512-sample stereo
//   block each (inputs and outputs) while a display reads every source at its
//   refresh pace (83 ms of audio, every 8 blocks) on a thread of its own, as
//   the message thread does; against the bare peak scan of the same blocks.
//   Sources nobody reads are not fed, so without the display this would time
//   the skip, not the feed;
// - the message thread: one MeterUpdater tick over 200 meters (two channels
//   each, sources fed so that the shown levels keep moving), against a bare
//   loop reading the same 400 levels.
//
//   MeterBench [--quick]        (KESTRUM_BENCH_QUICK=1 works too)
//
// A full run exits with 1 when a target is missed.

#include "processors/MeterSource.h"
#include "ui/toolkit/meters/LevelMeter.h"
#include "ui/toolkit/meters/MeterUpdater.h"

#include "BenchAudioThread.h"
#include "BenchEnvironment.h"
#include "BenchTargets.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <thread>
#include <vector>

namespace
{
using Clock = std::chrono::steady_clock;
constexpr int numMeters = 200;
constexpr int blockSize = 512;

template <typename Step>
double nanosecondsPerStep (int steps, Step&& step)
{
    const auto start = Clock::now();

    for (int i = 0; i < steps; ++i)
        step (i);

    return std::chrono::duration<double, std::nano> (Clock::now() - start).count() / steps;
}

// Plays `blocks` blocks on the calling thread: `prepare` untimed before each
// (the block's samples, the display's turn), then `play` timed; returns the
// per-block times.
template <typename Prepare, typename Play>
std::vector<std::int64_t> playBlocks (int blocks, Prepare&& prepare, Play&& play)
{
    std::vector<std::int64_t> nanos;
    nanos.reserve ((size_t) blocks);

    for (int i = 0; i < blocks; ++i)
    {
        prepare (i);
        const auto start = Clock::now();
        play();
        nanos.push_back (benchaudio::nanosSince (start));
    }

    return nanos;
}

// The display: a thread of its own that reads every source's levels once per
// refresh (83 ms of audio, counted in the blocks the audio side played), as
// the meter updater does on the message thread. Blocks here follow each
// other much faster than a device plays them, so the audio side waits,
// untimed, for each refresh that is due: the display then keeps its pace in
// the audio's time, however busy the machine is.
class DisplayReads
{
public:
    ~DisplayReads() { stop(); }

    void start (const std::vector<std::unique_ptr<MeterSource>>& sources)
    {
        stop();
        blocks.store (0);
        refreshesThisRound.store (0);
        running.store (true);
        reader = std::thread ([this, &sources]
        {
            std::int64_t nextRefresh = 0;

            while (running.load())
            {
                if (blocks.load() < nextRefresh)
                {
                    std::this_thread::yield();
                    continue;
                }

                // A round's first read may only ask for the levels.
                const bool counted = nextRefresh > 0;
                nextRefresh += blocksPerRefresh;
                ++refreshes;

                for (auto& source : sources)
                {
                    const auto level = source->getLevel (0, true) + source->getLevel (1, true)
                                     + source->getLevel (0, false) + source->getLevel (1, false);

                    if (counted)
                    {
                        ++reads;
                        fedReads += level > 0.0f ? 1 : 0;
                    }
                }

                refreshesThisRound.fetch_add (1);
            }
        });
    }

    void stop()
    {
        running.store (false);

        if (reader.joinable())
            reader.join();
    }

    // Audio side, untimed, before block `index` of the round: waits for the
    // refresh due at that block.
    void waitForRefreshDue (int index) const noexcept
    {
        if (index % blocksPerRefresh != 0)
            return;

        while (refreshesThisRound.load() <= index / blocksPerRefresh)
            std::this_thread::yield();
    }

    // Audio side, after each block.
    void blockPlayed() noexcept { blocks.fetch_add (1, std::memory_order_relaxed); }

    // After stop().
    int getRefreshes() const { return refreshes; }
    double getShareFed() const { return reads > 0 ? (double) fedReads / (double) reads : 0.0; }

private:
    static constexpr int blocksPerRefresh = (int) (0.083 * 48000.0 / blockSize + 0.5);

    std::thread reader;
    std::atomic<bool> running { false };
    std::atomic<std::int64_t> blocks { 0 };
    std::atomic<int> refreshesThisRound { 0 };
    int refreshes = 0;             // reader thread while it runs
    std::int64_t reads = 0, fedReads = 0;
};

void report (const char* what, double measured, double reference)
{
    std::printf ("%-44s %12.0f ns   reference %12.0f ns   ratio %6.2f\n", what, measured, reference, measured / reference);
}
} // namespace

int main (int argc, char** argv)
{
    BenchEnvironment environment (argc, argv);
    juce::ScopedJuceInitialiser_GUI gui;
    const int steps = environment.quick ? 200 : 5000;

    std::vector<std::unique_ptr<MeterSource>> sources;
    juce::AudioBuffer<float> block (2, blockSize);

    for (int i = 0; i < numMeters; ++i)
    {
        sources.push_back (std::make_unique<MeterSource>());
        sources.back()->setNumChannels (2, 2);
    }

    // Audio side: a block whose peak changes every time, so every store happens.
    auto fill = [&] (int step)
    {
        for (int ch = 0; ch < 2; ++ch)
            juce::FloatVectorOperations::fill (block.getWritePointer (ch), 0.001f * (float) (step % 900 + 1), blockSize);
    };

    const int rounds = environment.quick ? 1 : 7;
    const int blocksPerRound = environment.quick ? 200 : 2000;
    std::vector<double> feedRounds, scanRounds, feedP99Rounds, scanP99Rounds;
    std::vector<std::int64_t> feedNanos, scanNanos;
    DisplayReads display;
    volatile float sink = 0.0f;

    // The blocks play on an audio thread of their own, real-time where the
    // application's would be; busy: it and the display.
    const auto audioThreadRealtime = benchaudio::runOnAudioThread (benchaudio::decideRealtime (environment.quick, 2), [&]
    {
        for (int round = 0; round < rounds; ++round)
        {
            display.start (sources);
            const auto feed = playBlocks (blocksPerRound, [&] (int i) { fill (i); display.waitForRefreshDue (i); }, [&]
            {
                for (auto& source : sources)
                {
                    source->updateInputLevels (block);
                    source->updateOutputLevels (block);
                }

                display.blockPlayed();
            });
            display.stop();

            const auto scan = playBlocks (blocksPerRound, fill, [&]
            {
                float peak = 0.0f;

                for (int i = 0; i < numMeters * 2; ++i)
                    for (int ch = 0; ch < 2; ++ch)
                        peak += block.getMagnitude (ch, 0, blockSize);

                sink = peak;
            });

            feedNanos.insert (feedNanos.end(), feed.begin(), feed.end());
            scanNanos.insert (scanNanos.end(), scan.begin(), scan.end());
            const auto feedRound = benchaudio::summarise (feed), scanRound = benchaudio::summarise (scan);
            feedRounds.push_back (feedRound.medianMicros);
            scanRounds.push_back (scanRound.medianMicros);
            feedP99Rounds.push_back (feedRound.p99Micros);
            scanP99Rounds.push_back (scanRound.p99Micros);
        }
    });

    // Message side: the meters as the program builds them, not on screen.
    MeterUpdater updater;
    std::vector<std::unique_ptr<LevelMeter>> meters;

    for (auto& source : sources)
    {
        meters.push_back (std::make_unique<LevelMeter> (false));
        meters.back()->setSize (16, 100);
        meters.back()->setSource (source.get());
    }

    const auto tick = nanosecondsPerStep (steps, [&] (int step)
    {
        fill (step);
        sources[(size_t) (step % numMeters)]->updateOutputLevels (block);
        updater.timerCallback();
    });
    const auto read = nanosecondsPerStep (steps, [&] (int step)
    {
        fill (step);
        sources[(size_t) (step % numMeters)]->updateOutputLevels (block);
        float total = 0.0f;

        for (auto& source : sources)
            total += source->getLevel (0, false) + source->getLevel (1, false);

        sink = total;
    });

    (void) sink;
    double load[3] {};
    getloadavg (load, 3);
    std::printf ("Level meters, %d meters of 2 channels, %d-sample blocks (%s run, %s, load average %.1f, blocks at %s)\n", numMeters,
                 blockSize, environment.quick ? "quick" : "full", benchaudio::describeCpus().c_str(), load[0],
                 audioThreadRealtime ? "SCHED_FIFO" : "normal priority");

    const auto feedStats = benchaudio::summarise (feedNanos), scanStats = benchaudio::summarise (scanNanos);
    std::printf ("audio thread, per block: feed all sources median %.1f us (p99 %.1f), bare peak scan %.1f us (p99 %.1f)\n",
                 feedStats.medianMicros, feedStats.p99Micros, scanStats.medianMicros, scanStats.p99Micros);
    std::printf ("  the display read every source %d times; %.1f %% of those reads (after each source's first) found levels\n",
                 display.getRefreshes(), 100.0 * display.getShareFed());
    report ("message thread: one MeterUpdater tick", tick, read);

    BenchTargets targets (environment.quick);
    std::printf ("Targets:\n");
    targets.check (display.getRefreshes() > 1 && display.getShareFed() >= 0.99,
                   "the display's reads found the sources fed (%.1f %% of %d refreshes), so the feed was timed, not its skip",
                   100.0 * display.getShareFed(), display.getRefreshes());
    targets.atMost (benchaudio::medianRoundRatio (feedRounds, scanRounds), 1.25,
                    "audio thread: feeding 200 read sources / the bare peak scan of the same blocks (median of %d round ratios)",
                    rounds);
    // A meter that is cheap on average but slow now and then still costs the
    // block it is slow in: the p99 is judged too, against the scan's own p99.
    targets.atMost (benchaudio::medianRoundRatio (feedP99Rounds, scanP99Rounds), 1.5,
                    "audio thread: feeding 200 read sources / the bare peak scan, p99 per block (median of %d round ratios; "
                    "p99 over all rounds %.1f / %.1f us)",
                    rounds, feedStats.p99Micros, scanStats.p99Micros);
    meters.clear();
    return targets.finish();
}
