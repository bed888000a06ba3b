// How much the processing graph costs on top of the DSP it runs, measured block
// by block against JUCE's own AudioProcessorGraph (same processors, same
// connections) and against the bare DSP in a plain loop.
//
//   GraphBench [--quick] [google-benchmark flags]
//   KESTRUM_BENCH_QUICK=1 GraphBench      (a few hundred blocks per case)
//   KESTRUM_BENCH_RT=0 GraphBench         (full run with blocks played at normal
//                                          priority instead of SCHED_FIFO)
//   KESTRUM_BENCH_LOAD=1 GraphBench       (H16x4 with 4 workers of each pool
//                                          kind also plays rounds while
//                                          stress-ng keeps every core busy)
//   KESTRUM_BENCH_PACED=1 GraphBench      (blocks at the device's pace, one
//                                          per block length, as a device's
//                                          callback plays them; long: pick
//                                          shapes with --benchmark_filter)
//
// Every figure is a per-block time taken on the thread that calls processBlock;
// the summary at the end turns them into ratios and judges each target. A
// target whose cases did not run (a filter left them out) says so and counts
// as failed; a full run exits with 1 when a target is missed or not run. Engines are built on the
// main thread at normal priority, as the message thread builds them; the
// blocks are played on a SCHED_FIFO thread, as a JACK client plays them.

#include "storage/AppSettings.h"
#include "engine/graph/ProcessingGraph.h"
#include "engine/graph/Router.h"
#include "engine/nodeplayer/NodePlayer.h"

#include "BenchAudioThread.h"
#include "BenchLoad.h"
#include "BenchParallelLanes.h"
#include "BenchEnvironment.h"
#include "BenchTargets.h"

#include <benchmark/benchmark.h>
#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_events/juce_events.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <map>
#include <pthread.h>
#include <sched.h>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace
{
using Clock = std::chrono::steady_clock;
constexpr double sampleRate = 48000.0;
constexpr int numChannels = 2;
constexpr double heavyNodeMicros = 20.0;
constexpr double mediumNodeMicros = 2.0;
using benchaudio::nanosSince;

//==============================================================================
struct RunConfig
{
    bool quick = false;
    int rounds = 10;  // every case runs once per round, the rounds one after another
    int blocks = 600; // per case and round
    int warmupBlocks = 200;
    int buildRepeats = 40;
    int rebuildsUnderAudio = 1000;
};

RunConfig config;

// Blocks at the device's pace instead of back to back (KESTRUM_BENCH_PACED).
bool pacedRun = false;

// A device's audio callback runs at real-time priority: the thread that plays
// the blocks here does too when allowed (and only that thread), so that a
// busy machine's other processes do not decide the worst blocks.
bool audioThreadRealtime = false;
bool audioThreadWasRealtime = false; // whether the system granted it

//==============================================================================
// A dependent chain of multiply-adds: a fixed amount of work per call that the
// compiler cannot fold, and that touches no memory another thread might share.
__attribute__ ((noinline)) float burn (std::int64_t iterations) noexcept
{
    float x = 1.0f;

    for (std::int64_t i = 0; i < iterations; ++i)
    {
        x = x * 0.9999999f + 1.0e-7f;
        asm volatile ("" : "+x"(x));
    }

    return x;
}

std::int64_t iterationsPerMicro = 0;

void calibrateBurn()
{
    constexpr std::int64_t probe = 2'000'000;
    std::int64_t best = std::numeric_limits<std::int64_t>::max();

    for (int i = 0; i < 15; ++i)
    {
        const auto start = Clock::now();
        benchmark::DoNotOptimize (burn (probe));
        best = std::min (best, nanosSince (start));
    }

    iterationsPerMicro = std::max<std::int64_t> (1, (std::int64_t) std::llround (1000.0 * (double) probe / (double) best));
}

// The node of every shape: its host has summed its inputs into the buffer; it
// scales them by 0.999 and burns the shape's extra work (none, about 2 µs or
// about 20 µs).
class BenchProcessor : public juce::AudioProcessor
{
public:
    explicit BenchProcessor (double burnMicros)
        : juce::AudioProcessor (BusesProperties()
                                    .withInput ("In", juce::AudioChannelSet::stereo())
                                    .withOutput ("Out", juce::AudioChannelSet::stereo())),
          iterations ((std::int64_t) std::llround (burnMicros * (double) iterationsPerMicro))
    {
    }

    const juce::String getName() const override { return "BenchNode"; }
    void prepareToPlay (double, int) override {}
    void releaseResources() override {}

    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&) override
    {
        buffer.applyGain (0.999f);

        if (iterations > 0 && burn (iterations) == 12345.0f)
            buffer.clear();
    }

    using juce::AudioProcessor::processBlock;
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}

private:
    const std::int64_t iterations;
};

//==============================================================================
// `chains` chains of `length` nodes, each chain fed from the hardware input
// (or from one shared node that the hardware input feeds) and all of them
// summed into the hardware output.
struct Shape
{
    std::string name;
    int chains = 1;
    int length = 1;
    double nodeMicros = 0.0; // work per node beyond the gain
    bool sharedInput = false;

    int numNodes() const { return chains * length + (sharedInput ? 1 : 0); }
};

const Shape s4 { "S4", 1, 4 }, s64 { "S64", 1, 64 }, s256 { "S256", 1, 256 };
const Shape p16x4 { "P16x4", 16, 4 };
const Shape h16x4 { "H16x4", 16, 4, heavyNodeMicros };
const Shape h16x4Shared { "H16x4-shared", 16, 4, heavyNodeMicros, true };

// About 130 µs of work a block: around the point where handing nodes to the
// workers starts to pay, so that the switch-over rule is put to the test.
const Shape m16x4 { "M16x4", 16, 4, mediumNodeMicros };

// The break-even point: 16 chains of 4 nodes of growing weight, each run
// serially, always in parallel and by the player's own measured choice.
const std::vector<Shape>& sweepShapes()
{
    static const std::vector<Shape> shapes { { "W16x4-0.1", 16, 4, 0.1 }, { "W16x4-0.25", 16, 4, 0.25 },
                                             { "W16x4-0.5", 16, 4, 0.5 }, { "W16x4-1", 16, 4, 1.0 } };
    return shapes;
}

// The input a device would deliver: a quiet sine, so that no buffer is ever
// flagged silent and every gain really runs.
juce::AudioBuffer<float> makeInput (int blockSize)
{
    juce::AudioBuffer<float> input (numChannels, blockSize);

    for (int ch = 0; ch < numChannels; ++ch)
        for (int i = 0; i < blockSize; ++i)
            input.setSample (ch, i, 0.25f * std::sin (0.05f * (float) (i + 7 * ch)));

    return input;
}

// A buffer laid out as both engines lay out their nodes' buffers, every
// channel on a 16-byte boundary, so that the plain loop's gains take JUCE's
// aligned path as theirs do. The sized constructor leaves an even channel
// count 8 bytes off, which made the bare DSP slower than JUCE's graph.
juce::AudioBuffer<float> makeAlignedBuffer (int channels, int blockSize)
{
    juce::AudioBuffer<float> buffer;
    buffer.setSize (channels, blockSize);
    return buffer;
}

//==============================================================================
class Host
{
public:
    virtual ~Host() = default;
    virtual void process (juce::AudioBuffer<float>&) = 0;
};

// The same DSP without any engine: copies, the processors in order, the sum.
class PlainLoop : public Host
{
public:
    PlainLoop (const Shape& s, int blockSize)
        : shape (s), shared (makeAlignedBuffer (numChannels, blockSize)), chain (makeAlignedBuffer (numChannels, blockSize)),
          sum (makeAlignedBuffer (numChannels, blockSize))
    {
        for (int i = 0; i < shape.numNodes(); ++i)
        {
            processors.push_back (std::make_unique<BenchProcessor> (shape.nodeMicros));
            processors.back()->setPlayConfigDetails (numChannels, numChannels, sampleRate, blockSize);
            processors.back()->prepareToPlay (sampleRate, blockSize);
        }
    }

    void process (juce::AudioBuffer<float>& buffer) override
    {
        const auto n = buffer.getNumSamples();
        size_t next = 0;
        const juce::AudioBuffer<float>* source = &buffer;

        if (shape.sharedInput)
        {
            copy (shared, buffer, n);
            processors[next++]->processBlock (shared, midi);
            source = &shared;
        }

        for (int c = 0; c < shape.chains; ++c)
        {
            copy (chain, *source, n);

            for (int k = 0; k < shape.length; ++k)
                processors[next++]->processBlock (chain, midi);

            for (int ch = 0; ch < numChannels; ++ch)
            {
                if (c == 0)
                    sum.copyFrom (ch, 0, chain, ch, 0, n);
                else
                    sum.addFrom (ch, 0, chain, ch, 0, n);
            }
        }

        copy (buffer, sum, n);
    }

private:
    static void copy (juce::AudioBuffer<float>& dest, const juce::AudioBuffer<float>& src, int n)
    {
        for (int ch = 0; ch < numChannels; ++ch)
            dest.copyFrom (ch, 0, src, ch, 0, n);
    }

    const Shape shape;
    std::vector<std::unique_ptr<BenchProcessor>> processors;
    juce::AudioBuffer<float> shared, chain, sum;
    juce::MidiBuffer midi;
};

// The same DSP without any engine, its chains dealt out over the block thread
// and 4 helpers: how fast and how steady a block spread over five threads can
// be on this machine. A shared input node runs first, on the block thread.
class PlainParallelLoop : public Host
{
public:
    static constexpr int numHelpers = 4;

    PlainParallelLoop (const Shape& s, int blockSize)
        : shape (s), shared (makeAlignedBuffer (numChannels, blockSize))
    {
        for (int i = 0; i < shape.numNodes(); ++i)
        {
            processors.push_back (std::make_unique<BenchProcessor> (shape.nodeMicros));
            processors.back()->setPlayConfigDetails (numChannels, numChannels, sampleRate, blockSize);
            processors.back()->prepareToPlay (sampleRate, blockSize);
        }

        for (int t = 0; t <= numHelpers; ++t)
            lanes.push_back (std::make_unique<Lane> (blockSize));

        threads = std::make_unique<benchaudio::SpinningLanes> (numHelpers, [this] (int t) { runLane (t); });
    }

    ~PlainParallelLoop() override
    {
        threads->roundEnds();
        threads.reset();
    }

    void process (juce::AudioBuffer<float>& buffer) override
    {
        // A host lives for one round; its first block raises the helpers.
        if (! started)
        {
            threads->roundStarts (! pacedRun);
            started = true;
        }

        numSamples = buffer.getNumSamples();
        source = &buffer;

        if (shape.sharedInput)
        {
            for (int ch = 0; ch < numChannels; ++ch)
                shared.copyFrom (ch, 0, buffer, ch, 0, numSamples);

            processors[0]->processBlock (shared, midi);
            source = &shared;
        }

        threads->runBlock();

        for (int t = 0; t <= numHelpers; ++t)
            for (int ch = 0; ch < numChannels; ++ch)
            {
                if (t == 0)
                    buffer.copyFrom (ch, 0, lanes[(size_t) t]->sum, ch, 0, numSamples);
                else
                    buffer.addFrom (ch, 0, lanes[(size_t) t]->sum, ch, 0, numSamples);
            }
    }

private:
    struct Lane
    {
        explicit Lane (int blockSize)
            : chain (makeAlignedBuffer (numChannels, blockSize)), sum (makeAlignedBuffer (numChannels, blockSize)) {}
        juce::AudioBuffer<float> chain, sum;
        juce::MidiBuffer midi;
    };

    void runLane (int t)
    {
        auto& lane = *lanes[(size_t) t];
        const auto first = shape.sharedInput ? 1 : 0;
        lane.sum.clear();

        for (int c = t; c < shape.chains; c += numHelpers + 1)
        {
            for (int ch = 0; ch < numChannels; ++ch)
                lane.chain.copyFrom (ch, 0, *source, ch, 0, numSamples);

            for (int k = 0; k < shape.length; ++k)
                processors[(size_t) (first + c * shape.length + k)]->processBlock (lane.chain, lane.midi);

            for (int ch = 0; ch < numChannels; ++ch)
                lane.sum.addFrom (ch, 0, lane.chain, ch, 0, numSamples);
        }
    }

    const Shape shape;
    std::vector<std::unique_ptr<BenchProcessor>> processors;
    juce::AudioBuffer<float> shared;
    juce::MidiBuffer midi;
    std::vector<std::unique_ptr<Lane>> lanes;
    const juce::AudioBuffer<float>* source = nullptr; // block thread, before each block
    int numSamples = 0;
    bool started = false;
    std::unique_ptr<benchaudio::SpinningLanes> threads; // last: its helpers use the lanes
};

// JUCE's own graph, built from the same processors and connections.
class JuceGraphHost : public Host
{
public:
    JuceGraphHost (const Shape& shape, int blockSize)
    {
        using Graph = juce::AudioProcessorGraph;
        const auto async = Graph::UpdateKind::async;

        graph.setPlayConfigDetails (numChannels, numChannels, sampleRate, blockSize);
        const auto input = graph.addNode (std::make_unique<Graph::AudioGraphIOProcessor> (Graph::AudioGraphIOProcessor::audioInputNode), {}, async)->nodeID;
        const auto output = graph.addNode (std::make_unique<Graph::AudioGraphIOProcessor> (Graph::AudioGraphIOProcessor::audioOutputNode), {}, async)->nodeID;

        auto connect = [&] (Graph::NodeID from, Graph::NodeID to)
        {
            for (int ch = 0; ch < numChannels; ++ch)
                graph.addConnection ({ { from, ch }, { to, ch } }, async);
        };

        auto feed = input;

        if (shape.sharedInput)
        {
            const auto shared = graph.addNode (std::make_unique<BenchProcessor> (shape.nodeMicros), {}, async)->nodeID;
            connect (input, shared);
            feed = shared;
        }

        for (int c = 0; c < shape.chains; ++c)
        {
            auto previous = feed;

            for (int k = 0; k < shape.length; ++k)
            {
                const auto node = graph.addNode (std::make_unique<BenchProcessor> (shape.nodeMicros), {}, async)->nodeID;
                connect (previous, node);
                previous = node;
            }

            connect (previous, output);
        }

        graph.prepareToPlay (sampleRate, blockSize);
    }

    void process (juce::AudioBuffer<float>& buffer) override { graph.processBlock (buffer, midi); }

private:
    juce::AudioProcessorGraph graph;
    juce::MidiBuffer midi;
};

// Points the settings store at a throw-away file for as long as it lives, so a
// graph constructed meanwhile picks the chosen pool kind.
class ScopedGraphThreadMode
{
public:
    explicit ScopedGraphThreadMode (nodeplayer::ThreadPoolKind kind)
    {
        juce::PropertiesFile::Options options;
        options.millisecondsBeforeSaving = -1;
        options.ignoreCaseOfKeyNames = false;
        file = std::make_unique<SettingsStore> (juce::File::createTempFile (".xml"), options);
        file->setValue ("GraphThreadMode", kind == nodeplayer::ThreadPoolKind::hybrid      ? "hybrid"
                                           : kind == nodeplayer::ThreadPoolKind::semaphore ? "semaphore"
                                                                                           : "realtime");
        appSettings = file.get();
    }

    ~ScopedGraphThreadMode()
    {
        appSettings = nullptr;

        // The properties file saves itself as it goes, so it goes before its file.
        const auto written = file->getFile();
        file.reset();
        written.deleteFile();
    }

private:
    std::unique_ptr<SettingsStore> file;
};

// The pool kind the application uses when nothing is stored; the others are
// measured beside it.
constexpr auto applicationPoolKind = nodeplayer::ThreadPoolKind::realtime;

// Ours, through the real router and processing graph: chains fed from the
// hardware input (node 1) and summed into the hardware output (node 2).
class OursHost : public Host
{
public:
    using Parallelism = nodeplayer::LockFreeMultiThreadedNodePlayer::Parallelism;

    OursHost (const Shape& shape, int blockSize, int workers, nodeplayer::ThreadPoolKind kind,
              Parallelism parallelism = Parallelism::measured)
    {
        router.setHardwareChannelCounts (numChannels, numChannels);
        std::uint32_t nextId = 1000;

        auto connect = [&] (std::uint32_t from, std::uint32_t to)
        {
            for (int ch = 0; ch < numChannels; ++ch)
                router.addConnection (from, to, ch, ch, false);
        };

        auto addNode = [&]
        {
            router.addNode (std::make_shared<BenchProcessor> (shape.nodeMicros), nextId);
            return nextId++;
        };

        std::uint32_t feed = AudioEngine::hardwareInputNodeId;

        if (shape.sharedInput)
        {
            const auto shared = addNode();
            connect (feed, shared);
            feed = shared;
        }

        for (int c = 0; c < shape.chains; ++c)
        {
            auto previous = feed;

            for (int k = 0; k < shape.length; ++k)
            {
                const auto node = addNode();
                connect (previous, node);
                previous = node;
            }

            connect (previous, AudioEngine::hardwareOutputNodeId);
        }

        {
            ScopedGraphThreadMode mode (kind);
            graph = std::make_unique<AudioEngine::ProcessingGraph> (&router);
        }

        graph->setNumThreads (workers);
        graph->getPlayer().setParallelism (parallelism);
        graph->prepareToPlay (sampleRate, blockSize);
        graph->graphStructureChanged();
    }

    ~OursHost() override { graph.reset(); }

    void process (juce::AudioBuffer<float>& buffer) override { graph->processBlock (buffer, midi); }

    AudioEngine::ProcessingGraph& getGraph() { return *graph; }

private:
    AudioEngine::Router router { nullptr };
    std::unique_ptr<AudioEngine::ProcessingGraph> graph;
    juce::MidiBuffer midi;
};

//==============================================================================
struct Stats : benchaudio::BlockStats
{
    bool ranParallel = false;
};

Stats summarise (std::vector<std::int64_t> nanos)
{
    Stats s;
    static_cast<benchaudio::BlockStats&> (s) = benchaudio::summarise (std::move (nanos));
    return s;
}

// Every block of every round, pooled per case: a case's figures then come
// from the same stretches of time as its rivals', so that a busy spell of the
// machine does not fall on one side of a ratio only.
std::map<std::string, std::vector<std::int64_t>> samples;
std::map<std::string, bool> ranParallelIn;
std::map<std::string, std::vector<double>> roundMedians;
std::map<std::string, Stats> results;

std::string key (const std::string& shape, int blockSize, const std::string& host)
{
    return shape + "/" + std::to_string (blockSize) + "/" + host;
}

const char* kindName (nodeplayer::ThreadPoolKind kind)
{
    switch (kind)
    {
        case nodeplayer::ThreadPoolKind::hybrid:    return "hybrid";
        case nodeplayer::ThreadPoolKind::semaphore: return "semaphore";
        case nodeplayer::ThreadPoolKind::realtime:  break;
    }

    return "realtime";
}

void recordCounters (benchmark::State& state, const Stats& s)
{
    state.counters["p50_us"] = s.medianMicros;
    state.counters["p99_us"] = s.p99Micros;
    state.counters["worst_us"] = s.worstMicros;
}

// Plays warm-up blocks, then the timed ones, on a thread of their own (the
// host was built on this one), and hands one timed block to each benchmark
// iteration.
template <typename Owner>
void runBlocks (benchmark::State& state, Host& host, const std::string& resultKey, int blockSize, Owner* ours)
{
    const auto input = makeInput (blockSize);
    juce::AudioBuffer<float> buffer (numChannels, blockSize);

    auto refill = [&]
    {
        for (int ch = 0; ch < numChannels; ++ch)
            buffer.copyFrom (ch, 0, input, ch, 0, blockSize);
    };

    std::vector<std::int64_t> nanos;
    nanos.reserve ((size_t) state.max_iterations);
    bool ranParallel = false;

    audioThreadWasRealtime = benchaudio::runOnAudioThread (audioThreadRealtime, [&]
    {
        benchaudio::RealtimeRest rest (audioThreadRealtime);

        benchaudio::DevicePace pace (pacedRun, blockSize / sampleRate);

        // Warm up for some time too, not only some blocks: realtime workers
        // spin for 50 ms after their last parallel block, and a new engine
        // runs a few blocks in parallel before it measures that a light tree
        // runs better serially. A light case's timed blocks, which last a few
        // milliseconds, would otherwise measure that start rather than the
        // rig as it runs for hours.
        const auto warmUntil = Clock::now() + std::chrono::milliseconds (150);

        for (int i = 0; i < config.warmupBlocks || Clock::now() < warmUntil; ++i)
        {
            pace.waitForTheDevice();
            rest.restIfDue();
            refill();
            host.process (buffer);
        }

        for (std::int64_t i = 0; i < (std::int64_t) state.max_iterations; ++i)
        {
            pace.waitForTheDevice();
            rest.restIfDue();
            refill();
            const auto start = Clock::now();
            host.process (buffer);
            nanos.push_back (nanosSince (start));
            benchmark::DoNotOptimize (buffer.getReadPointer (0)[blockSize - 1]);

            if (ours != nullptr)
                ranParallel = ranParallel || ours->getGraph().getPlayer().isRunningInParallel();
        }
    });

    size_t next = 0;

    for (auto _ : state)
        state.SetIterationTime ((double) nanos[std::min (next++, nanos.size() - 1)] * 1.0e-9);

    recordCounters (state, summarise (nanos));

    if (ours != nullptr)
        state.counters["parallel"] = ranParallel ? 1.0 : 0.0;

    auto& pooled = samples[resultKey];
    pooled.insert (pooled.end(), nanos.begin(), nanos.end());
    ranParallelIn[resultKey] = ranParallelIn[resultKey] || ranParallel;
    roundMedians[resultKey].push_back (summarise (std::move (nanos)).medianMicros);
}

int currentRound = 0;

bool loadRun = false;
bool loadWasRunning = true; // every loaded round found stress-ng running
int usableCores();

void registerCase (const Shape& shape, int blockSize, const std::string& hostName,
                   std::function<std::unique_ptr<Host>()> makeHost, bool underLoad = false)
{
    const auto resultKey = key (shape.name, blockSize, hostName);

    benchmark::RegisterBenchmark (("graph/" + resultKey + "/round:" + std::to_string (currentRound)).c_str(),
                                  [=] (benchmark::State& state)
                                  {
                                      auto host = makeHost();
                                      std::unique_ptr<benchaudio::OtherProcessesLoad> load;

                                      if (underLoad)
                                      {
                                          load = std::make_unique<benchaudio::OtherProcessesLoad> (usableCores());
                                          loadWasRunning = loadWasRunning && load->isRunning();
                                      }

                                      runBlocks (state, *host, resultKey, blockSize, dynamic_cast<OursHost*> (host.get()));
                                  })
        ->Iterations (config.blocks)
        ->UseManualTime()
        ->Unit (benchmark::kMicrosecond);
}

void registerSweepShape (const Shape& shape, int blockSize)
{
    using Parallelism = OursHost::Parallelism;
    const auto kind = applicationPoolKind;

    registerCase (shape, blockSize, "ours0", [=] { return std::make_unique<OursHost> (shape, blockSize, 0, kind); });
    registerCase (shape, blockSize, "ours4-always", [=] { return std::make_unique<OursHost> (shape, blockSize, 4, kind, Parallelism::always); });
    registerCase (shape, blockSize, "ours4", [=] { return std::make_unique<OursHost> (shape, blockSize, 4, kind); });
}

void registerShape (const Shape& shape, int blockSize, bool allPoolKinds)
{
    registerCase (shape, blockSize, "plain", [=] { return std::make_unique<PlainLoop> (shape, blockSize); });
    registerCase (shape, blockSize, "juce", [=] { return std::make_unique<JuceGraphHost> (shape, blockSize); });

    for (int workers : { 0, 4 })
        registerCase (shape, blockSize, "ours" + std::to_string (workers),
                      [=] { return std::make_unique<OursHost> (shape, blockSize, workers, applicationPoolKind); });

    if (allPoolKinds)
        for (auto kind : { nodeplayer::ThreadPoolKind::realtime, nodeplayer::ThreadPoolKind::hybrid, nodeplayer::ThreadPoolKind::semaphore })
        {
            registerCase (shape, blockSize, std::string ("ours4-") + kindName (kind),
                          [=] { return std::make_unique<OursHost> (shape, blockSize, 4, kind); });

            if (loadRun && shape.nodeMicros >= heavyNodeMicros)
                registerCase (shape, blockSize, std::string ("ours4-") + kindName (kind) + "-loaded",
                              [=] { return std::make_unique<OursHost> (shape, blockSize, 4, kind); }, true);
        }
}

//==============================================================================
// Rebuilds: a rig of chains of ten nodes, rebuilt and handed over as the
// message thread does after each router change.
const Shape& rebuildShape (int numNodes)
{
    static std::map<int, Shape> shapes;
    auto& s = shapes[numNodes];
    s = Shape { "R" + std::to_string (numNodes), std::max (1, numNodes / 10), std::min (10, numNodes) };
    return s;
}

struct RebuildStats
{
    double medianMillis = 0, worstMillis = 0;
};

std::map<int, RebuildStats> buildResults;
Stats quietAudio, audioDuringRebuilds;
int rebuildsDone = 0;
int rebuildBlockSize = 128;
int rebuildNodeCount = 100;

void registerRebuilds()
{
    for (int numNodes : { 10, 100, 500 })
    {
        benchmark::RegisterBenchmark (("rebuild/build+handover/" + std::to_string (numNodes)).c_str(),
                                      [numNodes] (benchmark::State& state)
                                      {
                                          OursHost host (rebuildShape (numNodes), 512, 0, nodeplayer::ThreadPoolKind::realtime);
                                          juce::AudioBuffer<float> buffer (numChannels, 512);
                                          std::vector<std::int64_t> nanos;

                                          for (auto _ : state)
                                          {
                                              const auto start = Clock::now();
                                              host.getGraph().graphStructureChanged();
                                              host.getGraph().getPlayer().releaseRetiredTrees();
                                              const auto elapsed = nanosSince (start);
                                              state.SetIterationTime ((double) elapsed * 1.0e-9);
                                              nanos.push_back (elapsed);

                                              // The audio thread adopts it, so the next build also
                                              // frees a tree that really ran.
                                              buffer.clear();
                                              host.process (buffer);
                                          }

                                          const auto stats = summarise (nanos);
                                          buildResults[numNodes] = { stats.medianMicros / 1000.0, stats.worstMicros / 1000.0 };
                                          state.counters["p50_ms"] = stats.medianMicros / 1000.0;
                                          state.counters["worst_ms"] = stats.worstMicros / 1000.0;
                                      })
            ->Iterations (config.buildRepeats)
            ->UseManualTime()
            ->Unit (benchmark::kMillisecond);
    }

    // An audio thread plays blocks back to back while the message thread
    // rebuilds the tree over and over; compared with the same thread playing
    // the same number of blocks undisturbed.
    benchmark::RegisterBenchmark ("rebuild/audio-during-rebuilds",
                                  [] (benchmark::State& state)
                                  {
                                      const auto& shape = rebuildShape (rebuildNodeCount);
                                      OursHost host (shape, rebuildBlockSize, 4, applicationPoolKind);
                                      const auto input = makeInput (rebuildBlockSize);

                                      auto play = [&] (std::atomic<bool>& stop, std::vector<std::int64_t>& nanos, int maxBlocks)
                                      {
                                          juce::AudioBuffer<float> buffer (numChannels, rebuildBlockSize);
                                          benchaudio::RealtimeRest rest (audioThreadRealtime);

                                          while (! stop.load() && (int) nanos.size() < maxBlocks)
                                          {
                                              rest.restIfDue();

                                              for (int ch = 0; ch < numChannels; ++ch)
                                                  buffer.copyFrom (ch, 0, input, ch, 0, rebuildBlockSize);

                                              const auto start = Clock::now();
                                              host.process (buffer);
                                              nanos.push_back (nanosSince (start));
                                          }
                                      };

                                      for (auto _ : state)
                                      {
                                          constexpr int maxBlocks = 4'000'000;
                                          std::vector<std::int64_t> during, quiet;
                                          during.reserve (maxBlocks);
                                          quiet.reserve (maxBlocks);

                                          std::atomic<bool> stop { false };
                                          std::thread audio ([&] { if (audioThreadRealtime) benchaudio::makeCurrentThreadRealtime(); play (stop, during, maxBlocks); });

                                          for (rebuildsDone = 0; rebuildsDone < config.rebuildsUnderAudio; ++rebuildsDone)
                                              host.getGraph().graphStructureChanged();

                                          stop = true;
                                          audio.join();
                                          host.getGraph().getPlayer().releaseRetiredTrees();

                                          std::atomic<bool> never { false };
                                          const auto blocksPlayed = (int) during.size();
                                          benchaudio::runOnAudioThread (audioThreadRealtime, [&] { play (never, quiet, blocksPlayed); });

                                          audioDuringRebuilds = summarise (std::move (during));
                                          quietAudio = summarise (std::move (quiet));
                                          state.counters["blocks"] = blocksPlayed;
                                      }

                                      recordCounters (state, audioDuringRebuilds);
                                      state.counters["quiet_worst_us"] = quietAudio.worstMicros;
                                  })
        ->Iterations (1)
        ->Unit (benchmark::kMillisecond);
}

//==============================================================================
const Stats* find (const std::string& shape, int blockSize, const std::string& host)
{
    auto it = results.find (key (shape, blockSize, host));
    return it != results.end() ? &it->second : nullptr;
}

// Median over the rounds of the ratio of the two cases' medians in a round.
double ratio (const std::string& shape, int blockSize, const std::string& hostA, const std::string& hostB)
{
    return benchaudio::medianRoundRatio (roundMedians[key (shape, blockSize, hostA)], roundMedians[key (shape, blockSize, hostB)]);
}

// The engine's extra time per node over the plain loop, in ns: the median over
// the rounds of each round's (case - plain loop) / nodes, and the middle half
// of the rounds around it. On a small shape the difference of two medians is
// a few hundred nanoseconds, which the machine's noise can turn negative.
struct PerNode
{
    double median = 0, low = 0, high = 0;
    bool measured = false;

    bool insideNoise() const { return low <= 0.0 && high >= 0.0; }

    std::string text() const
    {
        char buffer[32];
        std::snprintf (buffer, sizeof (buffer), measured ? "%s%.1f" : "-", insideNoise() ? "~" : "", median);
        return buffer;
    }
};

PerNode perNode (const Shape& shape, int blockSize, const std::string& host)
{
    const auto& engine = roundMedians[key (shape.name, blockSize, host)];
    const auto& plain = roundMedians[key (shape.name, blockSize, "plain")];
    std::vector<double> values;

    for (size_t i = 0; i < std::min (engine.size(), plain.size()); ++i)
        values.push_back ((engine[i] - plain[i]) * 1000.0 / shape.numNodes());

    PerNode result;

    if (values.empty())
        return result;

    std::sort (values.begin(), values.end());
    const auto at = [&] (double q) { return values[(size_t) std::lround (q * (double) (values.size() - 1))]; };
    result = { at (0.5), at (0.25), at (0.75), true };
    return result;
}

int usableCores()
{
    return nodeplayer::getUsableCpuCount();
}

void poolRounds()
{
    for (auto& [resultKey, nanos] : samples)
    {
        auto stats = summarise (nanos);
        stats.ranParallel = ranParallelIn[resultKey];
        results[resultKey] = stats;
    }
}

int printSummary()
{
    poolRounds();

    std::printf ("\n==== Graph summary (%d cores, %s run, %d blocks per case in %d rounds, heavy node %.0f us, medium %.0f us) ====\n",
                 usableCores(), config.quick ? "quick" : "full", config.blocks * config.rounds, config.rounds,
                 heavyNodeMicros, mediumNodeMicros);

    if (config.quick)
        std::printf ("a brief run: it shows that every case works; its figures are only indicative\n");

    benchaudio::noteWorkersGiven (4);

    juce::String load = juce::File ("/proc/loadavg").loadFileAsString().upToFirstOccurrenceOf (" ", false, false);
    std::printf ("load average at the end: %s; blocks played at %s, %s\n", load.toRawUTF8(),
                 benchaudio::describeScheduling (audioThreadWasRealtime).c_str(),
                 pacedRun ? "paced: one block per block length" : "back to back");
    std::printf ("\nPer-block median / p99 / worst in us over all rounds; ratios: median over the rounds of the ratio of\n"
                 "the two cases' medians. ns/node = (engine - plain loop) / nodes, the median over the rounds; marked ~\n"
                 "where the middle half of the rounds spans zero (the difference is inside the machine's noise).\n");
    std::printf ("%-13s %5s | %-22s | %-22s | %-22s | %-22s | %9s %9s %8s %8s\n",
                 "shape", "block", "plain", "juce graph", "ours, 0 workers", "ours, 4 workers (realtime)",
                 "ours0/juce", "ours4/ours0", "ns/node0", "ns/nodeJ");

    auto cell = [] (const Stats* s)
    {
        static char text[64];
        if (s == nullptr)
            std::snprintf (text, sizeof (text), "-");
        else
            std::snprintf (text, sizeof (text), "%6.1f %6.1f %7.1f", s->medianMicros, s->p99Micros, s->worstMicros);
        return std::string (text);
    };

    struct Row { const Shape* shape; int blockSize; };
    const Row rows[] = { { &s4, 128 }, { &s4, 512 }, { &s64, 128 }, { &s64, 512 }, { &s256, 128 }, { &s256, 512 },
                         { &p16x4, 128 }, { &p16x4, 512 }, { &m16x4, 128 }, { &h16x4, 512 }, { &h16x4Shared, 512 } };

    for (auto& row : rows)
    {
        const auto* plain = find (row.shape->name, row.blockSize, "plain");
        const auto* juceGraph = find (row.shape->name, row.blockSize, "juce");
        const auto* ours0 = find (row.shape->name, row.blockSize, "ours0");
        const auto* ours4 = find (row.shape->name, row.blockSize, "ours4");

        if (plain == nullptr || juceGraph == nullptr || ours0 == nullptr || ours4 == nullptr)
            continue;

        std::printf ("%-13s %5d | %-22s | %-22s | %-22s | %-22s | %9.3f %9.3f %8s %8s%s\n",
                     row.shape->name.c_str(), row.blockSize, cell (plain).c_str(), cell (juceGraph).c_str(),
                     cell (ours0).c_str(), cell (ours4).c_str(),
                     ratio (row.shape->name, row.blockSize, "ours0", "juce"), ratio (row.shape->name, row.blockSize, "ours4", "ours0"),
                     perNode (*row.shape, row.blockSize, "ours0").text().c_str(),
                     perNode (*row.shape, row.blockSize, "juce").text().c_str(),
                     ours4->ranParallel ? "  (4 workers ran parallel)" : "");
    }

    std::printf ("\nPool kinds with 4 workers (median / p99 / worst us):\n");

    for (auto& row : { Row { &p16x4, 128 }, Row { &p16x4, 512 }, Row { &m16x4, 128 }, Row { &h16x4, 512 }, Row { &h16x4Shared, 512 } })
    {
        std::printf ("  %-13s %4d:", row.shape->name.c_str(), row.blockSize);

        for (auto kind : { "realtime", "hybrid", "semaphore" })
            if (const auto* s = find (row.shape->name, row.blockSize, std::string ("ours4-") + kind))
                std::printf ("  %s %s (x%.2f of 0 workers)", kind, cell (s).c_str(),
                             ratio (row.shape->name, row.blockSize, std::string ("ours4-") + kind, "ours0"));

        std::printf ("\n");
    }

    BenchTargets targets (config.quick);
    std::printf ("\nTargets (each figure beside its reference and limit):\n");

    // Whether every case a target needs ran; a target whose cases a filter
    // left out, or that failed, is not met.
    auto ran = [&] (const Shape& shape, int blockSize, std::initializer_list<const char*> hosts)
    {
        for (auto* host : hosts)
            if (find (shape.name, blockSize, host) == nullptr)
                return false;

        return true;
    };

    const std::string notRunWhy = "its cases did not run (left out by a filter, or failed)";

    // (1) Serial overhead against JUCE's graph, every serial shape and block size.
    for (auto* shape : { &s4, &s64, &s256 })
        for (int blockSize : { 128, 512 })
        {
            const auto what = "serial " + shape->name + " " + std::to_string (blockSize) + ", ours (0 workers) / JUCE's graph";

            if (! ran (*shape, blockSize, { "plain", "juce", "ours0" }))
            {
                targets.notRun (what.c_str(), notRunWhy.c_str());
                continue;
            }

            const auto* o = find (shape->name, blockSize, "ours0");
            const auto* j = find (shape->name, blockSize, "juce");
            targets.atMost (ratio (shape->name, blockSize, "ours0", "juce"), 1.0, "%s (medians %.2f / %.2f us)", what.c_str(),
                            o->medianMicros, j->medianMicros);
        }

    // The per-node part of that overhead, where it stands out of the noise:
    // on the long chains. An aim, printed and not judged.
    for (auto* shape : { &s64, &s256 })
        for (int blockSize : { 128, 512 })
            if (ran (*shape, blockSize, { "plain", "ours0" }))
            {
                const auto n = perNode (*shape, blockSize, "ours0");
                std::printf ("  aim      %s %d: (ours - plain loop) / nodes %.1f ns, middle half of the rounds %.1f .. %.1f%s "
                             "(JUCE's graph %.1f; aim <= 15: %s)\n",
                             shape->name.c_str(), blockSize, n.median, n.low, n.high, n.insideNoise() ? ", inside the noise" : "",
                             perNode (*shape, blockSize, "juce").median, n.median <= 15.0 ? "met" : "not met");
            }

    // The same overhead without the per-block part (hardware input copy and
    // meter, output copy): the growth from S64 to S256 beyond the plain loop's.
    for (int blockSize : { 128, 512 })
    {
        const auto* o64 = find (s64.name, blockSize, "ours0");
        const auto* o256 = find (s256.name, blockSize, "ours0");
        const auto* p64 = find (s64.name, blockSize, "plain");
        const auto* p256 = find (s256.name, blockSize, "plain");
        const auto* o4 = find (s4.name, blockSize, "ours0");
        const auto* p4 = find (s4.name, blockSize, "plain");

        if (o64 != nullptr && o256 != nullptr && p64 != nullptr && p256 != nullptr && o4 != nullptr && p4 != nullptr)
        {
            const auto added = ((o256->medianMicros - o64->medianMicros) - (p256->medianMicros - p64->medianMicros)) * 1000.0
                             / (s256.numNodes() - s64.numNodes());
            const auto perBlock = (o4->medianMicros - p4->medianMicros) * 1000.0 - added * s4.numNodes();
            std::printf ("           %d samples: %.1f ns per added node (S64 -> S256), about %.0f ns fixed per block\n",
                         blockSize, added, perBlock);
        }
    }

    // (2) Scaling.
    bool scalingShown = false;

    for (auto* shape : { &h16x4, &h16x4Shared })
    {
        if (! ran (*shape, 512, { "plain", "ours0", "ours4" }))
        {
            targets.notRun ((shape->name + " 512, 4 workers against 0").c_str(), notRunWhy.c_str());
            continue;
        }

        scalingShown = true;
        const auto* plain = find (shape->name, 512, "plain");
        const auto* o4 = find (shape->name, 512, "ours4");
        targets.atLeast (ratio (shape->name, 512, "ours0", "ours4"), 3.8, "%s 512, 4 workers: times faster than 0 workers",
                         shape->name.c_str());

        // The plain loops' own spread is what the machine allows: no engine
        // can be steadier than the DSP it runs, on one thread or spread over
        // five.
        const auto* plain5 = find (shape->name, 512, "plain5");
        targets.atMost (o4->p99Micros / o4->medianMicros, 1.5,
                        "%s 512, 4 workers: p99 / median (%.1f / %.1f us; plain loop %.2f, on 5 threads %s)",
                        shape->name.c_str(), o4->p99Micros, o4->medianMicros, plain->p99Micros / plain->medianMicros,
                        plain5 != nullptr ? juce::String (plain5->p99Micros / plain5->medianMicros, 2).toRawUTF8() : "not run");

        if (plain5 != nullptr)
            std::printf ("           %s plain loop on 5 threads: %.2fx faster than the plain loop, worst/median %.2f;"
                         " ours with 4 workers %.3fx its median, worst/median %.2f\n",
                         shape->name.c_str(), ratio (shape->name, 512, "plain5", "plain") > 0 ? 1.0 / ratio (shape->name, 512, "plain5", "plain") : 0.0,
                         plain5->worstMicros / plain5->medianMicros, ratio (shape->name, 512, "ours4", "plain5"),
                         o4->worstMicros / o4->medianMicros);
    }

    // What the machine itself allows a block spread over five threads: each
    // stall of one of them holds the whole block up.
    if (scalingShown && ! config.quick)
    {
        const auto stalls = benchaudio::measureStalls (5, audioThreadRealtime, std::chrono::milliseconds (400));
        std::printf ("           machine: 5 threads spinning at the blocks' scheduling for 0.4 s lost %.1f %% of their time in gaps "
                     "over 20 us; %.1f gaps over 100 us per thread and second, the longest %.0f us\n",
                     100.0 * stalls.lostShare, stalls.over100PerThreadSecond, stalls.longestMicros);
    }

    // (3) Workers never hurt small rigs.
    for (auto* shape : { &s4, &s64, &p16x4 })
        for (int blockSize : { 128, 512 })
        {
            const auto what = shape->name + " " + std::to_string (blockSize) + ", 4 workers / 0 workers";

            if (! ran (*shape, blockSize, { "ours0", "ours4" }))
            {
                targets.notRun (what.c_str(), notRunWhy.c_str());
                continue;
            }

            const auto* o0 = find (shape->name, blockSize, "ours0");
            const auto* o4 = find (shape->name, blockSize, "ours4");
            targets.atMost (ratio (shape->name, blockSize, "ours4", "ours0"), 1.05, "%s (medians %.2f / %.2f us%s)", what.c_str(),
                            o4->medianMicros, o0->medianMicros, o4->ranParallel ? ", ran parallel" : "");
        }

    // (3b) A rig around the switch-over point: going parallel must pay, or
    // not happen, in every round and at the tail too.
    if (ran (m16x4, 128, { "ours0", "ours4" }))
    {
        const auto* m0 = find (m16x4.name, 128, "ours0");
        const auto* m4 = find (m16x4.name, 128, "ours4");
        const auto& r0 = roundMedians[key (m16x4.name, 128, "ours0")];
        const auto& r4 = roundMedians[key (m16x4.name, 128, "ours4")];
        double worstRound = 0;

        for (size_t i = 0; i < std::min (r0.size(), r4.size()); ++i)
            if (r0[i] > 0)
                worstRound = std::max (worstRound, r4[i] / r0[i]);

        targets.atMost (worstRound, 1.0, "M16x4 128, 4 workers / 0 workers in the worst round (median of rounds %.3f, p99 %.3f, %s)",
                        ratio (m16x4.name, 128, "ours4", "ours0"), m4->p99Micros / m0->p99Micros,
                        m4->ranParallel ? "ran parallel" : "stayed serial");
    }
    else
    {
        targets.notRun ("M16x4 128, 4 workers / 0 workers", notRunWhy.c_str());
    }

    // (3c) Where spreading starts to pay.
    std::printf ("           switch-over, 16 chains x 4 nodes at 128 samples (x = time / time with 0 workers; serial median us):\n");

    for (auto* shape : { &sweepShapes()[0], &sweepShapes()[1], &sweepShapes()[2], &sweepShapes()[3], &m16x4 })
        if (const auto* o0 = find (shape->name, 128, "ours0"))
        {
            const auto* always = find (shape->name, 128, "ours4-always");
            const auto* chosen = find (shape->name, 128, "ours4");
            std::printf ("             %-11s serial %7.1f | always parallel x%.3f | measured choice x%.3f%s\n", shape->name.c_str(),
                         o0->medianMicros, always != nullptr ? ratio (shape->name, 128, "ours4-always", "ours0") : 0.0,
                         chosen != nullptr ? ratio (shape->name, 128, "ours4", "ours0") : 0.0,
                         chosen != nullptr && chosen->ranParallel ? " (chose parallel)" : " (stayed serial)");
        }

    // (4) Rebuilds.
    if (buildResults.count (500) != 0)
        targets.atMost (buildResults[500].medianMillis, 5.0, "rebuild + hand-over of 500 nodes, median ms (worst %.3f)",
                        buildResults[500].worstMillis);
    else
        targets.notRun ("rebuild + hand-over of 500 nodes", notRunWhy.c_str());

    for (auto& [numNodes, r] : buildResults)
        std::printf ("           rebuild + hand-over of %3d nodes: median %.3f ms, worst %.3f ms\n", numNodes, r.medianMillis, r.worstMillis);

    if (rebuildsDone > 0)
        std::printf ("           audio (%d nodes, %d samples, 4 workers) during %d rebuilds: median %.1f, p99 %.1f, worst %.1f us; "
                     "undisturbed: median %.1f, p99 %.1f, worst %.1f us\n",
                     rebuildNodeCount, rebuildBlockSize, rebuildsDone, audioDuringRebuilds.medianMicros, audioDuringRebuilds.p99Micros,
                     audioDuringRebuilds.worstMicros, quietAudio.medianMicros, quietAudio.p99Micros, quietAudio.worstMicros);

    // (5) The stress run: the worst block under load within twice the worst
    // block without it, for each pool kind.
    if (loadRun)
    {
        if (! loadWasRunning)
            targets.check (false, "stress-ng kept the cores busy in every loaded round (install stress-ng)");

        for (auto* shape : { &h16x4, &h16x4Shared })
            for (auto kind : { "realtime", "hybrid", "semaphore" })
            {
                const auto* quiet = find (shape->name, 512, std::string ("ours4-") + kind);
                const auto* loaded = find (shape->name, 512, std::string ("ours4-") + kind + "-loaded");
                const auto what = shape->name + " 512 under load, 4 " + kind + " workers";

                if (quiet == nullptr || loaded == nullptr || quiet->worstMicros <= 0)
                {
                    targets.notRun (what.c_str(), notRunWhy.c_str());
                    continue;
                }

                targets.atMost (loaded->worstMicros / quiet->worstMicros, 2.0,
                                "%s: worst block loaded / quiet (p99 %.1f / %.1f us, worst %.1f / %.1f us)", what.c_str(),
                                loaded->p99Micros, quiet->p99Micros, loaded->worstMicros, quiet->worstMicros);
            }
    }

    std::fflush (stdout);
    return targets.finish();
}

bool envFlag (const char* name, bool defaultValue = false)
{
    return BenchEnvironment::isSet (name, defaultValue);
}


} // namespace

int main (int argc, char** argv)
{
    BenchEnvironment environment (argc, argv);

    if (! environment.isReady())
        return 2;

    setenv ("JACK_NO_START_SERVER", "1", 1);
    auto& args = environment.args;
    config.quick = environment.quick;

    if (config.quick)
    {
        config.rounds = 1;
        config.blocks = 300;
        config.warmupBlocks = 100;
        config.buildRepeats = 5;
        config.rebuildsUnderAudio = 100;
    }

    audioThreadRealtime = benchaudio::decideRealtime (config.quick, benchaudio::busyThreadsWithWorkers);
    loadRun = ! config.quick && benchaudio::isLoadRunRequested();
    pacedRun = envFlag ("KESTRUM_BENCH_PACED");

    int result = 0;
    {
        juce::ScopedJuceInitialiser_GUI juceInitialiser;
        calibrateBurn();

        for (currentRound = 0; currentRound < config.rounds; ++currentRound)
        {
            for (auto* shape : { &s4, &s64, &s256 })
                for (int blockSize : { 128, 512 })
                    registerShape (*shape, blockSize, false);

            registerShape (p16x4, 128, true);
            registerShape (p16x4, 512, true);
            registerShape (m16x4, 128, true);
            registerCase (m16x4, 128, "ours4-always", [] { return std::make_unique<OursHost> (m16x4, 128, 4, applicationPoolKind,
                                                                                              OursHost::Parallelism::always); });

            for (auto& shape : sweepShapes())
                registerSweepShape (shape, 128);

            registerShape (h16x4, 512, true);
            registerShape (h16x4Shared, 512, true);

            // Its helpers wait by spinning: beside a block thread at normal
            // priority on a busy machine they lose whole time slices, which
            // says nothing.
            if (audioThreadRealtime)
                for (auto* shape : { &h16x4, &h16x4Shared })
                    registerCase (*shape, 512, "plain5", [shape] { return std::make_unique<PlainParallelLoop> (*shape, 512); });
        }

        registerRebuilds();

        int numArgs = (int) args.size();
        benchmark::Initialize (&numArgs, args.data());

        if (benchmark::ReportUnrecognizedArguments (numArgs, args.data()))
            result = 1;
        else
            benchmark::RunSpecifiedBenchmarks();

        benchmark::Shutdown();

        if (result == 0)
            result = printSummary();
    }

    return result;
}
