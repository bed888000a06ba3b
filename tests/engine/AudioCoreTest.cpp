/*
 * Runs the engine against a simulated audio device and checks starting, suspending, device
 * changes, transport, thread count and exclusive listening. A rig opens the device and can route
 * an input through a counting gain processor to an output. Tests then push blocks by hand and
 * compare the output samples and the processor's counters. Engine changes arrive partly through
 * the message loop, so a test drains messages after routing or changing the device and before it
 * runs blocks. Audio stays silent until processing is resumed.
 */
#include "engine/AudioCore.h"
#include "engine/AudioHardwareProcessor.h"
#include "engine/graph/ListenProcessor.h"
#include "engine/nodeplayer/WorkerCount.h"
#include "project/DataModule.h"
#include "support/MessageLoop.h"
#include "support/TemporarySettings.h"
#include "support/TestAudioDeviceType.h"
#include "support/TestProcessors.h"

#include <gtest/gtest.h>

using namespace AudioEngine;

namespace
{
// The whole engine on the test suite's own device: 4 inputs, 4 outputs,
// 48 kHz, 256 samples, blocks run on demand.
struct EngineRig
{
    EngineRig()
    {
        core().addAudioDeviceType (std::make_unique<TestAudioDeviceType> (4, 4));
        // An empty string means success, so the error text doubles as the failure message.
        const auto error = core().initialise (4, 4, nullptr, false, "Test Device");
        EXPECT_TRUE (error.isEmpty()) << error;
        drainMessages (50);
        device = TestAudioDevice::getLastOpened();
        // A constructor cannot use the fatal ASSERT macros, so this only records the failure.
        // Tests that use the device repeat the check with ASSERT_NE before they dereference it.
        EXPECT_NE (device, nullptr);
    }

    AudioCore& core() { return *data->getAudioCore(); }
    Router& router() { return *core().getRouter(); }

    // Hardware input 0 -> processor (gain 2) -> hardware output 1.
    std::shared_ptr<TestProcessor> routeThroughProcessor()
    {
        // The rig hands back a shared pointer, so a test can read the counters while the graph is
        // using the same processor.
        auto p = std::make_shared<TestProcessor> (2, 2.0f);
        router().addNode (p, 100);
        EXPECT_TRUE (router().addConnection (hardwareInputNodeId, 100, 0, 0, true));
        EXPECT_TRUE (router().addConnection (100, hardwareOutputNodeId, 0, 1, true));
        drainMessages (50);
        return p;
    }

    // Initialised before the constructor body runs, which already needs the core.
    DataModule::Ptr data { new DataModule (false) };
    // Not owned. It has to be fetched again after a block size change, because the last opened
    // device may then be another object.
    TestAudioDevice* device = nullptr;
};
} // namespace

TEST (AudioCore, SilentUntilFirstResumeThenEveryBlockIsProcessed)
{
    EngineRig rig;
    ASSERT_NE (rig.device, nullptr);
    auto processor = rig.routeThroughProcessor();

    rig.device->runBlocks (5);
    EXPECT_TRUE (rig.device->lastOutputWasSilent());
    // Silence alone could also come from a processor that ran on empty input; the zero count shows
    // it was not called.
    EXPECT_EQ (processor->blocksProcessed.load(), 0);

    rig.core().resumeProcessing();
    rig.device->runBlocks (10);
    EXPECT_EQ (processor->blocksProcessed.load(), 10);
    // Input 0 goes to output 1 at gain 2. Output 0 has no connection, so it must be exactly zero.
    EXPECT_FLOAT_EQ (rig.device->getLastOutputSample (1), TestAudioDevice::inputValueFor (0) * 2.0f);
    EXPECT_FLOAT_EQ (rig.device->getLastOutputSample (0), 0.0f);
    EXPECT_EQ (rig.core().getNodeName (100), "Test");
    EXPECT_EQ (rig.core().getNodeName (4242), "Device Not Found");
}

// The device's callback reaches the processors with the transport: the tempo
// set on the message thread and the position of each block's start.
TEST (AudioCore, ProcessorsOnTheDeviceReadTheTransport)
{
    struct TransportReader : TestProcessor
    {
        TransportReader() : TestProcessor (2, 1.0f) {}

        std::atomic<double> tempoSeen { 0.0 };
        // Starts at -1 so that a block that never saw a position cannot pass for one that starts
        // at sample 0.
        std::atomic<std::int64_t> samplesSeen { -1 };

        void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override
        {
            if (auto* playHead = getPlayHead())
                if (auto position = playHead->getPosition())
                {
                    tempoSeen = position->getBpm().orFallback (0.0);
                    samplesSeen = position->getTimeInSamples().orFallback (-1);
                }

            // The base class still has to do its own processing of the block.
            TestProcessor::processBlock (buffer, midi);
        }
    };

    EngineRig rig;
    ASSERT_NE (rig.device, nullptr);
    auto reader = std::make_shared<TransportReader>();
    rig.router().addNode (reader, 100);
    ASSERT_TRUE (rig.router().addConnection (hardwareInputNodeId, 100, 0, 0, true));
    drainMessages (50);
    rig.core().resumeProcessing();

    auto& transport = *rig.core().getGraphProcessor();
    transport.setTempo (133.0);
    transport.rewind();
    transport.play();
    rig.device->runBlocks (3);

    EXPECT_EQ (reader->tempoSeen.load(), 133.0);
    // Each block overwrites the value. With blocks starting at 0, 256 and 512, 512 is what
    // remains.
    EXPECT_EQ (reader->samplesSeen.load(), 2 * 256); // the third block's start

    transport.setTempo (90.0);
    rig.device->runBlocks (1);
    EXPECT_EQ (reader->tempoSeen.load(), 90.0);
    // A tempo change leaves the sample position alone: the fourth block starts at 768.
    EXPECT_EQ (reader->samplesSeen.load(), 3 * 256);
    transport.stop();
}

TEST (AudioCore, SuspendWaitsForTheBlockInProgress)
{
    EngineRig rig;
    ASSERT_NE (rig.device, nullptr);
    auto processor = rig.routeThroughProcessor();
    rig.core().resumeProcessing();
    // Makes the block last long enough for the suspend call below to arrive while it is still
    // being processed.
    processor->sleepMilliseconds = 200;

    std::thread audio ([&] { rig.device->runBlocks (1); });

    // The second condition covers a block that has already finished before the poll could see it
    // inside.
    if (! waitForThread ([&] { return processor->insideBlock.load() || processor->blocksProcessed.load() > 0; }))
    {
        // FAIL returns from the test, and destroying a thread that is still joinable would
        // terminate the program.
        audio.join();
        FAIL() << "the block did not reach the processor within 20 s";
    }

    rig.core().suspendProcessing();
    // Checked before the join, so it is suspendProcessing itself that must have waited for the
    // block to leave the processor.
    EXPECT_FALSE (processor->insideBlock.load());
    EXPECT_EQ (processor->blocksProcessed.load(), 1);
    audio.join();

    processor->sleepMilliseconds = 0;
    rig.device->runBlocks (3);
    EXPECT_TRUE (rig.device->lastOutputWasSilent());
    // The count stays at 1: the three later blocks gave silence without reaching the processor.
    EXPECT_EQ (processor->blocksProcessed.load(), 1);
}

TEST (AudioCore, DeviceChangeKeepsTheEngineInTheStateItWasIn)
{
    EngineRig rig;
    ASSERT_NE (rig.device, nullptr);
    auto processor = rig.routeThroughProcessor();

    // Suspended (as during a project load): stays silent after the change.
    rig.core().suspendProcessing();
    ASSERT_TRUE (rig.core().setBufferSize (512));
    drainMessages (50);
    rig.device = TestAudioDevice::getLastOpened();
    rig.device->runBlocks (2);
    EXPECT_TRUE (rig.device->lastOutputWasSilent());
    EXPECT_EQ (rig.core().getCurrentBufferSize(), 512);

    // Running: prepared for the new block size and still running.
    rig.core().resumeProcessing();
    ASSERT_TRUE (rig.core().setBufferSize (128));
    drainMessages (50);
    rig.device = TestAudioDevice::getLastOpened();
    // Counted from here, so blocks run earlier in the test do not matter.
    const auto before = processor->blocksProcessed.load();
    rig.device->runBlocks (4);
    EXPECT_EQ (processor->blocksProcessed.load(), before + 4);
    EXPECT_FLOAT_EQ (rig.device->getLastOutputSample (1), TestAudioDevice::inputValueFor (0) * 2.0f);
    EXPECT_EQ (rig.core().getCurrentBufferSize(), 128);
}

// The device manager sends a change whenever any device comes or goes. Only a
// change of rate, block size or channels may interrupt the audio and
// re-prepare the processors (which makes hosted plug-ins reset).
TEST (AudioCore, DeviceChangePreparesAgainOnlyWhenTheFormatChanged)
{
    EngineRig rig;
    ASSERT_NE (rig.device, nullptr);
    auto processor = rig.routeThroughProcessor();
    rig.core().resumeProcessing();
    drainMessages (50);
    // Taken once routing and resuming have settled, since those steps may prepare the processor
    // themselves.
    const auto prepared = processor->timesPrepared;

    // Nothing changed: no processor is prepared again and blocks keep coming.
    for (int i = 0; i < 3; ++i)
        rig.core().sendChangeMessage();

    // Change messages are delivered asynchronously, and JUCE may merge several pending ones into a
    // single callback.
    drainMessages (50);
    const auto blocksBefore = processor->blocksProcessed.load();
    rig.device->runBlocks (2);
    EXPECT_EQ (processor->timesPrepared, prepared);
    EXPECT_EQ (processor->blocksProcessed.load(), blocksBefore + 2);
    EXPECT_FLOAT_EQ (rig.device->getLastOutputSample (1), TestAudioDevice::inputValueFor (0) * 2.0f);

    // A new block size: prepared once more, for that size.
    ASSERT_TRUE (rig.core().setBufferSize (128));
    drainMessages (50);
    EXPECT_EQ (processor->timesPrepared, prepared + 1);
    EXPECT_EQ (processor->preparedBlockSize, 128);
}

TEST (AudioCore, HardwareNodesFollowTheDeviceChannels)
{
    EngineRig rig;
    ASSERT_NE (rig.device, nullptr);
    EXPECT_EQ (rig.router().getHardwareInputProcessor()->getTotalNumOutputChannels(), 4);
    EXPECT_EQ (rig.router().getHardwareOutputProcessor()->getTotalNumInputChannels(), 4);
    EXPECT_EQ (rig.core().getActiveInputNames()[2], "In 3");
    EXPECT_EQ (rig.router().getHardwareOutputProcessor()->getOutputChannelLabel (0), "Out 1");
    // The output node names its outputs after the device channels but its inputs by plain number,
    // both counted from 1.
    EXPECT_EQ (rig.router().getHardwareOutputProcessor()->getInputChannelLabel (0), "1");

    rig.core().closeAudioDevice();
    drainMessages (50);
    EXPECT_EQ (rig.core().getCurrentSampleRate(), 48000.0);
    // The rig ran at 256 samples, so 512 is a fallback for having no device, not the last size
    // used.
    EXPECT_EQ (rig.core().getCurrentBufferSize(), 512);
    EXPECT_FALSE (rig.core().setBufferSize (256));
    EXPECT_EQ (rig.router().getHardwareInputProcessor()->getTotalNumOutputChannels(), 0);
}

TEST (AudioCore, ThreadCountIsWrittenEvenWhenUnchanged)
{
    // Declared before the rig, so the temporary settings are in place when the engine starts and
    // outlast it.
    TemporarySettings settings;
    EngineRig rig;
    const auto n = rig.core().getNumberOfThreads();
    // With the key gone, the read below returns -1 unless setting the same count again really
    // writes it.
    settings.get().removeValue ("NumberOfThreads");

    rig.core().setNumberOfThreads (n);
    EXPECT_EQ (settings.get().getIntValue ("NumberOfThreads", -1), n);

    rig.core().setNumberOfThreads (3);
    EXPECT_EQ (rig.core().getNumberOfThreads(), 3);
    // The player's thread count need not be 3: it is worked out from the usable processors and the
    // requested number.
    EXPECT_EQ (rig.core().getProcessingGraph()->getPlayer().getNumThreads(),
               (size_t) nodeplayer::getWorkerCountFor (nodeplayer::getUsableCpuCount(), 3));
}

TEST (AudioCore, ListeningIsExclusive)
{
    EngineRig rig;
    auto* listen = rig.core().getListenProcessor();
    // The cast is unchecked, so the cue engine node must really be a KsProcessorBase.
    auto* cues = static_cast<KsProcessorBase*> (rig.router().getProcessorForNodeId (audioCueEngineNodeId).get());

    rig.core().setListenProcessor (nullptr, true);
    EXPECT_FALSE (listen->isListening());

    rig.core().setListenProcessor (cues, true);
    // Switching on the second listener must switch off the first without a separate call.
    rig.core().setListenProcessor (listen, true);
    EXPECT_TRUE (listen->isListening());
    EXPECT_FALSE (cues->isListening());

    rig.core().setListenProcessor (listen, false);
    EXPECT_FALSE (listen->isListening());
}
