// What level meters cost, each side against a reference in the same run:
//
// - the message thread: one MeterUpdater tick over 200 meters (two channels
//   each, sources fed so that the shown levels keep moving), against a bare
//   loop reading the same 400 levels;
// - the audio thread: feeding 200 meter sources with one 512-sample stereo
//   block each (inputs and outputs), against the bare peak scan of the same
//   blocks.
//
//   MeterBench [--quick]        (KESTRUM_BENCH_QUICK=1 works too)

#include "processors/MeterSource.h"
#include "ui/toolkit/meters/LevelMeter.h"
#include "ui/toolkit/meters/MeterUpdater.h"

#include "BenchEnvironment.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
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

    // A source nobody reads stops being fed after 4096 updates (2048 blocks);
    // the run stays below that, so every block pays the full feed.
    const int feedSteps = std::min (steps, 1500);
    volatile float sink = 0.0f;
    const auto feed = nanosecondsPerStep (feedSteps, [&] (int step)
    {
        fill (step);

        for (auto& source : sources)
        {
            source->updateInputLevels (block);
            source->updateOutputLevels (block);
        }
    });
    const auto scan = nanosecondsPerStep (feedSteps, [&] (int step)
    {
        fill (step);
        float peak = 0.0f;

        for (int i = 0; i < numMeters * 2; ++i)
            for (int ch = 0; ch < 2; ++ch)
                peak += block.getMagnitude (ch, 0, blockSize);

        sink = peak;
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
    std::printf ("Level meters, %d meters of 2 channels, %d-sample blocks\n", numMeters, blockSize);
    report ("audio thread: feed all sources per block", feed, scan);
    report ("message thread: one MeterUpdater tick", tick, read);
    meters.clear();
    return 0;
}
