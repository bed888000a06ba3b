// Recall of a global snapshot, and a routing change with its graph rebuild,
// on a rig of 64 chains of 4 VST3 gain plug-ins while audio runs: the time
// each takes on the message thread, and what it does to the audio. The device
// of the test suite calls back at the real pace (256 samples at 48 kHz,
// sleeping 5.33 ms after each block); a second audio callback notes the gaps
// between blocks. Every gap holds that sleep, so a gap's growth is the extra
// work of a block: the worst gap over all windows in which a recall or a
// change ran is judged against the worst gap over equally long windows
// without one, in the same run, and the mean gap of the windows with and
// without gives the extra work per block, judged for a recall beside the
// longest the message thread was held by one of its steps (a recall is
// paced one step per block, as the snapshot list paces it). The device's thread takes
// SCHED_FIFO at its first block, as a JACK client's process thread has it;
// the engine was built at normal priority before.
//
//   GlobalSnapshotBench [--quick] [google-benchmark flags]
//
// A full run exits with 1 when a target is missed.
#include "engine/AudioCore.h"
#include "processors/chains/ChainManager.h"
#include "processors/snapshots/GlobalSnapshot.h"
#include "processors/snapshots/GlobalSnapshotRecallSteps.h"
#include "processors/plugins/PluginContainer.h"
#include "processors/chains/ProcessorChain.h"
#include "project/DataModule.h"
#include "support/TestAudioDeviceType.h"
#include "support/TestPlugins.h"
#include "support/TestProcessors.h"

#include "BenchAudioThread.h"
#include "BenchEnvironment.h"
#include "BenchTargets.h"

#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <time.h>

namespace
{
constexpr int numChains = 64;
constexpr int pluginsPerChain = 4;
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 256;
// What a recall of the whole rig may cost while the show plays: a small part
// of each block, and no stall of the interface a user would notice.
constexpr double maxRecallWorkPerBlockUs = 100.0;
constexpr double maxRecallStepMs = 16.0;

// Audio thread: notes the longest gap between two blocks since the message
// thread last took it (exchange), in high-resolution ticks.
class BlockGapProbe : public juce::AudioIODeviceCallback
{
public:
    explicit BlockGapProbe (bool makeRealtime) : wantRealtime (makeRealtime) {}

    void audioDeviceIOCallbackWithContext (const float* const*, int, float* const* outputs, int numOutputs, int numSamples,
                                           const juce::AudioIODeviceCallbackContext&) override
    {
        if (wantRealtime && ! triedRealtime)
        {
            triedRealtime = true;
            isRealtime.store (benchaudio::makeCurrentThreadRealtime());
        }

        for (int c = 0; c < numOutputs; ++c)
            if (outputs[c] != nullptr)
                juce::FloatVectorOperations::clear (outputs[c], numSamples);

        const auto now = juce::Time::getHighResolutionTicks();
        const auto previous = last.exchange (now);

        if (previous != 0)
        {
            const auto gap = now - previous;
            auto worst = worstGap.load();

            while (gap > worst && ! worstGap.compare_exchange_weak (worst, gap)) {}

            gapTicks.fetch_add (gap);
            gaps.fetch_add (1);
        }

        blocks.fetch_add (1);
    }

    void audioDeviceAboutToStart (juce::AudioIODevice*) override {}
    void audioDeviceStopped() override {}

    // Message thread: the worst and the mean gap since the last call, in
    // milliseconds.
    struct Gaps
    {
        double worstMs = 0, meanMs = 0;
    };

    Gaps takeGaps()
    {
        const auto ms = [] (juce::int64 ticks) { return juce::Time::highResolutionTicksToSeconds (ticks) * 1000.0; };
        const auto count = gaps.exchange (0);
        const auto sum = gapTicks.exchange (0);
        return { ms (worstGap.exchange (0)), count > 0 ? ms (sum) / (double) count : 0.0 };
    }

    std::atomic<juce::int64> last { 0 };      // audio thread
    std::atomic<juce::int64> worstGap { 0 };  // audio thread raises, message thread takes
    std::atomic<juce::int64> gapTicks { 0 };  // audio thread adds, message thread takes
    std::atomic<juce::int64> gaps { 0 };
    std::atomic<int> blocks { 0 };
    std::atomic<bool> isRealtime { false };

private:
    const bool wantRealtime;
    bool triedRealtime = false; // audio thread
};

// A node fed by channel 0 of every chain, one input each: counts the blocks in
// which at least one chain delivered silence although its input never is.
class SilenceProbe : public TestProcessor
{
public:
    SilenceProbe() : TestProcessor (numChains) {}

    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&) override
    {
        for (int c = 0; c < buffer.getNumChannels(); ++c)
        {
            if (buffer.getMagnitude (c, 0, buffer.getNumSamples()) == 0.0f)
            {
                silentBlocks.fetch_add (1);
                break;
            }
        }

        buffer.clear();
    }

    std::atomic<int> silentBlocks { 0 }; // audio thread counts, message thread reads
};

struct Rig
{
    explicit Rig (bool realtimeAudio) : probe (realtimeAudio)
    {
        auto& core = *data->getAudioCore();
        core.addAudioDeviceType (std::make_unique<TestAudioDeviceType> (2, 2));
        error = core.initialise (2, 2, nullptr, false, "Test Device");
        device = TestAudioDevice::getLastOpened();

        if (device == nullptr || core.getCurrentAudioDevice() == nullptr)
        {
            error = "the test device did not open " + error;
            return;
        }

        // The device's channels reach the router's hardware nodes.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
        const auto gain = testplugins::describe (testplugins::Kind::gain);

        for (int c = 0; c < numChains && error.isEmpty(); ++c)
        {
            auto chain = core.getChainManager()->createChain ("Chain " + juce::String (c + 1));
            juce::AudioProcessor::BusesLayout stereo;
            stereo.inputBuses.add (juce::AudioChannelSet::stereo());
            stereo.outputBuses.add (juce::AudioChannelSet::stereo());
            chain->changeBusesLayout (stereo);

            for (int p = 0; p < pluginsPerChain; ++p)
            {
                std::shared_ptr<PluginContainer> plugin;
                data->addPlugin (plugin, gain, 0, false, chain.get());

                if (plugin == nullptr)
                {
                    error = "the gain plug-in did not load";
                    break;
                }

                chain->insertPlugin (plugin, -1);
                plugins.push_back (plugin);
            }

            const auto node = (std::uint32_t) chain->getProcessorId();
            chainNodeIds.push_back (node);
            auto& router = *core.getRouter();

            if (c == 0)
                router.addNode (silenceProbe, silenceProbeNodeId);

            if (! (router.addConnection (AudioEngine::hardwareInputNodeId, node, 0, 0, false)
                   && router.addConnection (node, AudioEngine::hardwareOutputNodeId, 0, 0, false)
                   && router.addConnection (node, silenceProbeNodeId, 0, c, false)))
                error = "the chains could not be connected";
        }

        core.addAudioCallback (&probe);
        core.resumeProcessing();
        device->setFreeRunning (true);
        setParameters (0.25f);
        snapshot = std::make_unique<GlobalSnapshot> (data.get(), nullptr, nullptr);
        snapshot->capture();
    }

    ~Rig()
    {
        auto& core = *data->getAudioCore();
        core.removeAudioCallback (&probe);
        core.suspendProcessing();
        core.closeAudioDevice();
    }

    // Every plug-in's gain and first auxiliary parameter, so that each
    // recall has real work to do.
    void setParameters (float value)
    {
        for (auto& plugin : plugins)
        {
            const auto parameters = plugin->getPluginParameters();
            parameters[0]->setValueNotifyingHost (value);
            parameters[1]->setValueNotifyingHost (1.0f - value);
        }

        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    }

    void waitBlocks (int n)
    {
        const auto target = probe.blocks.load() + n;

        while (probe.blocks.load() < target)
            juce::Thread::sleep (1);
    }

    DataModule::Ptr data { new DataModule (false) };
    TestAudioDevice* device = nullptr;
    std::vector<std::shared_ptr<PluginContainer>> plugins;
    std::vector<std::uint32_t> chainNodeIds;
    std::unique_ptr<GlobalSnapshot> snapshot;
    BlockGapProbe probe;
    std::shared_ptr<SilenceProbe> silenceProbe = std::make_shared<SilenceProbe>();
    static constexpr std::uint32_t silenceProbeNodeId = 999999;
    juce::String error;
};

Rig* rig = nullptr;

// What one case's windows saw: the message thread's work, the worst gap of
// each window with that work and of an equally long window without it, and
// the blocks in which a chain fell silent.
struct Windows
{
    std::vector<double> workMs, gapsWithMs, gapsWithoutMs, meanGapsWithMs, meanGapsWithoutMs;
    // Recalls only: the longest step by the clock and by the message
    // thread's own CPU time, and the steps per recall.
    std::vector<double> longestStepMs, longestStepCpuMs, steps;
    int silentWith = 0, silentWithout = 0;
};

Windows recalls, routingChanges;
int refusedRoutingChanges = 0; // a refused change rebuilds nothing new: the run fails

double threadCpuMs()
{
    timespec now {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &now);
    return (double) now.tv_sec * 1000.0 + (double) now.tv_nsec / 1.0e6;
}

double percentile (std::vector<double> values, double fraction)
{
    if (values.empty())
        return 0.0;

    std::sort (values.begin(), values.end());
    return values[(size_t) std::lround (fraction * (double) (values.size() - 1))];
}

// One window: the work, timed, then blocksAfter more blocks so that a block
// the work held up (or the first blocks of what it changed) is counted; then
// the reference window, as long, in which the message thread does only
// `idle` (given the window's length): sleep, or the same waits for blocks
// that the work did between its steps.
template <typename Work, typename Idle>
void measureWindow (benchmark::State& state, Windows& windows, int blocksAfter, Work&& work, Idle&& idle)
{
    rig->waitBlocks (2);
    rig->probe.takeGaps();
    auto silentBefore = rig->silenceProbe->silentBlocks.load();
    state.ResumeTiming();

    const auto start = juce::Time::getMillisecondCounterHiRes();
    work();
    const auto took = juce::Time::getMillisecondCounterHiRes() - start;

    state.PauseTiming();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
    rig->waitBlocks (blocksAfter);
    const auto windowMs = juce::Time::getMillisecondCounterHiRes() - start;
    const auto with = rig->probe.takeGaps();
    windows.gapsWithMs.push_back (with.worstMs);
    windows.meanGapsWithMs.push_back (with.meanMs);
    windows.silentWith += rig->silenceProbe->silentBlocks.load() - silentBefore;
    silentBefore = rig->silenceProbe->silentBlocks.load();
    windows.workMs.push_back (took);

    idle (windowMs);
    const auto without = rig->probe.takeGaps();
    windows.gapsWithoutMs.push_back (without.worstMs);
    windows.meanGapsWithoutMs.push_back (without.meanMs);
    windows.silentWithout += rig->silenceProbe->silentBlocks.load() - silentBefore;
    juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
}

constexpr int recallBlocksAfter = 2;

// Each iteration: parameters moved away, then the recall.
void BM_RecallWhileAudioRuns (benchmark::State& state)
{
    for (auto _ : state)
    {
        state.PauseTiming();
        rig->setParameters (0.75f);
        double longestStepMs = 0.0, longestStepCpuMs = 0.0;
        int steps = 0;

        // Paced as the snapshot list paces it: one step per block.
        measureWindow (state, recalls, recallBlocksAfter, [&]
        {
            GlobalSnapshotRecallSteps recall (*rig->snapshot);

            while (! recall.isFinished())
            {
                if (steps++ > 0)
                    rig->waitBlocks (1);

                const auto start = juce::Time::getMillisecondCounterHiRes();
                const auto cpuStart = threadCpuMs();
                recall.performStep();
                longestStepCpuMs = std::max (longestStepCpuMs, threadCpuMs() - cpuStart);
                longestStepMs = std::max (longestStepMs, juce::Time::getMillisecondCounterHiRes() - start);
            }
        },
        [&] (double)
        {
            // The paced recall's waits for blocks, without its steps: the
            // polling message thread costs the blocks a little by itself.
            for (int i = 1; i < steps; ++i)
                rig->waitBlocks (1);

            juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
            rig->waitBlocks (recallBlocksAfter);
        });
        recalls.longestStepMs.push_back (longestStepMs);
        recalls.longestStepCpuMs.push_back (longestStepCpuMs);
        recalls.steps.push_back (steps);
        state.ResumeTiming();
    }

    state.counters["plugins"] = (double) rig->plugins.size();
}

// Each iteration adds or removes one chain's connection to the second output
// channel and rebuilds the processing graph at once (timed); the router's own
// rebuild follows on the message loop within the same window, which runs on
// past the blocks in which the player tries the new tree the other way.
void BM_RoutingChangeWhileAudioRuns (benchmark::State& state)
{
    int change = 0;

    for (auto _ : state)
    {
        state.PauseTiming();
        const auto chain = rig->chainNodeIds[(size_t) (change / 2) % rig->chainNodeIds.size()];
        const bool connect = change++ % 2 == 0;

        measureWindow (state, routingChanges, 12, [&]
        {
            auto& router = *rig->data->getAudioCore()->getRouter();

            const bool changed = connect ? router.addConnection (chain, AudioEngine::hardwareOutputNodeId, 1, 1, false)
                                         : router.removeConnection ({ chain, 1 }, { AudioEngine::hardwareOutputNodeId, 1 }, false);
            refusedRoutingChanges += changed ? 0 : 1;

            rig->data->getAudioCore()->getProcessingGraph()->graphStructureChanged();
        },
        [] (double windowMs) { juce::Thread::sleep ((int) std::ceil (windowMs)); });
        state.ResumeTiming();
    }
}

// Judged: the worst gap over all windows with the work against the worst over
// all windows without it. A window's median would hide the one block in a
// hundred that the work holds up, and a gap's 5.33 ms of sleep would hide
// half a millisecond of extra work in a ratio of 1.1; the mean gaps show
// that extra work per block directly.
void report (BenchTargets& targets, const char* what, const Windows& windows, double periodMs)
{
    if (windows.workMs.empty())
    {
        targets.notRun (what, "its windows did not run (left out by a filter)");
        return;
    }

    const auto medianWith = percentile (windows.gapsWithMs, 0.5), medianWithout = percentile (windows.gapsWithoutMs, 0.5);
    const auto worstWith = percentile (windows.gapsWithMs, 1.0), worstWithout = percentile (windows.gapsWithoutMs, 1.0);
    const auto meanWith = percentile (windows.meanGapsWithMs, 0.5), meanWithout = percentile (windows.meanGapsWithoutMs, 0.5);
    std::printf ("%s from its start to its end over %d windows: median %.2f ms, worst %.2f ms\n", what,
                 (int) windows.workMs.size(), percentile (windows.workMs, 0.5), percentile (windows.workMs, 1.0));
    std::printf ("  worst gap between blocks per window, median: %.3f ms with, %.3f ms without: ratio %.3f\n", medianWith,
                 medianWithout, medianWithout > 0.0 ? medianWith / medianWithout : 0.0);
    std::printf ("  mean gap per window, median: %.3f ms with, %.3f ms without: %+.1f us of extra work per block "
                 "(a gap holds the device's %.2f ms sleep)\n",
                 meanWith, meanWithout, (meanWith - meanWithout) * 1000.0, periodMs);
    std::printf ("  the worst block's gap beyond the sleep: %.3f ms with, %.3f ms without\n", worstWith - periodMs,
                 worstWithout - periodMs);
    std::printf ("  blocks in which a chain fell silent: %d in the windows with, %d without\n", windows.silentWith,
                 windows.silentWithout);
    // No gaps at all means the device stopped calling back: nothing was measured.
    targets.atMost (worstWithout > 0.0 ? worstWith / worstWithout : std::numeric_limits<double>::infinity(), 1.1,
                    "%s: worst gap between blocks over all windows, with / without (%.3f / %.3f ms)", what, worstWith,
                    worstWithout);
}

// The work a recall adds to each block while it runs, against the same
// windows without it, and the longest the message thread was held at once.
void reportRecallCost (BenchTargets& targets, const Windows& windows)
{
    if (windows.workMs.empty())
        return;

    const auto meanWith = percentile (windows.meanGapsWithMs, 0.5), meanWithout = percentile (windows.meanGapsWithoutMs, 0.5);
    targets.atMost ((meanWith - meanWithout) * 1000.0, maxRecallWorkPerBlockUs,
                    "recall: extra audio-thread work per block, us (mean gap %.3f ms with, %.3f ms without)", meanWith,
                    meanWithout);
    // By the thread's own CPU time: on a loaded machine a step's clock time
    // also holds the stalls of the machine, which the windows without a
    // recall show as long gaps between blocks.
    std::printf ("  longest step by the clock: median %.2f ms, worst %.2f ms (the worst gap without a recall: %.2f ms)\n",
                 percentile (windows.longestStepMs, 0.5), percentile (windows.longestStepMs, 1.0),
                 percentile (windows.gapsWithoutMs, 1.0));
    targets.atMost (percentile (windows.longestStepCpuMs, 1.0), maxRecallStepMs,
                    "recall: the message thread's own time in one step, worst over all windows, ms (median %.2f ms, "
                    "%.0f steps per recall)",
                    percentile (windows.longestStepCpuMs, 0.5), percentile (windows.steps, 0.5));
}
} // namespace

int main (int argc, char** argv)
{
    BenchEnvironment environment (argc, argv);

    if (! environment.isReady())
        return 2;

    const bool quick = environment.quick;
    auto& args = environment.args;

    int result = 0;
    {
        juce::ScopedJuceInitialiser_GUI juceInitialiser;
        Rig made (benchaudio::decideRealtime (quick, benchaudio::busyThreadsWithWorkers));
        rig = &made;

        if (made.error.isNotEmpty())
        {
            std::printf ("%s\n", made.error.toRawUTF8());
            result = 1;
        }
        else
        {
            benchmark::RegisterBenchmark ("GlobalSnapshot::recall, 64 chains x 4 VST3 plug-ins, audio running",
                                          BM_RecallWhileAudioRuns)
                ->Unit (benchmark::kMillisecond)
                ->Iterations (quick ? 5 : 100);
            benchmark::RegisterBenchmark ("Router change and graph rebuild, 64 chains x 4 VST3 plug-ins, audio running",
                                          BM_RoutingChangeWhileAudioRuns)
                ->Unit (benchmark::kMillisecond)
                ->Iterations (quick ? 4 : 64);

            int numArgs = (int) args.size();
            benchmark::Initialize (&numArgs, args.data());

            if (benchmark::ReportUnrecognizedArguments (numArgs, args.data()))
            {
                result = 1;
            }
            else
            {
                benchmark::RunSpecifiedBenchmarks();

                double load[3] = {};
                getloadavg (load, 3);
                const auto period = 1000.0 * blockSize / sampleRate;

                BenchTargets targets (quick);
                std::printf ("\n==== Global snapshot recall and graph rebuild, %d chains x %d VST3 gain plug-ins (%s run, %d cores, load average %.1f, blocks at %s; nominal block %.2f ms) ====\n",
                             numChains, pluginsPerChain, quick ? "quick" : "full", juce::SystemStats::getNumCpus(), load[0],
                             benchaudio::describeScheduling (made.probe.isRealtime.load()).c_str(), period);
                std::printf ("Targets and figures:\n");
                report (targets, "recall", recalls, period);
                reportRecallCost (targets, recalls);
                report (targets, "router change and rebuild", routingChanges, period);

                if (! routingChanges.workMs.empty())
                    targets.check (refusedRoutingChanges == 0, "the router took every routing change (%d refused)",
                                   refusedRoutingChanges);

                // The recall must have brought the values back, or the timing means nothing.
                const auto value = made.plugins.front()->getPluginParameters()[0]->getValue();

                if (! recalls.workMs.empty())
                    targets.check (std::abs (value - 0.25f) <= 1.0e-5f, "the recall restored the parameters (%.4f, stored 0.25)",
                                   (double) value);

                result = targets.finish();
            }

            benchmark::Shutdown();
        }

        rig = nullptr;
    }

    return result;
}
