/*
 * Runs the engine on a JACK server and checks that routed audio passes through real device
 * callbacks, that saved settings reopen the device and that a lost device comes back. Except where
 * only the settings matter, a test opens the device, adds processors to the router, connects them
 * to the hardware nodes and then resumes processing. Results appear on the audio thread, so tests
 * poll atomic counters and peaks while the message loop keeps running. Each test ends early if the
 * server is not running.
 */
#include "engine/AudioCore.h"
#include "engine/AudioHardwareProcessor.h"
#include "project/DataModule.h"
#include "support/JackServer.h"
#include "support/MessageLoop.h"
#include "support/TemporarySettings.h"
#include "support/TestProcessors.h"

#include <gtest/gtest.h>

using namespace AudioEngine;

namespace
{
// Waits (running the message loop) until the condition holds or time is up.
template <typename Condition>
bool waitFor (Condition condition, int timeoutMs = 3000)
{
    // Time is counted in drained slices of 20 ms, 150 of them for the default limit, so slow
    // conditions stretch the real wait.
    for (int waited = 0; waited < timeoutMs; waited += 20)
    {
        if (condition())
            return true;

        drainMessages (20);
    }

    // One more look, because the last drain may have brought the condition about after the loop's
    // final check.
    return condition();
}
} // namespace

// On a real JACK server the engine's outputs are looped back into its inputs
// outside the program: what a processor sends to output 2 comes back on input
// 1, and nothing on input 2.
TEST (JackRouting, ConnectionNamesTheDeviceOutputAndRemovingItSilencesIt)
{
    // Declared first and so destroyed last: the server outlives the engine that is its client.
    JackServer jack;

    if (! jack.isRunning())
        KS_MISSING_DEPENDENCY() << jack.getProblem();

    DataModule::Ptr data { new DataModule (false) };
    auto& core = *data->getAudioCore();
    const auto state = JackServer::makeAudioSettings();
    ASSERT_TRUE (core.restoreDeviceState (state.get()).isEmpty());
    ASSERT_NE (core.getCurrentAudioDevice(), nullptr);

    // JACK ports count from 1 and router channels from 0, so router output 1 is out_2. The crossed
    // cables make a mix-up of the two channels audible on the wrong listener.
    ASSERT_TRUE (jack.connect (jack.getClientName() + ":out_2", jack.getClientName() + ":in_1"));
    ASSERT_TRUE (jack.connect (jack.getClientName() + ":out_1", jack.getClientName() + ":in_2"));

    auto& router = *core.getRouter();
    auto source = std::make_shared<TestProcessor> (2, 0.0f);
    source->constantToAdd = 0.5f;
    auto listenerOnInput1 = std::make_shared<TestProcessor> (2, 1.0f);
    auto listenerOnInput2 = std::make_shared<TestProcessor> (2, 1.0f);
    drainMessages (50);
    router.addNode (source, 100);
    router.addNode (listenerOnInput1, 101);
    router.addNode (listenerOnInput2, 102);
    // The arguments are source node, destination node, source channel and destination channel. The
    // signal goes from the source's channel 0 to hardware output 1, out_2, in_1 and hardware input
    // 0, where the first listener sits.
    ASSERT_TRUE (router.addConnection (100, hardwareOutputNodeId, 0, 1, true));
    ASSERT_TRUE (router.addConnection (hardwareInputNodeId, 101, 0, 0, true));
    ASSERT_TRUE (router.addConnection (hardwareInputNodeId, 102, 1, 0, true));
    core.resumeProcessing();

    EXPECT_TRUE (waitFor ([&] { return std::abs (listenerOnInput1->lastInputPeak.load() - 0.5f) < 1.0e-6f; }));
    // Checked after the signal has arrived on input 1, so the silence here cannot come from audio
    // that has not started yet.
    EXPECT_EQ (listenerOnInput2->lastInputPeak.load(), 0.0f);

    ASSERT_TRUE (router.removeConnection ({ 100, 0 }, { hardwareOutputNodeId, 1 }, true));
    EXPECT_TRUE (waitFor ([&] { return listenerOnInput1->lastInputPeak.load() == 0.0f; }));
    EXPECT_GT (source->blocksProcessed.load(), 0);

    core.suspendProcessing();
    core.closeAudioDevice();
}

// The same path on a real audio device: a private JACK server with the dummy
// backend.
TEST (AudioCoreOnJack, RoutedProcessorRunsInEveryJackCallback)
{
    JackServer jack;

    if (! jack.isRunning())
        KS_MISSING_DEPENDENCY() << jack.getProblem();

    DataModule::Ptr data { new DataModule (false) };
    auto& core = *data->getAudioCore();
    const auto state = JackServer::makeAudioSettings();

    const auto error = core.restoreDeviceState (state.get());
    ASSERT_TRUE (error.isEmpty()) << error;
    ASSERT_NE (core.getCurrentAudioDevice(), nullptr);
    EXPECT_EQ (core.getCurrentAudioDeviceType(), "JACK");
    // This rate and the block size below give 48000 / 256 = 187.5 callbacks a second, about one
    // every 5.3 ms.
    EXPECT_EQ (core.getCurrentSampleRate(), 48000.0);
    EXPECT_EQ (core.getCurrentBufferSize(), 256);

    // A yardstick independent of the router: it counts device callbacks whether or not the engine
    // is processing. The count is atomic because the audio thread raises it while the test reads
    // it.
    struct CallbackCounter : juce::AudioIODeviceCallback
    {
        std::atomic<int> count { 0 };
        void audioDeviceIOCallbackWithContext (const float* const*, int, float* const*, int, int,
                                               const juce::AudioIODeviceCallbackContext&) override { ++count; }
        void audioDeviceAboutToStart (juce::AudioIODevice*) override {}
        void audioDeviceStopped() override {}
    } counter;

    auto processor = std::make_shared<TestProcessor> (2, 1.0f);
    auto& router = *core.getRouter();
    drainMessages (50);
    router.addNode (processor, 100);
    ASSERT_TRUE (router.addConnection (hardwareInputNodeId, 100, 0, 0, true));
    ASSERT_TRUE (router.addConnection (100, hardwareOutputNodeId, 0, 0, true));
    drainMessages (50);

    core.addAudioCallback (&counter);
    drainMessages (200);
    // Some 37 callbacks fit into the 200 ms before this, yet the processor must not have run: an
    // open device alone does not start the graph.
    EXPECT_EQ (processor->blocksProcessed.load(), 0); // not resumed yet

    core.resumeProcessing();
    drainMessages (100);
    // The two counters are read one after the other while audio runs, so a callback may fall
    // between the reads. The tolerance of 2 at the end allows for that here and at the stop.
    const auto processedBefore = processor->blocksProcessed.load();
    const auto callbacksBefore = counter.count.load();

    // About 187 callbacks a second; a loaded machine may run the server's
    // cycles late, so the wait is for the count, not for a time.
    for (int waited = 0; counter.count.load() - callbacksBefore < 100 && waited < 20000; waited += 50)
        drainMessages (50);

    core.suspendProcessing();
    const auto processed = processor->blocksProcessed.load() - processedBefore;
    const auto callbacks = counter.count.load() - callbacksBefore;
    // The counter is a local object, so it must be unregistered before it goes out of scope.
    core.removeAudioCallback (&counter);
    core.closeAudioDevice();

    EXPECT_GE (callbacks, 100);
    EXPECT_NEAR (processed, callbacks, 2);
}

TEST (HardwareSetupOnJack, SavedDeviceStateReopensTheSameDevice)
{
    JackServer jack;

    if (! jack.isRunning())
        KS_MISSING_DEPENDENCY() << jack.getProblem();

    {
        DataModule::Ptr data { new DataModule (false) };
        // The temporary settings object lives until the end of this statement, so the raw pointer
        // stays valid during the call.
        ASSERT_TRUE (data->getAudioCore()->restoreDeviceState (JackServer::makeAudioSettings (256).get()).isEmpty());
        data->saveAudioMidiSettings();
    }

    // Nothing is restored by hand this time: constructed with true, the module has to open the
    // device from the saved settings. The first module was destroyed with its block.
    DataModule::Ptr reopened { new DataModule (true) };
    auto& core = *reopened->getAudioCore();
    ASSERT_NE (core.getCurrentAudioDevice(), nullptr) << reopened->getAudioDeviceError();
    EXPECT_EQ (core.getCurrentAudioDeviceType(), "JACK");
    EXPECT_EQ (core.getCurrentSampleRate(), 48000.0);
    EXPECT_EQ (core.getCurrentBufferSize(), 256);
}

// The server goes away under the running engine and comes back: the loss is
// told at once, the same device opens again by itself with its channels, and
// the routing through the hardware nodes (a virtual output among them) plays
// again; a label of a channel gone meanwhile comes back with it.
TEST (AudioCoreOnJack, ADeviceLostWithItsServerOpensAgainWhenTheServerReturns)
{
    JackServer jack;

    if (! jack.isRunning())
        GTEST_SKIP() << jack.getProblem();

    TemporarySettings settings;
    DataModule::Ptr data { new DataModule (false) };
    auto& core = *data->getAudioCore();
    const auto state = JackServer::makeAudioSettings();
    ASSERT_TRUE (core.restoreDeviceState (state.get()).isEmpty());
    core.addVirtualOutput();
    core.setInputLabel (1, "Talkback");
    drainMessages (50);

    auto& router = *core.getRouter();
    auto source = std::make_shared<TestProcessor> (2, 0.0f);
    source->constantToAdd = 0.5f;
    auto listener = std::make_shared<TestProcessor> (2, 1.0f);
    router.addNode (source, 100);
    router.addNode (listener, 101);
    ASSERT_TRUE (router.addConnection (100, hardwareOutputNodeId, 0, 1, true));
    // Hardware output 2 is the virtual one, after device outputs 0 and 1. No cable leads from it,
    // so the test checks that this connection survives, not its sound.
    ASSERT_TRUE (router.addConnection (100, hardwareOutputNodeId, 1, 2, true));
    ASSERT_TRUE (router.addConnection (hardwareInputNodeId, 101, 0, 0, true));
    const auto connections = router.getConnections().size();
    core.resumeProcessing();

    // The cable exists in the server and is lost with it, so it has to be plugged again after the
    // restart.
    const auto loopBack = [&] { return jack.connect (jack.getClientName() + ":out_2", jack.getClientName() + ":in_1"); };
    ASSERT_TRUE (loopBack());
    ASSERT_TRUE (waitFor ([&] { return std::abs (listener->lastInputPeak.load() - 0.5f) < 1.0e-6f; }));

    struct Messages : juce::ChangeListener
    {
        void changeListenerCallback (juce::ChangeBroadcaster*) override { ++count; }
        // A plain int is enough, since change listeners are called on the message thread, which is
        // the one running this test.
        int count = 0;
    } told;
    core.getDeviceWatch().addChangeListener (&told);

    jack.stopForAWhile();
    EXPECT_TRUE (waitFor ([&] { return core.isDeviceLost() && told.count == 1; }, 10000));
    EXPECT_EQ (core.getLostDeviceName(), "system (JACK)");
    // Long enough for retries to happen without a server. They must leave the device marked as
    // lost, and the count of 2 checked later shows that they are not announced.
    drainMessages (2 * AudioDeviceWatch::retryIntervalMs);
    EXPECT_TRUE (core.isDeviceLost()) << "no server, no device";

    ASSERT_TRUE (jack.startAgain()) << jack.getProblem();
    ASSERT_TRUE (waitFor ([&] { return ! core.isDeviceLost(); }, 15000));
    EXPECT_EQ (told.count, 2);

    // Fetched only now, as a pointer taken before the loss might refer to a device object that is
    // gone.
    auto* device = core.getCurrentAudioDevice();
    ASSERT_NE (device, nullptr);
    EXPECT_TRUE (device->isPlaying());
    EXPECT_EQ (device->getName(), "system");
    EXPECT_EQ (core.getNumActiveInputChannels (false), 2);
    // The 2 device outputs and the virtual one, which has to survive the reopening.
    EXPECT_EQ (core.getNumActiveOutputChannels (true), 3);
    EXPECT_EQ (router.getHardwareOutputProcessor()->getTotalNumInputChannels(), 3);
    EXPECT_EQ (router.getConnections().size(), connections);
    EXPECT_EQ (core.getChannelName (1, true), "Talkback");

    // Cleared because the peak of 0.5 from before the loss would satisfy the wait below at once.
    listener->lastInputPeak = 0.0f;
    ASSERT_TRUE (loopBack());
    EXPECT_TRUE (waitFor ([&] { return std::abs (listener->lastInputPeak.load() - 0.5f) < 1.0e-6f; }, 5000));

    // The listener is local too and has to leave the broadcaster before it is destroyed.
    core.getDeviceWatch().removeChangeListener (&told);
    core.suspendProcessing();
    core.closeAudioDevice();
}
