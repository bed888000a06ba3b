#include "engine/AudioCore.h"
#include "engine/AudioHardwareProcessor.h"
#include "engine/graph/ListenProcessor.h"
#include "engine/nodeplayer/WorkerCount.h"
#include "engine/RealtimeThread.h"
#include "project/DataModule.h"
#include "support/ProcessThreads.h"
#include "support/TemporarySettings.h"
#include "support/TestProcessors.h"

#include <gtest/gtest.h>

#include <thread>

using namespace AudioEngine;

namespace
{
// A model without a device: the graph is prepared and run by hand, block by
// block, as the graph processor would on the audio thread.
struct GraphRig
{
    static constexpr int blockSize = 128;

    GraphRig (int numInputs = 2, int numOutputs = 4)
    {
        router().setHardwareChannelCounts (numInputs, numOutputs);
        graph().prepareToPlay (48000.0, blockSize);
        graph().suspendProcessing (false);
        rebuild();
    }

    Router& router() { return *data->getAudioCore()->getRouter(); }
    ProcessingGraph& graph() { return *data->getAudioCore()->getProcessingGraph(); }

    std::shared_ptr<TestProcessor> add (std::uint32_t id, int channels = 2, float gain = 1.0f)
    {
        auto p = std::make_shared<TestProcessor> (channels, gain);
        p->prepareToPlay (48000.0, blockSize);
        router().addNode (p, id);
        return p;
    }

    void rebuild() { graph().graphStructureChanged(); }

    // Runs one block with input channel c holding (c + 1) / 8; returns the output.
    juce::AudioBuffer<float> run (int numChannels = 4)
    {
        juce::AudioBuffer<float> buffer (numChannels, blockSize);

        for (int ch = 0; ch < numChannels; ++ch)
            juce::FloatVectorOperations::fill (buffer.getWritePointer (ch), (float) (ch + 1) / 8.0f, blockSize);

        juce::MidiBuffer midi;
        graph().processBlock (buffer, midi);
        return buffer;
    }

    DataModule::Ptr data { new DataModule (false) };
};
} // namespace

TEST (ProcessingGraph, UnbuiltOrSuspendedGraphOutputsSilence)
{
    DataModule::Ptr data { new DataModule (false) };
    auto& graph = *data->getAudioCore()->getProcessingGraph();
    graph.prepareToPlay (48000.0, 64);

    juce::AudioBuffer<float> buffer (2, 64);
    buffer.setSample (0, 3, 1.0f);
    juce::MidiBuffer midi;
    graph.processBlock (buffer, midi);
    EXPECT_EQ (buffer.getMagnitude (0, 64), 0.0f);

    GraphRig rig;
    rig.add (10);
    ASSERT_TRUE (rig.router().addConnection (hardwareInputNodeId, 10, 0, 0, false));
    ASSERT_TRUE (rig.router().addConnection (10, hardwareOutputNodeId, 0, 0, false));
    rig.rebuild();
    EXPECT_GT (rig.run().getMagnitude (0, 0, GraphRig::blockSize), 0.0f);

    rig.graph().suspendProcessing (true);
    EXPECT_EQ (rig.run().getMagnitude (0, 0, GraphRig::blockSize), 0.0f);
}

TEST (ProcessingGraph, RoutesSumsAndReachesTheRightOutputs)
{
    GraphRig rig;
    auto a = rig.add (100, 2, 2.0f);
    auto b = rig.add (101, 2, 1.0f);

    auto& r = rig.router();
    ASSERT_TRUE (r.addConnection (hardwareInputNodeId, 100, 0, 0, false));  // 1/8 * 2
    ASSERT_TRUE (r.addConnection (hardwareInputNodeId, 101, 1, 0, false));  // 2/8
    ASSERT_TRUE (r.addConnection (100, hardwareOutputNodeId, 0, 3, false)); // channel 0 -> output 3
    ASSERT_TRUE (r.addConnection (100, hardwareOutputNodeId, 0, 1, false));
    ASSERT_TRUE (r.addConnection (101, hardwareOutputNodeId, 0, 1, false)); // summed with a into output 1
    rig.rebuild();

    const auto out = rig.run();
    EXPECT_FLOAT_EQ (out.getSample (0, 5), 0.0f);
    EXPECT_FLOAT_EQ (out.getSample (1, 5), 0.25f + 0.25f);
    EXPECT_FLOAT_EQ (out.getSample (2, 5), 0.0f);
    EXPECT_FLOAT_EQ (out.getSample (3, 5), 0.25f);
}

TEST (ProcessingGraph, ProcessorsLeadingNowhereStillRunEveryBlockUnheard)
{
    GraphRig rig;
    auto silent = rig.add (100);                     // no connection at all
    auto toListen = rig.add (101);                   // feeds only the listen bus
    auto fed = rig.add (102);                        // fed by the input, outputs nowhere
    ASSERT_TRUE (rig.router().addConnection (101, listenBusNodeId, 0, 0, false));
    ASSERT_TRUE (rig.router().addConnection (hardwareInputNodeId, 102, 0, 0, false));
    rig.rebuild();

    for (int i = 0; i < 5; ++i)
        EXPECT_EQ (rig.run().getMagnitude (0, GraphRig::blockSize), 0.0f);

    for (auto* p : { silent.get(), toListen.get(), fed.get() })
        EXPECT_EQ (p->blocksProcessed.load(), 5);
}

TEST (ProcessingGraph, MidiArrivesAtSampleZero)
{
    GraphRig rig;
    auto source = rig.add (100);
    source->emitNoteAtSample = 77;
    auto sink = rig.add (101);
    ASSERT_TRUE (rig.router().addConnection (100, 101, midiChannelIndex, midiChannelIndex, false));
    rig.rebuild();

    rig.run();
    rig.run();

    EXPECT_GE (sink->midiEventsSeen.load(), 1);
    EXPECT_EQ (sink->lastMidiSamplePosition.load(), 0);
}

TEST (ProcessingGraph, ConnectionsLeftOverFromALargerChannelCountAreSkipped)
{
    GraphRig rig;
    auto p = rig.add (100, 4);
    ASSERT_TRUE (rig.router().addConnection (hardwareInputNodeId, 100, 0, 3, false));
    ASSERT_TRUE (rig.router().addConnection (100, hardwareOutputNodeId, 3, 0, false));

    // The processor shrinks before the router drops the now illegal connections.
    p->setPlayConfigDetails (2, 2, 48000.0, GraphRig::blockSize);
    rig.rebuild();

    const auto out = rig.run();
    EXPECT_EQ (out.getMagnitude (0, GraphRig::blockSize), 0.0f);
    EXPECT_EQ (p->blocksProcessed.load(), 1);
}

TEST (ProcessingGraph, DeviceBlockLongerThanPreparedIsCutToThePreparedLength)
{
    GraphRig rig;
    rig.add (100);
    ASSERT_TRUE (rig.router().addConnection (hardwareInputNodeId, 100, 0, 0, false));
    ASSERT_TRUE (rig.router().addConnection (100, hardwareOutputNodeId, 0, 0, false));
    rig.rebuild();

    juce::AudioBuffer<float> longBlock (2, GraphRig::blockSize * 2);
    longBlock.clear();
    juce::FloatVectorOperations::fill (longBlock.getWritePointer (0), 0.5f, longBlock.getNumSamples());
    juce::MidiBuffer midi;
    rig.graph().processBlock (longBlock, midi);

    EXPECT_FLOAT_EQ (longBlock.getSample (0, GraphRig::blockSize - 1), 0.5f);
    EXPECT_EQ (longBlock.getMagnitude (0, GraphRig::blockSize, GraphRig::blockSize), 0.0f);
}

TEST (ProcessingGraph, ProcessorsSeeTheTransportOfTheirBlockAndOthersSeeItLive)
{
    struct TempoReader : TestProcessor
    {
        std::atomic<double> tempoSeen { 0.0 };

        void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override
        {
            if (auto position = getPlayHead()->getPosition())
                tempoSeen = position->getBpm().orFallback (0.0);

            TestProcessor::processBlock (buffer, midi);
        }
    };

    TemporarySettings settings;
    GraphRig rig;
    auto& transport = *rig.data->getAudioCore()->getGraphProcessor();
    std::vector<std::shared_ptr<TempoReader>> readers;

    for (std::uint32_t id = 100; id < 108; ++id)
    {
        readers.push_back (std::make_shared<TempoReader>());
        readers.back()->prepareToPlay (48000.0, GraphRig::blockSize);
        rig.router().addNode (readers.back(), id);
        ASSERT_TRUE (rig.router().addConnection (hardwareInputNodeId, id, 0, 0, false));
        ASSERT_TRUE (rig.router().addConnection (id, hardwareOutputNodeId, 0, 0, false));
    }

    rig.graph().setNumThreads (3);
    rig.graph().getPlayer().setParallelism (nodeplayer::LockFreeMultiThreadedNodePlayer::Parallelism::always);
    rig.rebuild();

    // Blocks run on a real-time thread, as the device runs them, with the
    // workers taking part; the tempo changes between blocks.
    for (double tempo : { 100.0, 133.0, 72.5 })
    {
        transport.setTempo (tempo);
        std::thread audio ([&] { realtime::markCurrentThreadRealtime(); rig.run(); });
        audio.join();

        for (auto& r : readers)
            EXPECT_EQ (r->tempoSeen.load(), tempo);
    }

    // Any other thread, between blocks, reads the live transport through the
    // processors' play head.
    transport.setTempo (140.0);
    EXPECT_EQ (readers.front()->getPlayHead()->getPosition()->getBpm().orFallback (0.0), 140.0);
}

TEST (ProcessingGraph, ThreadCountAndPoolFromTheSettings)
{
    struct { const char* mode; nodeplayer::ThreadPoolKind kind; } modes[] = {
        { "hybrid", nodeplayer::ThreadPoolKind::hybrid },
        { "semaphore", nodeplayer::ThreadPoolKind::semaphore },
        { "realtime", nodeplayer::ThreadPoolKind::realtime },
        { "Hybrid", nodeplayer::ThreadPoolKind::realtime },
        { "", nodeplayer::ThreadPoolKind::realtime },
    };

    for (auto& m : modes)
        EXPECT_EQ (ProcessingGraph::getThreadPoolKindFor (m.mode), m.kind) << m.mode;

    {
        // Nothing stored: the realtime workers.
        TemporarySettings settings;
        DataModule::Ptr data { new DataModule (false) };
        EXPECT_EQ (data->getAudioCore()->getProcessingGraph()->getPlayer().getThreadPoolKind(), nodeplayer::ThreadPoolKind::realtime);
    }

    // A damaged stored count is clamped before it reaches the player, which
    // runs no more workers than this process's CPUs afford.
    struct { int stored, expected; } counts[] = { { -3, 0 }, { 0, 0 }, { 7, 7 }, { 15, 15 }, { 99, 15 } };
    const auto affordable = std::max (0, nodeplayer::getUsableCpuCount() - 2);

    for (auto& c : counts)
    {
        TemporarySettings settings;
        settings.get().setValue ("NumberOfThreads", c.stored);
        settings.get().setValue ("GraphThreadMode", "semaphore");
        DataModule::Ptr data { new DataModule (false) };
        auto& graph = *data->getAudioCore()->getProcessingGraph();
        EXPECT_EQ (graph.getNumThreads(), c.expected) << c.stored;
        EXPECT_EQ (graph.getPlayer().getNumThreads(), (size_t) std::min (c.expected, affordable)) << c.stored;
        EXPECT_EQ (graph.getPlayer().getThreadPoolKind(), nodeplayer::ThreadPoolKind::semaphore);
    }
}

// Workers run at the audio thread's real-time priority in a block: beside the
// audio thread each needs a CPU of its own, and one must stay free for the
// rest of the program. Their number comes from the CPUs this process may use,
// not from the machine's; a chosen count is an upper bound.
TEST (ProcessingGraph, WorkersFitTheCpusTheProcessMayUse)
{
    struct { int cpus, wanted, expected; } counts[] = {
        { 12, 5, 5 }, { 8, 5, 5 }, { 7, 5, 5 }, { 6, 5, 4 }, { 4, 5, 2 }, { 3, 5, 1 }, { 2, 5, 0 }, { 1, 5, 0 },
        { 8, 15, 6 }, { 32, 15, 15 }, { 8, 2, 2 }, { 3, 0, 0 }, { 4, -3, 0 },
    };

    for (auto& c : counts)
        EXPECT_EQ (nodeplayer::getWorkerCountFor (c.cpus, c.wanted), c.expected) << c.cpus << " CPUs, " << c.wanted << " wanted";

    struct { int cpus, expected; } defaults[] = { { 12, 5 }, { 8, 5 }, { 4, 2 }, { 3, 1 }, { 2, 0 }, { 1, 0 } };

    for (auto& d : defaults)
        EXPECT_EQ (ProcessingGraph::getDefaultNumThreads (d.cpus), d.expected) << d.cpus;

    // Started on fewer CPUs than the machine has, as `taskset` starts it:
    // with nothing stored, with a large stored count, and after a change.
    for (int cpus : { 1, 2, 3, 4 })
    {
        processthreads::ScopedCpus narrowed (cpus);

        if (narrowed.getNumCpus() < cpus)
            break;

        SCOPED_TRACE (juce::String (cpus) + " CPUs");
        EXPECT_EQ (nodeplayer::getUsableCpuCount(), cpus);
        const auto affordable = (size_t) std::max (0, cpus - 2);

        for (const char* stored : { "", "15" })
        {
            TemporarySettings settings;

            if (*stored != 0)
                settings.get().setValue ("NumberOfThreads", stored);

            DataModule::Ptr data { new DataModule (false) };
            auto& graph = *data->getAudioCore()->getProcessingGraph();
            EXPECT_EQ (graph.getPlayer().getNumThreads(), affordable);

            // A new worker names itself once it runs.
            auto namedWorkers = [] { return processthreads::findThreadsNamed ("self", "GraphWorker").size(); };
            for (int look = 0; look < 200 && namedWorkers() < affordable; ++look)
                std::this_thread::sleep_for (std::chrono::milliseconds (10));

            EXPECT_EQ (namedWorkers(), affordable);

            graph.setNumThreads (1);
            EXPECT_EQ (graph.getNumThreads(), 1);
            EXPECT_EQ (graph.getPlayer().getNumThreads(), std::min<size_t> (1, affordable));
        }
    }
}

TEST (HardwareProcessors, InputNodeCopiesTheDeviceChannelsItHasAndMetersThem)
{
    // Two device inputs and one virtual input: node 1 has three outputs.
    GraphRig rig (3, 4);
    auto hardwareIn = rig.router().getHardwareInputProcessor();
    auto hardwareOut = rig.router().getHardwareOutputProcessor();
    EXPECT_EQ (hardwareIn->getTotalNumOutputChannels(), 3);
    EXPECT_EQ (hardwareIn->getNumChannels (false), 3);

    for (int ch = 0; ch < 3; ++ch)
        ASSERT_TRUE (rig.router().addConnection (hardwareInputNodeId, hardwareOutputNodeId, ch, ch, false));

    rig.rebuild();

    // The device block: two inputs; the player leaves the other channels silent.
    juce::AudioBuffer<float> buffer (4, GraphRig::blockSize);
    buffer.clear();
    juce::FloatVectorOperations::fill (buffer.getWritePointer (0), 0.25f, GraphRig::blockSize);
    juce::FloatVectorOperations::fill (buffer.getWritePointer (1), -0.5f, GraphRig::blockSize);
    juce::MidiBuffer midi;
    hardwareIn->getLevel (0, false); // shown, so the meters are kept
    hardwareOut->getLevel (0, true);
    rig.graph().processBlock (buffer, midi);

    EXPECT_FLOAT_EQ (buffer.getSample (0, 0), 0.25f);
    EXPECT_FLOAT_EQ (buffer.getSample (1, 0), -0.5f);
    EXPECT_EQ (buffer.getMagnitude (2, 0, GraphRig::blockSize), 0.0f);
    EXPECT_FLOAT_EQ (hardwareIn->getLevel (1, false), 0.5f);
    EXPECT_EQ (hardwareIn->getLevel (2, false), 0.0f);

    for (int ch = 0; ch < 4; ++ch)
        EXPECT_EQ (hardwareOut->getLevel (ch, true), 0.0f); // the output node never runs

    juce::PluginDescription description;
    hardwareIn->fillInPluginDescription (description);
    EXPECT_EQ (description.name, "Audio Inputs");
    EXPECT_EQ (description.pluginFormatName, "Internal");
    EXPECT_EQ (description.category, "I/O devices");
    EXPECT_EQ (hardwareOut->getName(), "Audio Outputs");
}
