// What the whole engine costs around real plug-ins: 32 chains of 4 VST3 gain
// plug-ins (the project's test plug-in) run through the processing graph at
// 128 samples, with 0 and 4 worker threads (each pool kind), against the same
// 128 plug-ins called in a plain loop without any engine (copies, the
// plug-ins in series, the sum). Heap traffic on the threads that play the
// blocks is counted too.
//
//   ChainBench [--quick] [google-benchmark flags]
//   KESTRUM_BENCH_QUICK=1 ChainBench      (a few hundred blocks per case)
//   KESTRUM_BENCH_RT=0 ChainBench         (blocks at normal priority)
//   KESTRUM_BENCH_LOAD=1 ChainBench       (the engines with 4 workers also
//                                          play rounds while stress-ng keeps
//                                          every core busy)
//   KESTRUM_BENCH_PACED=1 ChainBench      (blocks at the device's pace, one
//                                          per block length, the thread
//                                          asleep in between as a device's
//                                          callback thread is; about 5 min)
//
// Without pacing the blocks follow each other at once, which keeps every
// cache and core warm and measures the engine's own cost. Paced blocks show
// what the application meets: each block starts after a sleep, and worker
// pools that sleep between blocks must be woken for each one.
//
// Every figure is a per-block time taken on the thread that calls
// processBlock. The engines are built on the main thread at normal priority,
// as the message thread builds them; the blocks are played on a SCHED_FIFO
// thread, as a JACK client plays them. The cases take turns round by round.
// Each engine is judged on its median against the plain loop's and on its
// p99 and worst block against the block's length, and the default
// "realtime" pool's worst block against the "hybrid" pool's and, round by
// round, within a block's length in 9 rounds of 10; a full run exits with 1
// when a target is missed.

#include "storage/AppSettings.h"
#include "engine/AudioCore.h"
#include "engine/RealtimeThread.h"
#include "processors/chains/ChainManager.h"
#include "processors/plugins/PluginContainer.h"
#include "processors/chains/ProcessorChain.h"
#include "project/DataModule.h"
#include "support/AllocationCounter.h"
#include "support/BuildPaths.h"

#include "BenchAudioThread.h"
#include "BenchLoad.h"
#include "BenchParallelLanes.h"
#include "BenchEnvironment.h"
#include "BenchTargets.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>


namespace
{
using Clock = std::chrono::steady_clock;
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 128;
constexpr int numChains = 32;
constexpr int pluginsPerChain = 4;

struct RunConfig
{
    bool quick = false;
    int rounds = 10;
    int blocks = 1500; // per case and round
    int warmupBlocks = 300;
};

constexpr int countedBlocks = 100; // per case and round, untimed

RunConfig config;

// Blocks at the device's pace instead of back to back (KESTRUM_BENCH_PACED).
bool pacedRun = false;
bool audioThreadRealtime = false;
bool audioThreadWasRealtime = false;

struct Result
{
    std::vector<std::int64_t> nanos;  // every timed block of every round
    std::vector<double> roundMedians;
    std::vector<double> roundWorsts; // microseconds
    std::int64_t allocations = 0;    // over countedBlocks per round
    std::int64_t countedBlocks = 0;
    std::int64_t parallelBlocks = 0;
    std::vector<double> busyShares; // parallel blocks: node time / (wall time x threads)
    std::vector<double> workMicros; // parallel blocks: summed node time
};

std::map<std::string, Result> results;

std::unique_ptr<juce::AudioPluginInstance> createGainPlugin()
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> types;
    format.findAllTypesForFile (types, juce::String (buildpaths::testPluginGain()));

    if (types.isEmpty())
        return nullptr;

    juce::String error;
    return format.createInstanceFromDescription (*types[0], sampleRate, blockSize, error);
}

// Every plug-in of the rig, prepared; fewer when the plug-in cannot be loaded.
std::vector<std::unique_ptr<juce::AudioPluginInstance>> createPreparedPlugins()
{
    std::vector<std::unique_ptr<juce::AudioPluginInstance>> plugins;

    for (int i = 0; i < numChains * pluginsPerChain; ++i)
    {
        auto plugin = createGainPlugin();

        if (plugin == nullptr)
            break;

        plugin->prepareToPlay (sampleRate, blockSize);
        plugins.push_back (std::move (plugin));
    }

    return plugins;
}

juce::AudioBuffer<float> makeInput()
{
    juce::AudioBuffer<float> input (2, blockSize);

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < blockSize; ++i)
            input.setSample (ch, i, 0.25f * std::sin (0.05f * (float) (i + 7 * ch)));

    return input;
}

class Host
{
public:
    virtual ~Host() = default;
    virtual bool isReady() const = 0;
    virtual void process (juce::AudioBuffer<float>&) = 0;
    virtual bool runsInParallel() const { return false; }
    virtual std::int64_t lastParallelWorkNanos() const { return 0; }
    virtual int numThreads() const { return 1; }
    // On the block thread, around each round's blocks.
    virtual void roundStarts() {}
    virtual void roundEnds() {}
};

// The reference: the same plug-ins called directly, chain by chain.
class PlainLoop : public Host
{
public:
    PlainLoop() : plugins (createPreparedPlugins()), chain (2, blockSize), sum (2, blockSize)
    {
        midi.ensureSize (4096);
    }

    bool isReady() const override { return plugins.size() == (size_t) (numChains * pluginsPerChain); }

    void process (juce::AudioBuffer<float>& buffer) override
    {
        size_t next = 0;

        for (int c = 0; c < numChains; ++c)
        {
            for (int ch = 0; ch < 2; ++ch)
                chain.copyFrom (ch, 0, buffer, ch, 0, blockSize);

            for (int k = 0; k < pluginsPerChain; ++k)
            {
                midi.clear();
                plugins[next++]->processBlock (chain, midi);
            }

            for (int ch = 0; ch < 2; ++ch)
            {
                if (c == 0)
                    sum.copyFrom (ch, 0, chain, ch, 0, blockSize);
                else
                    sum.addFrom (ch, 0, chain, ch, 0, blockSize);
            }
        }

        for (int ch = 0; ch < 2; ++ch)
            buffer.copyFrom (ch, 0, sum, ch, 0, blockSize);
    }

private:
    std::vector<std::unique_ptr<juce::AudioPluginInstance>> plugins;
    juce::AudioBuffer<float> chain, sum;
    juce::MidiBuffer midi;
};

// The reference for the parallel cases: the same plain loop with its chains
// dealt out over the block thread and 4 helpers, each chain always on the
// same thread, each thread summing its own chains; the block thread adds the
// sums.
class PlainParallelLoop : public Host
{
public:
    static constexpr int numHelpers = 4;

    PlainParallelLoop() : plugins (createPreparedPlugins())
    {
        for (int t = 0; t <= numHelpers; ++t)
            lanes.push_back (std::make_unique<Lane>());

        threads = std::make_unique<benchaudio::SpinningLanes> (numHelpers, [this] (int t) { runLane (t); },
                                                               [] { realtime::markCurrentThreadRealtime(); });
    }

    ~PlainParallelLoop() override { threads.reset(); }

    bool isReady() const override { return plugins.size() == (size_t) (numChains * pluginsPerChain); }
    bool runsInParallel() const override { return true; }
    std::int64_t lastParallelWorkNanos() const override { return threads->lastWorkNanos(); }
    int numThreads() const override { return threads->numThreads(); }
    void roundStarts() override { threads->roundStarts (! pacedRun); }
    void roundEnds() override { threads->roundEnds(); }

    void process (juce::AudioBuffer<float>& buffer) override
    {
        input = &buffer;
        threads->runBlock();

        for (int t = 0; t <= numHelpers; ++t)
        {
            auto& lane = *lanes[(size_t) t];

            for (int ch = 0; ch < 2; ++ch)
            {
                if (t == 0)
                    buffer.copyFrom (ch, 0, lane.sum, ch, 0, blockSize);
                else
                    buffer.addFrom (ch, 0, lane.sum, ch, 0, blockSize);
            }
        }
    }

private:
    struct Lane
    {
        Lane() : chain (2, blockSize), sum (2, blockSize) { midi.ensureSize (4096); }
        juce::AudioBuffer<float> chain, sum;
        juce::MidiBuffer midi;
    };

    void runLane (int t)
    {
        auto& lane = *lanes[(size_t) t];
        bool first = true;

        for (int c = t; c < numChains; c += numHelpers + 1)
        {
            for (int ch = 0; ch < 2; ++ch)
                lane.chain.copyFrom (ch, 0, *input, ch, 0, blockSize);

            for (int k = 0; k < pluginsPerChain; ++k)
            {
                lane.midi.clear();
                plugins[(size_t) (c * pluginsPerChain + k)]->processBlock (lane.chain, lane.midi);
            }

            for (int ch = 0; ch < 2; ++ch)
            {
                if (first)
                    lane.sum.copyFrom (ch, 0, lane.chain, ch, 0, blockSize);
                else
                    lane.sum.addFrom (ch, 0, lane.chain, ch, 0, blockSize);
            }

            first = false;
        }
    }

    std::vector<std::unique_ptr<juce::AudioPluginInstance>> plugins;
    std::vector<std::unique_ptr<Lane>> lanes;
    std::unique_ptr<benchaudio::SpinningLanes> threads; // last: its helpers use the lanes
    const juce::AudioBuffer<float>* input = nullptr;
};

// The engine: chains of plug-in containers as nodes of the processing graph,
// fed by the hardware input and summed into the hardware output.
class EngineHost : public Host
{
public:
    using Parallelism = nodeplayer::LockFreeMultiThreadedNodePlayer::Parallelism;

    EngineHost (int workers, const char* poolKind, Parallelism parallelism = Parallelism::measured)
    {
        // The graph reads its pool kind when it is built, with the data module.
        settings::setValue ("GraphThreadMode", poolKind);
        data = new DataModule (false);
        auto& core = *data->getAudioCore();
        auto& router = *core.getRouter();
        router.setHardwareChannelCounts (2, 2);
        graph = core.getProcessingGraph();
        graph->setNumThreads (workers);
        graph->getPlayer().setParallelism (parallelism);

        juce::AudioProcessor::BusesLayout stereo;
        stereo.inputBuses.add (juce::AudioChannelSet::stereo());
        stereo.outputBuses.add (juce::AudioChannelSet::stereo());

        for (int c = 0; c < numChains; ++c)
        {
            auto chain = core.getChainManager()->createChain ("Chain " + juce::String (c + 1));
            chain->changeBusesLayout (stereo);

            for (int k = 0; k < pluginsPerChain; ++k)
            {
                auto plugin = createGainPlugin();

                if (plugin == nullptr)
                    return;

                auto container = std::make_shared<PluginContainer> (std::move (plugin), *data);
                container->setProcessorId (data->createUniqueProcessorId (0));
                chain->insertPlugin (container, -1);
                ++numPlugins;
            }

            const auto id = (std::uint32_t) chain->getProcessorId();

            for (int ch = 0; ch < 2; ++ch)
            {
                router.addConnection (AudioEngine::hardwareInputNodeId, id, ch, ch, false);
                router.addConnection (id, AudioEngine::hardwareOutputNodeId, ch, ch, false);
            }
        }

        graph->prepareToPlay (sampleRate, blockSize);
        graph->graphStructureChanged();
        graph->suspendProcessing (false);
        midi.ensureSize (4096);
    }

    ~EngineHost() override { graph->suspendProcessing (true); }

    bool isReady() const override { return numPlugins == numChains * pluginsPerChain; }
    void process (juce::AudioBuffer<float>& buffer) override { graph->processBlock (buffer, midi); }
    bool runsInParallel() const override { return graph->getPlayer().isRunningInParallel(); }
    std::int64_t lastParallelWorkNanos() const override { return graph->getPlayer().getLastParallelWorkNanos(); }
    int numThreads() const override { return 1 + (int) graph->getPlayer().getNumThreads(); }

private:
    DataModule::Ptr data;
    AudioEngine::ProcessingGraph* graph = nullptr;
    juce::MidiBuffer midi;
    int numPlugins = 0;
};

// One round of one case: warm-up and timed blocks on the audio thread.
bool loadRun = false;
bool loadWasRunning = true; // every loaded round found stress-ng running

void measure (benchmark::State& state, const std::string& name, Host& host, bool underLoad = false)
{
    if (! host.isReady())
    {
        state.SkipWithError ("the VST3 gain test plug-in could not be loaded");
        return;
    }

    auto input = makeInput();
    juce::AudioBuffer<float> buffer (2, blockSize);
    std::vector<std::int64_t> nanos;
    nanos.reserve ((size_t) config.blocks);
    std::vector<double> busyShares, workMicros;
    busyShares.reserve ((size_t) config.blocks);
    workMicros.reserve ((size_t) config.blocks);
    std::int64_t allocations = 0, parallelBlocks = 0;

    std::unique_ptr<benchaudio::OtherProcessesLoad> load;

    if (underLoad)
    {
        load = std::make_unique<benchaudio::OtherProcessesLoad> (nodeplayer::getUsableCpuCount());
        loadWasRunning = loadWasRunning && load->isRunning();
    }

    audioThreadWasRealtime = benchaudio::runOnAudioThread (audioThreadRealtime, [&]
    {
        realtime::markCurrentThreadRealtime();
        benchaudio::RealtimeRest rest (audioThreadRealtime);
        host.roundStarts();

        benchaudio::DevicePace pace (pacedRun, blockSize / sampleRate);

        for (int i = 0; i < config.warmupBlocks; ++i)
        {
            pace.waitForTheDevice();
            rest.restIfDue();
            buffer.makeCopyOf (input, true);
            host.process (buffer);
        }

        // Heap traffic is counted in blocks of their own, untimed: counting
        // adds to one shared counter per allocation, and the plug-ins'
        // wrapper allocates in every call, so counting during the timed
        // blocks would make threads that run plug-ins side by side contend
        // for that counter's cache line.
        allocationCounter::setCounting (true);

        for (int i = 0; i < countedBlocks; ++i)
        {
            buffer.makeCopyOf (input, true);
            host.process (buffer);
        }

        allocations = (std::int64_t) allocationCounter::getRealtimeAllocations();
        allocationCounter::setCounting (false);

        for (int i = 0; i < config.blocks; ++i)
        {
            pace.waitForTheDevice();
            rest.restIfDue();

            for (int ch = 0; ch < 2; ++ch)
                buffer.copyFrom (ch, 0, input, ch, 0, blockSize);

            const auto start = Clock::now();
            host.process (buffer);
            const auto wall = benchaudio::nanosSince (start);
            nanos.push_back (wall);

            benchmark::DoNotOptimize (buffer.getReadPointer (0));

            if (host.runsInParallel())
            {
                ++parallelBlocks;
                const auto work = (double) host.lastParallelWorkNanos();
                workMicros.push_back (work / 1000.0);
                busyShares.push_back (work / ((double) wall * host.numThreads()));
            }
        }

        host.roundEnds();
    });

    load.reset();

    for (auto _ : state) {}

    const auto stats = benchaudio::summarise (nanos);
    state.counters["p50_us"] = stats.medianMicros;
    state.counters["p99_us"] = stats.p99Micros;
    state.counters["worst_us"] = stats.worstMicros;

    auto& result = results[name];
    result.nanos.insert (result.nanos.end(), nanos.begin(), nanos.end());
    result.roundMedians.push_back (stats.medianMicros);
    result.roundWorsts.push_back (stats.worstMicros);
    result.allocations += allocations;
    result.countedBlocks += countedBlocks;
    result.parallelBlocks += parallelBlocks;
    result.busyShares.insert (result.busyShares.end(), busyShares.begin(), busyShares.end());
    result.workMicros.insert (result.workMicros.end(), workMicros.begin(), workMicros.end());
}

struct Case
{
    std::string name, label;
    std::unique_ptr<Host> host;
};

std::vector<Case> cases;

// Every host is built once, here on the main thread at normal priority; the
// rounds then take turns over them.
void buildCases()
{
    cases.push_back ({ "plain", "plain plug-in loop", std::make_unique<PlainLoop>() });
    // Its helpers wait by spinning: beside a block thread at normal priority
    // on a busy machine they lose whole time slices, which says nothing.
    if (audioThreadRealtime)
        cases.push_back ({ "plain-parallel", "plain loop on 5 threads", std::make_unique<PlainParallelLoop>() });

    cases.push_back ({ "engine0", "engine, 0 workers", std::make_unique<EngineHost> (0, "realtime") });

    for (auto kind : { "realtime", "hybrid", "semaphore" })
        cases.push_back ({ std::string ("engine4-") + kind, std::string ("engine, 4 workers, ") + kind,
                           std::make_unique<EngineHost> (4, kind) });

    // What spreading would cost here if the player did not measure.
    cases.push_back ({ "engine4-always", "engine, 4 workers, always parallel",
                       std::make_unique<EngineHost> (4, "realtime", EngineHost::Parallelism::always) });
}

bool isLoadedCase (const Case& c)
{
    return c.name.rfind ("engine4-", 0) == 0 && c.name != "engine4-always";
}

void registerCases()
{
    for (int round = 0; round < config.rounds; ++round)
        for (auto& c : cases)
        {
            benchmark::RegisterBenchmark (("chains/32x4/" + c.name + "/round:" + std::to_string (round)).c_str(),
                                          [&c] (benchmark::State& state) { measure (state, c.name, *c.host); })
                ->Iterations (1)
                ->Unit (benchmark::kMillisecond);

            if (loadRun && isLoadedCase (c))
                benchmark::RegisterBenchmark (("chains/32x4/" + c.name + "-loaded/round:" + std::to_string (round)).c_str(),
                                              [&c] (benchmark::State& state) { measure (state, c.name + "-loaded", *c.host, true); })
                    ->Iterations (1)
                    ->Unit (benchmark::kMillisecond);
        }
}

// Target: under full load from other processes the worst block with 4
// workers stays within twice the worst block with no load.
void judgeLoadedRounds (BenchTargets& targets)
{
    if (! loadRun)
        return;

    std::printf ("\nUnder load (stress-ng --cpu %d in the loaded rounds):\n", nodeplayer::getUsableCpuCount());

    if (! loadWasRunning)
        targets.check (false, "stress-ng kept the cores busy in every loaded round (install stress-ng)");

    for (auto& c : cases)
    {
        if (! isLoadedCase (c))
            continue;

        const auto what = c.label + " under load";

        if (results.count (c.name) == 0 || results.count (c.name + "-loaded") == 0)
        {
            targets.notRun (what.c_str(), "its rounds did not run (left out by a filter, or failed)");
            continue;
        }

        const auto quiet = benchaudio::summarise (results[c.name].nanos);
        const auto loaded = benchaudio::summarise (results[c.name + "-loaded"].nanos);
        targets.atMost (quiet.worstMicros > 0 ? loaded.worstMicros / quiet.worstMicros : 0.0, 2.0,
                        "%s: worst block loaded / quiet (p99 %.1f / %.1f us, worst %.1f / %.1f us)", what.c_str(),
                        loaded.p99Micros, quiet.p99Micros, loaded.worstMicros, quiet.worstMicros);
    }
}

// The worst block of each worker pool, which a device hears as a dropout:
// the default "realtime" pool's no worse than the "hybrid" pool's (the two
// now wait alike, so this shows a difference the machine makes), and, per
// round, within one block length in 9 rounds of 10 (a round's worst block
// may still meet one of the machine's own stalls).
double roundWorstAt90 (std::vector<double> worsts)
{
    if (worsts.empty())
        return 0.0;

    std::sort (worsts.begin(), worsts.end());
    const auto rank = (size_t) std::ceil (0.9 * (double) worsts.size());
    return worsts[std::min (worsts.size(), std::max<size_t> (1, rank)) - 1];
}

void judgeWorstBlocksPerPool (BenchTargets& targets, double blockMicros)
{
    std::printf ("\nWorst block per worker pool (4 workers; per round and over all rounds):\n");

    for (auto kind : { "realtime", "hybrid", "semaphore" })
    {
        const auto found = results.find (std::string ("engine4-") + kind);

        if (found == results.end())
            continue;

        std::printf ("  %-10s", kind);

        for (auto worst : found->second.roundWorsts)
            std::printf (" %7.0f", worst);

        std::printf ("   us\n");
    }

    const auto realtimePool = results.find ("engine4-realtime");
    const auto hybridPool = results.find ("engine4-hybrid");

    if (realtimePool == results.end() || hybridPool == results.end())
    {
        targets.notRun ("the realtime pool's worst block against the hybrid pool's", "their rounds did not run");
        return;
    }

    const auto realtimeWorst = benchaudio::summarise (realtimePool->second.nanos).worstMicros;
    const auto hybridWorst = benchaudio::summarise (hybridPool->second.nanos).worstMicros;
    targets.atMost (hybridWorst > 0 ? realtimeWorst / hybridWorst : 0.0, 1.0,
                    "engine, 4 workers: realtime pool's worst block / hybrid pool's (%.1f / %.1f us)", realtimeWorst,
                    hybridWorst);

    const auto at90 = roundWorstAt90 (realtimePool->second.roundWorsts);
    targets.atMost (at90 / blockMicros, 1.0,
                    "engine, 4 workers, realtime: a round's worst block at the 90th percentile of %d rounds / block length (%.1f us)",
                    (int) realtimePool->second.roundWorsts.size(), at90);
}

void printSummary (BenchTargets& targets)
{
    if (results.count ("plain") == 0)
    {
        targets.notRun ("chains through the engine against the plain plug-in loop", "the plain loop's rounds did not run");
        return;
    }

    const auto& plain = results["plain"];
    double load[3] {};
    getloadavg (load, 3);

    std::printf ("\n==== Chains through the engine (%s run, %s, load average %.1f, blocks at %s) ====\n",
                 config.quick ? "quick" : "full", benchaudio::describeCpus().c_str(), load[0],
                 benchaudio::describeScheduling (audioThreadWasRealtime).c_str());
    std::printf ("32 chains x 4 VST3 gain plug-ins, %d samples at %.0f Hz (a block lasts %.0f us), %d rounds of %d blocks per case%s\n",
                 blockSize, sampleRate, blockSize / sampleRate * 1.0e6, config.rounds, config.blocks,
                 pacedRun ? ", paced: one block per block length" : ", back to back");
    std::printf ("x plain: median over the rounds of the ratio of the round medians\n");
    benchaudio::noteWorkersGiven (4);
    std::printf ("%-34s %10s %10s %10s %9s %14s %10s\n", "case", "median us", "p99 us", "worst us", "x plain", "allocs/block",
                 "parallel");

    for (auto& c : cases)
    {
        const auto found = results.find (c.name);

        if (found == results.end())
            continue;

        const auto& r = found->second;
        const auto stats = benchaudio::summarise (r.nanos);
        const auto blocks = (double) std::max<size_t> (1, r.nanos.size());
        std::printf ("%-34s %10.1f %10.1f %10.1f %9.3f %14.2f %9.0f%%\n", c.label.c_str(), stats.medianMicros, stats.p99Micros,
                     stats.worstMicros, benchaudio::medianRoundRatio (r.roundMedians, plain.roundMedians),
                     (double) r.allocations / (double) std::max<std::int64_t> (1, r.countedBlocks), 100.0 * (double) r.parallelBlocks / blocks);
    }

    std::printf ("\nParallel blocks: node time summed over the threads, and the share of the\n"
                 "threads' time (wall time x threads) spent running nodes rather than waiting\n");
    std::printf ("%-34s %16s %16s\n", "case", "node time us", "busy share");

    for (auto& c : cases)
    {
        const auto found = results.find (c.name);

        if (found == results.end() || found->second.busyShares.empty())
            continue;

        std::printf ("%-34s %16.1f %16.2f\n", c.label.c_str(), BenchEnvironment::median (found->second.workMicros),
                     BenchEnvironment::median (found->second.busyShares));
    }

    std::printf ("parallel: the share of blocks the player chose to spread over the workers\n");
    std::printf ("allocs/block counts the blocks' thread and the workers over %d untimed blocks\n"
                 "per round (counting adds to one shared counter, which threads running\n"
                 "plug-ins side by side would contend for); the plug-in's own VST3 wrapper\n"
                 "allocates inside its processing call, so the plain loop shows what the\n"
                 "plug-ins themselves take and the engine rows should not exceed it.\n", countedBlocks);

    // The medians say what the engine costs; the tail says whether a device
    // would hear it: a block whose processing outlasts the block's own length
    // is a dropout, whatever the median. The plain loop's own p99 and worst
    // show what the machine allows.
    const auto blockMicros = blockSize / sampleRate * 1.0e6;
    const auto plainStats = benchaudio::summarise (plain.nanos);
    std::printf ("\nTargets (x plain: median of the round ratios; p99 and worst against the %.0f us block; the plain loop's own\n"
                 "p99 %.1f us, worst %.1f us):\n", blockMicros, plainStats.p99Micros, plainStats.worstMicros);

    struct Judged { const char* name; double medianLimit; };
    const Judged judged[] = { { "engine0", 1.3 }, { "engine4-realtime", 0.5 }, { "engine4-hybrid", 0.5 }, { "engine4-semaphore", 0.5 } };

    for (auto& j : judged)
    {
        const auto found = results.find (j.name);
        const auto c = std::find_if (cases.begin(), cases.end(), [&] (const Case& k) { return k.name == j.name; });
        const auto label = c != cases.end() ? c->label : std::string (j.name);

        if (found == results.end())
        {
            targets.notRun (label.c_str(), "its rounds did not run (left out by a filter, or failed)");
            continue;
        }

        const auto stats = benchaudio::summarise (found->second.nanos);
        targets.atMost (benchaudio::medianRoundRatio (found->second.roundMedians, plain.roundMedians), j.medianLimit,
                        "%s, x plain (median %.1f us)", label.c_str(), stats.medianMicros);
        targets.atMost (stats.p99Micros / blockMicros, 1.0, "%s, p99 / block length (%.1f us)", label.c_str(), stats.p99Micros);
        targets.atMost (stats.worstMicros / blockMicros, 1.0, "%s, worst / block length (%.1f us)", label.c_str(), stats.worstMicros);
    }

    judgeWorstBlocksPerPool (targets, blockMicros);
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
        config.rounds = 1;
        config.blocks = 300;
        config.warmupBlocks = 50;
    }

    audioThreadRealtime = benchaudio::decideRealtime (config.quick, benchaudio::busyThreadsWithWorkers);
    loadRun = ! config.quick && benchaudio::isLoadRunRequested();
    pacedRun = BenchEnvironment::isSet ("KESTRUM_BENCH_PACED");

    int result = 0;
    {
        juce::ScopedJuceInitialiser_GUI juceInitialiser;

        // The settings store the engines read their pool kind from, in the
        // throw-away folder.
        const auto settingsStore = createSettingsStore();
        appSettings = settingsStore.get();

        // The library's own options first: --help ends the process inside
        // Initialize, which must happen before any engine exists (the exit
        // would tear the hosts down with the framework still running).
        int numArgs = (int) args.size();
        benchmark::Initialize (&numArgs, args.data());

        if (benchmark::ReportUnrecognizedArguments (numArgs, args.data()))
        {
            result = 1;
        }
        else
        {
            buildCases();
            registerCases();
            benchmark::RunSpecifiedBenchmarks();
        }

        benchmark::Shutdown();
        BenchTargets targets (config.quick);
        printSummary (targets);
        judgeLoadedRounds (targets);

        if (result == 0)
            result = targets.finish();

        cases.clear();
        appSettings = nullptr;
    }

    return result;
}
