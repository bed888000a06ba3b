// What parameter-change feedback costs on the thread that reports a change and
// on the message thread that delivers it, measured against a bare lock-free
// FIFO in the same run.
//
//   ControllableBench [--quick] [google-benchmark flags]
//   KESTRUM_BENCH_QUICK=1 ControllableBench      (a run of a few seconds)
//
// The last part simulates an audio thread that reports 10000 parameter changes
// a second (64-sample blocks at 48 kHz, 13 or 14 changes per block) while the
// message thread runs its loop and delivers them to a control as feedback. It
// counts heap allocations on the audio thread (there must be none) and checks
// that delivery keeps up: nothing dropped, no change waiting longer than the
// queue's 95 slots last at that rate. Its worst single push on the real-time
// thread is judged against a limit too. Any run exits with 1 if the audio
// thread allocated; a full run also on a missed target.

#include "control/maps/ControlAssignment.h"
#include "control/ControlListener.h"
#include "control/maps/ControllerTransformOptions.h"
#include "control/KsControl.h"
#include "control/KsControllable.h"
#include "control/KsController.h"
#include "control/parameters/ParameterChangeQueue.h"
#include "engine/RealtimeThread.h"
#include "engine/nodeplayer/WorkerCount.h"
#include "support/AllocationCounter.h"

#include "BenchAudioThread.h"
#include "BenchEnvironment.h"
#include "BenchTargets.h"

#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace
{
using Clock = std::chrono::steady_clock;

struct RunConfig
{
    bool quick = false;
    double minTime = 0.5;        // seconds per google-benchmark case
    double scenarioSeconds = 10; // the simulated audio thread
    bool fifoAudioThread = true; // SCHED_FIFO when allowed, as a real audio thread runs
};

RunConfig config;
bool audioThreadRealtime = false; // set by the simulated audio thread before it starts its blocks

// Without it, the worst push times measure the scheduler on a busy machine
// rather than the queue.
void makeCurrentThreadFifoIfWanted()
{
    audioThreadRealtime = config.fifoAudioThread && benchaudio::makeCurrentThreadRealtime();
    benchaudio::noteRealtimeRefused (config.fifoAudioThread, audioThreadRealtime);
}
std::map<std::string, double> nanosPerItem; // filled by the google-benchmark cases

std::int64_t nowNanos()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds> (Clock::now().time_since_epoch()).count();
}

//==============================================================================
class BenchController : public KsController
{
public:
    BenchController() : KsController (nullptr) {}
    juce::String getControllerType() override { return "Bench"; }
    juce::String getProtocolName() override { return "MIDI"; }

    KsControl* createControl (int) override
    {
        auto* c = new KsControl (this);
        addControl (c);
        return c;
    }

    juce::Component* createInputEditor() override { return nullptr; }
    juce::Component* createSettingsEditor() override { return nullptr; }
    void sendFeedback (KsControl*, float) override {}
};

// A processor-like controllable with one continuous parameter.
class BenchControllable : public KsControllable
{
public:
    BenchControllable() : KsControllable (nullptr) {}
    void buildParameterTree (juce::ValueTree&) override {}
    juce::String getControllableId() override { return controllableIdCache = "Processor1"; }
    juce::String getTypeId() override { return "plugin-UIDbench"; }
    bool setParameterValue (juce::int32, float v, ControllerTransformOptions*, KsControl*) override { value = v; return true; }
    float getParameterValue (juce::int32) override { return value; }
    juce::String getParameterValueText (juce::int32) override { return {}; }
    const juce::String getParameterName (juce::int32) override { return {}; }
    float value = 0.0f;
};

// The value of a change carries its sequence number (seq / 2^24, exact in a
// float and passed unchanged by a plain transformation), so the feedback tells
// which change arrived when.
constexpr float seqScale = 1.0f / (float) (1 << 24);

class DeliveryClock : public ControlListener
{
public:
    void controlValueChanged (float, KsControl*) override {}
    juce::String getAssignedName() override { return {}; }

    void controlFeedbackReceived (float value) override
    {
        ++count;
        const auto seq = (size_t) (value / seqScale);

        if (seq < deliveredAt.size())
            deliveredAt[seq] = nowNanos();
    }

    std::vector<std::int64_t> deliveredAt;
    std::int64_t count = 0;
};

// One controllable followed by one control, as a plug-in parameter on a fader.
struct FeedbackPath
{
    FeedbackPath()
    {
        control = controller.createControl (KsControl::knob);
        assignment = std::make_unique<ControlAssignment> (control, &target, 0);
        control->addListener (&clock);
        clock.count = 0;
    }

    ~FeedbackPath() { control->removeListener (&clock); }

    BenchController controller;

    KsControl* control = nullptr;
    BenchControllable target;
    std::unique_ptr<ControlAssignment> assignment;
    DeliveryClock clock;
};

//==============================================================================
// The reference: one entry through a single-writer juce::AbstractFifo.
void bareFifoPushPop (benchmark::State& state)
{
    juce::AbstractFifo fifo (ParameterChangeQueue::capacity);
    std::array<ParameterChange, ParameterChangeQueue::capacity> entries {};
    ParameterChange change { 0.5f, 3, nullptr };
    int s1, n1, s2, n2;

    for (auto _ : state)
    {
        fifo.prepareToWrite (1, s1, n1, s2, n2);
        entries[(size_t) (n1 > 0 ? s1 : s2)] = change;
        fifo.finishedWrite (1);

        fifo.prepareToRead (1, s1, n1, s2, n2);
        change = entries[(size_t) (n1 > 0 ? s1 : s2)];
        fifo.finishedRead (1);
        benchmark::DoNotOptimize (change);
    }

    state.SetItemsProcessed (state.iterations());
}

// The same through the queue with its writers' spin lock, uncontended.
void queuePushPop (benchmark::State& state)
{
    ParameterChangeQueue queue;
    ParameterChange change { 0.5f, 3, nullptr };

    for (auto _ : state)
    {
        queue.push (change);
        queue.pop (change);
        benchmark::DoNotOptimize (change);
    }

    state.SetItemsProcessed (state.iterations());
}

// A full burst of 95 changes queued on the message thread and delivered as
// feedback by one wake-up: what the message thread pays per change.
void dispatchBurst (benchmark::State& state)
{
    FeedbackPath path;
    auto* mm = juce::MessageManager::getInstance();

    for (auto _ : state)
    {
        const auto before = path.clock.count;

        for (int i = 0; i < 95; ++i)
            path.target.notifyParameterChanged (0, (float) i * seqScale, nullptr);

        while (path.clock.count < before + 95)
            mm->runDispatchLoopUntil (0);
    }

    state.SetItemsProcessed (state.iterations() * 95);
}

void registerCases()
{
    benchmark::RegisterBenchmark ("bare AbstractFifo push+pop", bareFifoPushPop)->MinTime (config.minTime);
    benchmark::RegisterBenchmark ("ParameterChangeQueue push+pop", queuePushPop)->MinTime (config.minTime);
    benchmark::RegisterBenchmark ("notify + dispatch as feedback, burst of 95", dispatchBurst)->MinTime (config.minTime)->Unit (benchmark::kMicrosecond);
}

// Keeps google-benchmark's own table and remembers ns per item for the summary.
class SummaryReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns (const std::vector<Run>& runs) override
    {
        for (const auto& run : runs)
        {
            const auto items = run.counters.find ("items_per_second");

            if (items != run.counters.end() && items->second.value > 0)
                nanosPerItem[run.benchmark_name()] = 1.0e9 / items->second.value;
        }

        ConsoleReporter::ReportRuns (runs);
    }
};

//==============================================================================
struct ScenarioResult
{
    std::int64_t pushed = 0, delivered = 0;
    std::size_t allocations = 0, frees = 0;
    double lagP50Us = 0, lagP99Us = 0, lagMaxUs = 0;
    double pushP50Ns = 0, pushP99Ns = 0, pushMaxNs = 0;
    double blockP99Us = 0, blockMaxUs = 0; // all pushes of one block
};

// The share of a 64-sample block that one push may take at worst.
constexpr double worstPushShareOfBlock = 0.015;

double percentile (std::vector<double> values, double p)
{
    if (values.empty())
        return 0.0;

    std::sort (values.begin(), values.end());
    return values[(size_t) std::min ((double) values.size() - 1, p * (double) (values.size() - 1))];
}

ScenarioResult runAudioThreadScenario()
{
    constexpr double sampleRate = 48000.0, blockSize = 64.0, changesPerSecond = 10000.0;
    const auto blockPeriod = std::chrono::nanoseconds ((std::int64_t) (blockSize / sampleRate * 1.0e9));
    const auto numBlocks = (int) (config.scenarioSeconds * sampleRate / blockSize);
    const auto maxChanges = (size_t) (config.scenarioSeconds * changesPerSecond) + 64;

    FeedbackPath path;
    path.clock.deliveredAt.assign (maxChanges, -1);
    std::vector<std::int64_t> pushedAt (maxChanges, -1);
    std::vector<double> pushNanos (maxChanges, 0.0), blockNanos ((size_t) numBlocks, 0.0);

    std::atomic<bool> finished { false }, mayExit { false };
    std::atomic<std::int64_t> pushed { 0 };

    allocationCounter::setCounting (true);

    std::thread audio ([&] {
        realtime::markCurrentThreadRealtime();
        makeCurrentThreadFifoIfWanted();
        double owed = 0.0;
        std::int64_t seq = 0;
        auto next = Clock::now();

        for (int block = 0; block < numBlocks; ++block)
        {
            const auto blockStart = nowNanos();

            for (owed += changesPerSecond * blockSize / sampleRate; owed >= 1.0 && (size_t) seq < maxChanges; owed -= 1.0, ++seq)
            {
                const auto start = nowNanos();
                pushedAt[(size_t) seq] = start;
                path.target.notifyParameterChanged (0, (float) seq * seqScale, nullptr);
                pushNanos[(size_t) seq] = (double) (nowNanos() - start);
            }

            blockNanos[(size_t) block] = (double) (nowNanos() - blockStart);
            next += blockPeriod;
            std::this_thread::sleep_until (next);
        }

        pushed.store (seq);
        finished.store (true);

        // Ending a thread frees its start-up state; the count stops first.
        while (! mayExit.load())
            std::this_thread::yield();
    });

    auto* mm = juce::MessageManager::getInstance();

    while (! finished.load())
        mm->runDispatchLoopUntil (10);

    mm->runDispatchLoopUntil (50);
    allocationCounter::setCounting (false);

    ScenarioResult result;
    result.allocations = allocationCounter::getRealtimeAllocations();
    result.frees = allocationCounter::getRealtimeFrees();
    mayExit.store (true);
    audio.join();

    result.pushed = pushed.load();
    std::vector<double> lags;

    for (std::int64_t i = 0; i < result.pushed; ++i)
    {
        const auto delivered = path.clock.deliveredAt[(size_t) i];

        if (delivered >= 0)
            lags.push_back ((double) (delivered - pushedAt[(size_t) i]) / 1000.0);
    }

    pushNanos.resize ((size_t) result.pushed);
    result.delivered = (std::int64_t) lags.size();
    result.lagP50Us = percentile (lags, 0.5);
    result.lagP99Us = percentile (lags, 0.99);
    result.lagMaxUs = lags.empty() ? 0.0 : *std::max_element (lags.begin(), lags.end());
    result.pushP50Ns = percentile (pushNanos, 0.5);
    result.pushP99Ns = percentile (pushNanos, 0.99);
    result.pushMaxNs = pushNanos.empty() ? 0.0 : *std::max_element (pushNanos.begin(), pushNanos.end());
    result.blockP99Us = percentile (blockNanos, 0.99) / 1000.0;
    result.blockMaxUs = *std::max_element (blockNanos.begin(), blockNanos.end()) / 1000.0;
    return result;
}

int printSummary (const ScenarioResult& r)
{
    // google-benchmark appends its options ("/min_time:...") to the names.
    auto nanosOf = [] (const std::string& name) {
        for (const auto& [key, nanos] : nanosPerItem)
            if (key.rfind (name, 0) == 0)
                return nanos;

        return 0.0;
    };

    const auto bare = nanosOf ("bare AbstractFifo push+pop");
    const auto queue = nanosOf ("ParameterChangeQueue push+pop");
    const auto dispatch = nanosOf ("notify + dispatch as feedback, burst of 95");
    const double budgetUs = 95.0 / 10000.0 * 1.0e6; // the queue's slots at 10 kHz
    const double blockUs = 64.0 / 48000.0 * 1.0e6;

    double load[3] = {};
    getloadavg (load, 3);
    std::printf ("\n==== Parameter-change feedback (%s run, %s, load average %.1f) ====\n", config.quick ? "quick" : "full",
                 benchaudio::describeCpus().c_str(), load[0]);
    std::printf ("queue push+pop %.1f ns vs bare AbstractFifo %.1f ns: ratio %.2f (the writers' spin lock, uncontended)\n", queue, bare, bare > 0 ? queue / bare : 0.0);
    std::printf ("message thread per delivered change (notify + wake-up + feedback): %.0f ns = %.1f%% of the message thread at 10 kHz\n",
                 dispatch, dispatch * 10000.0 / 1.0e7);
    std::printf ("\nSimulated audio thread (%s), %.1f s, 10000 changes/s in 64-sample blocks at 48 kHz:\n", audioThreadRealtime ? "SCHED_FIFO" : "normal priority", config.scenarioSeconds);
    std::printf ("  pushed %lld, delivered %lld, dropped %lld (ratio delivered/pushed %.4f)\n", (long long) r.pushed, (long long) r.delivered,
                 (long long) (r.pushed - r.delivered), r.pushed > 0 ? (double) r.delivered / (double) r.pushed : 0.0);
    std::printf ("  heap on the audio thread: %zu allocations, %zu frees\n", r.allocations, r.frees);
    std::printf ("  one push on the audio thread, timed one by one (clock reads included): median %.0f ns, p99 %.0f ns, worst %.0f ns (median / bare fifo push+pop: %.2f)\n",
                 r.pushP50Ns, r.pushP99Ns, r.pushMaxNs, bare > 0 ? r.pushP50Ns / bare : 0.0);
    std::printf ("  all pushes of one block: p99 %.2f us, worst %.2f us = %.3f%% of the %.0f us block at worst\n",
                 r.blockP99Us, r.blockMaxUs, r.blockMaxUs / blockUs * 100.0, blockUs);
    std::printf ("  push to feedback: median %.0f us, p99 %.0f us, worst %.0f us; worst / queue span at 10 kHz (%.0f us) = %.2f\n",
                 r.lagP50Us, r.lagP99Us, r.lagMaxUs, budgetUs, r.lagMaxUs / budgetUs);

    BenchTargets targets (config.quick);
    std::printf ("\nTargets:\n");
    targets.require (r.allocations == 0 && r.frees == 0, "no heap traffic on the audio thread (%zu allocations, %zu frees)",
                     r.allocations, r.frees);
    targets.check (r.pushed == r.delivered && r.lagMaxUs < budgetUs,
                   "delivery keeps up: nothing dropped (%lld of %lld delivered), worst wait %.0f us below the queue span %.0f us",
                   (long long) r.delivered, (long long) r.pushed, r.lagMaxUs, budgetUs);

    // The push runs on the audio thread: at worst it may take a small share
    // of the shortest block, whatever the writers' lock met. At normal
    // priority the worst push times the scheduler, so only a real-time
    // thread's figure is judged.
    if (audioThreadRealtime)
    {
        // Beside it, the machine's own longest stall of a real-time thread
        // that only reads the clock: a worst push no longer than that is the
        // machine's, not the queue's.
        const auto stalls = benchaudio::measureStalls (1, true, std::chrono::seconds (2));
        targets.atMost (r.pushMaxNs / 1000.0, worstPushShareOfBlock * blockUs,
                        "worst push on the real-time audio thread, us (reference: bare AbstractFifo push+pop %.1f ns, "
                        "the machine's longest real-time stall %.1f us; %.1f %% of the %.0f us block)",
                        bare, stalls.longestMicros, worstPushShareOfBlock * 100.0, blockUs);
    }
    else if (config.quick)
        std::printf ("  worst push not judged: a quick run keeps the audio thread at normal priority\n");
    else
        targets.notRun ("worst push on the real-time audio thread",
                        config.fifoAudioThread ? "the system refused SCHED_FIFO" : "too few usable CPUs, or KESTRUM_BENCH_RT=0, for a real-time thread");

    return targets.finish();
}
} // namespace

int main (int argc, char** argv)
{
    BenchEnvironment environment (argc, argv);

    if (! environment.isReady())
        return 2;

    auto& args = environment.args;
    config.quick = environment.quick;

    if (config.quick)
    {
        config.minTime = 0.05;
        config.scenarioSeconds = 1.5;
    }

    // Busy: the simulated audio thread and the message thread delivering.
    config.fifoAudioThread = benchaudio::decideRealtime (config.quick, 2);

    int result = 0;
    {
        juce::ScopedJuceInitialiser_GUI juceInitialiser;
        registerCases();

        int numArgs = (int) args.size();
        benchmark::Initialize (&numArgs, args.data());

        if (benchmark::ReportUnrecognizedArguments (numArgs, args.data()))
        {
            result = 1;
        }
        else
        {
            SummaryReporter reporter;
            benchmark::RunSpecifiedBenchmarks (&reporter);
            const auto scenario = runAudioThreadScenario();
            result = printSummary (scenario);
        }

        benchmark::Shutdown();
    }

    return result;
}
