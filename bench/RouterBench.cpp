// Loop detection cost on a many-channel rig: every connection the user makes
// and every routing-menu entry asks the router whether a path exists. And the
// graph's rebuild after a routing change on the same rig, per node, against a
// bare pass that any rebuild makes: each node's incoming connections gathered
// and the nodes put in processing order.
//
//   RouterBench [--quick] [google-benchmark flags]
//
// A full run exits with 1 when a target is missed.
#include "engine/AudioCore.h"
#include "project/DataModule.h"

#include "BenchEnvironment.h"
#include "BenchTargets.h"
#include "BenchTiming.h"

#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <unordered_map>
#include <vector>

namespace
{
class EightChannelProcessor : public juce::AudioProcessor
{
public:
    EightChannelProcessor()
        : juce::AudioProcessor (BusesProperties()
                                    .withInput ("In", juce::AudioChannelSet::discreteChannels (8), true)
                                    .withOutput ("Out", juce::AudioChannelSet::discreteChannels (8), true)) {}

    const juce::String getName() const override { return "8ch"; }
    void prepareToPlay (double, int) override {}
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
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
};

// Ten layers of five nodes; every node feeds every node of the next layer on
// all eight channels: 50 nodes, 1600 connections, 5^9 distinct paths end to end.
struct LayeredRig
{
    static constexpr int layers = 10, width = 5, channels = 8;

    LayeredRig()
    {
        auto& router = *data->getAudioCore()->getRouter();

        for (int layer = 0; layer < layers; ++layer)
            for (int i = 0; i < width; ++i)
                router.addNode (std::make_shared<EightChannelProcessor>(), idOf (layer, i));

        for (int layer = 0; layer + 1 < layers; ++layer)
            for (int from = 0; from < width; ++from)
                for (int to = 0; to < width; ++to)
                    for (int ch = 0; ch < channels; ++ch)
                        router.addConnection (idOf (layer, from), idOf (layer + 1, to), ch, ch, false);
    }

    static std::uint32_t idOf (int layer, int i) { return (std::uint32_t) (1000 + layer * width + i); }
    AudioEngine::Router& router() { return *data->getAudioCore()->getRouter(); }

    DataModule::Ptr data { new DataModule (false) };
};

LayeredRig* rig = nullptr;

void BM_HasPathNotFound (benchmark::State& state)
{
    // The worst case: from the last layer back to the first, which never leads anywhere.
    for (auto _ : state)
        benchmark::DoNotOptimize (rig->router().hasPath (LayeredRig::idOf (9, 0), LayeredRig::idOf (0, 0), rig->router().getNumNodes()));
}

void BM_HasPathFound (benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize (rig->router().hasPath (LayeredRig::idOf (0, 0), LayeredRig::idOf (9, 4), rig->router().getNumNodes()));
}

void BM_LegalityCheckOfANewConnection (benchmark::State& state)
{
    auto& router = rig->router();
    auto* from = router.getNodeForId (LayeredRig::idOf (9, 0));
    auto* to = router.getNodeForId (LayeredRig::idOf (0, 0));

    for (auto _ : state)
        benchmark::DoNotOptimize (router.isConnectionLegal (from, 0, to, 0));
}

BENCHMARK (BM_HasPathNotFound)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_HasPathFound)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_LegalityCheckOfANewConnection)->Unit (benchmark::kMicrosecond);

// The reference: what no rebuild can skip. One pass over the connections
// gathers each node's sources; the nodes are then ordered inputs first.
std::size_t orderNodesBare (const AudioEngine::Router& router)
{
    std::unordered_map<std::uint32_t, std::vector<std::uint32_t>> sourcesOf;
    std::map<std::uint32_t, int> waiting;

    for (auto* node : router.getNodes())
        waiting[node->nodeId] = 0;

    for (auto& c : router.getConnections())
    {
        sourcesOf[c.destinationNodeId].push_back (c.sourceNodeId);
        ++waiting[c.destinationNodeId];
    }

    std::vector<std::uint32_t> order;

    for (auto& [id, count] : waiting)
        if (count == 0)
            order.push_back (id);

    std::unordered_map<std::uint32_t, std::vector<std::uint32_t>> feeds;

    for (auto& [destination, sources] : sourcesOf)
        for (auto source : sources)
            feeds[source].push_back (destination);

    for (std::size_t i = 0; i < order.size(); ++i)
        for (auto destination : feeds[order[i]])
            if (--waiting[destination] == 0)
                order.push_back (destination);

    return order.size();
}

// Rebuild per node may take this much at most: 500 nodes within 5 ms, the
// graph's own budget for a routing change while the show plays.
constexpr double rebuildLimitMicrosPerNode = 10.0;

// Times the graph's rebuild of the rig and the bare pass, and judges them.
void judgeRebuild (LayeredRig& layered, bool quick, BenchTargets& targets)
{
    auto& graph = *layered.data->getAudioCore()->getProcessingGraph();
    const auto& router = layered.router();
    const auto numNodes = router.getNumNodes();
    const int runs = quick ? 5 : 200;
    std::size_t ordered = 0;

    const auto rebuildMs = medianMs (runs, [] (int) {}, [&] (int)
    {
        graph.graphStructureChanged();
        graph.getPlayer().releaseRetiredTrees();
    });
    const auto bareMs = medianMs (runs, [] (int) {}, [&] (int) { ordered = orderNodesBare (router); });
    const auto perNode = rebuildMs * 1000.0 / numNodes, barePerNode = bareMs * 1000.0 / numNodes;

    std::printf ("\nRebuild of %d nodes and %d connections (%s run): median %.3f ms, bare ordering %.3f ms\n",
                 numNodes, router.getNumConnections(), quick ? "quick" : "full", rebuildMs, bareMs);
    targets.check (ordered == (std::size_t) numNodes, "the bare pass ordered every node (%zu of %d)", ordered, numNodes);
    targets.atMost (perNode, rebuildLimitMicrosPerNode,
                    "graph rebuild per node, us (reference: bare ordering per node %.3f us, ratio %.1f)",
                    barePerNode, barePerNode > 0 ? perNode / barePerNode : 0.0);
}
} // namespace

int main (int argc, char** argv)
{
    // Without its throw-away folder the benchmark would write into the user's
    // settings, so it does not run then.
    BenchEnvironment environment (argc, argv);

    if (! environment.isReady())
        return 2;

    auto& args = environment.args;
    std::string quick = "--benchmark_min_time=0.01";

    if (environment.quick)
        args.push_back (quick.data());

    int numArgs = (int) args.size();
    int result = 0;

    {
        juce::ScopedJuceInitialiser_GUI juce;
        LayeredRig layered;
        rig = &layered;
        benchmark::Initialize (&numArgs, args.data());

        if (benchmark::ReportUnrecognizedArguments (numArgs, args.data()))
            return 1;

        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();

        BenchTargets targets (environment.quick);
        judgeRebuild (layered, environment.quick, targets);
        result = targets.finish();
        rig = nullptr;
    }

    return result;
}
