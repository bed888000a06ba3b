// What the whole engine costs around real plug-ins: 32 chains of 4 VST3 gain
// plug-ins (the project's test plug-in) run through the processing graph at
// 128 samples, with 0 and 4 worker threads, against the same 128 plug-ins
// called in a plain loop without any engine (copies, the plug-ins in series,
// the sum). Heap traffic on the threads that play the blocks is counted too.
//
//   ChainBench [--quick] [google-benchmark flags]
//   KESTRUM_BENCH_QUICK=1 ChainBench      (a few hundred blocks per case)
//
// Every figure is a per-block time taken on the thread that calls processBlock.

#include "engine/AudioCore.h"
#include "engine/RealtimeThread.h"
#include "processors/ChainManager.h"
#include "processors/PluginContainer.h"
#include "processors/ProcessorChain.h"
#include "project/DataModule.h"
#include "support/AllocationCounter.h"

#include "BenchEnvironment.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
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
    int rounds = 5;
    int blocks = 3000;
    int warmupBlocks = 300;
};

RunConfig config;

struct Result
{
    double meanMicros = 0.0;
    double worstMicros = 0.0;
    double allocationsPerBlock = 0.0;
};

std::map<std::string, Result> results;

std::unique_ptr<juce::AudioPluginInstance> createGainPlugin()
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> types;
    format.findAllTypesForFile (types, KESTRUM_BENCH_GAIN_PLUGIN);

    if (types.isEmpty())
        return nullptr;

    juce::String error;
    return format.createInstanceFromDescription (*types[0], sampleRate, blockSize, error);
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
};

// The reference: the same plug-ins called directly, chain by chain.
class PlainLoop : public Host
{
public:
    PlainLoop() : chain (2, blockSize), sum (2, blockSize)
    {
        for (int i = 0; i < numChains * pluginsPerChain; ++i)
        {
            auto plugin = createGainPlugin();

            if (plugin == nullptr)
                return;

            plugin->prepareToPlay (sampleRate, blockSize);
            plugins.push_back (std::move (plugin));
        }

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

// The engine: chains of plug-in containers as nodes of the processing graph,
// fed by the hardware input and summed into the hardware output.
class EngineHost : public Host
{
public:
    explicit EngineHost (int workers)
    {
        auto& core = *data->getAudioCore();
        auto& router = *core.getRouter();
        router.setHardwareChannelCounts (2, 2);
        graph = core.getProcessingGraph();
        graph->setNumThreads (workers);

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

private:
    DataModule::Ptr data { new DataModule (false) };
    AudioEngine::ProcessingGraph* graph = nullptr;
    juce::MidiBuffer midi;
    int numPlugins = 0;
};

void measure (benchmark::State& state, const std::string& name, Host& host)
{
    if (! host.isReady())
    {
        state.SkipWithError ("the VST3 gain test plug-in could not be loaded");
        return;
    }

    realtime::markCurrentThreadRealtime();
    auto input = makeInput();
    juce::AudioBuffer<float> buffer (2, blockSize);
    Result result;
    double totalNanos = 0.0;
    std::int64_t totalBlocks = 0;

    for (auto _ : state)
    {
        for (int round = 0; round < config.rounds; ++round)
        {
            for (int i = 0; i < config.warmupBlocks; ++i)
            {
                buffer.makeCopyOf (input, true);
                host.process (buffer);
            }

            allocationCounter::setCounting (true);
            const auto before = allocationCounter::getRealtimeAllocations();

            for (int i = 0; i < config.blocks; ++i)
            {
                for (int ch = 0; ch < 2; ++ch)
                    buffer.copyFrom (ch, 0, input, ch, 0, blockSize);

                const auto start = Clock::now();
                host.process (buffer);
                const auto nanos = (double) std::chrono::duration_cast<std::chrono::nanoseconds> (Clock::now() - start).count();
                benchmark::DoNotOptimize (buffer.getReadPointer (0));
                totalNanos += nanos;
                result.worstMicros = std::max (result.worstMicros, nanos / 1000.0);
                ++totalBlocks;
            }

            const auto allocations = allocationCounter::getRealtimeAllocations() - before;
            allocationCounter::setCounting (false);
            result.allocationsPerBlock += (double) allocations;
        }
    }

    result.meanMicros = totalNanos / 1000.0 / (double) std::max<std::int64_t> (1, totalBlocks);
    result.allocationsPerBlock /= (double) std::max<std::int64_t> (1, totalBlocks);
    state.counters["us_per_block"] = result.meanMicros;
    state.counters["allocs_per_block"] = result.allocationsPerBlock;
    results[name] = result;
}

void registerCases()
{
    benchmark::RegisterBenchmark ("PlainPluginLoop/32x4", [] (benchmark::State& state)
    {
        PlainLoop host;
        measure (state, "plain", host);
    })->Iterations (1)->Unit (benchmark::kMillisecond);

    for (int workers : { 0, 4 })
    {
        benchmark::RegisterBenchmark (("Engine/32x4/workers:" + std::to_string (workers)).c_str(),
                                      [workers] (benchmark::State& state)
        {
            EngineHost host (workers);
            measure (state, "engine" + std::to_string (workers), host);
        })->Iterations (1)->Unit (benchmark::kMillisecond);
    }
}

void printSummary()
{
    if (results.count ("plain") == 0)
        return;

    const auto& plain = results["plain"];
    double load[3] {};
    getloadavg (load, 3);

    std::printf ("\n==== Chains through the engine (%s run, %d cores, load average %.1f) ====\n",
                 config.quick ? "quick" : "full", juce::SystemStats::getNumCpus(), load[0]);
    std::printf ("32 chains x 4 VST3 gain plug-ins, %d samples at %.0f Hz (a block lasts %.0f us)\n",
                 blockSize, sampleRate, blockSize / sampleRate * 1.0e6);
    std::printf ("%-28s %12s %12s %10s %14s\n", "case", "mean us", "worst us", "x plain", "allocs/block");

    auto line = [&] (const char* label, const Result& r)
    {
        std::printf ("%-28s %12.1f %12.1f %10.2f %14.2f\n", label, r.meanMicros, r.worstMicros,
                     plain.meanMicros > 0.0 ? r.meanMicros / plain.meanMicros : 0.0, r.allocationsPerBlock);
    };

    line ("plain plug-in loop", plain);

    if (results.count ("engine0") != 0)
        line ("engine, 0 workers", results["engine0"]);

    if (results.count ("engine4") != 0)
        line ("engine, 4 workers", results["engine4"]);

    std::printf ("allocs/block counts the blocks' thread and the workers; the plug-in's own\n"
                 "VST3 wrapper allocates inside its processing call, so the plain loop shows\n"
                 "what the plug-ins themselves take and the engine rows should not exceed it.\n");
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

    int result = 0;
    {
        juce::ScopedJuceInitialiser_GUI juceInitialiser;
        registerCases();

        int numArgs = (int) args.size();
        benchmark::Initialize (&numArgs, args.data());

        if (benchmark::ReportUnrecognizedArguments (numArgs, args.data()))
            result = 1;
        else
            benchmark::RunSpecifiedBenchmarks();

        benchmark::Shutdown();
        printSummary();
    }

    return result;
}
