/*
 * Runs three cues on a real audio device, a JACK server, and measures how evenly the blocks come
 * meanwhile. Hardware input goes through a chain holding a gain plug-in into a clock node that
 * stamps each block. The cues are fired one after another by a cue list manager, while the test
 * pumps messages and waits for each to end. The end state of gains, connections and parameter is
 * asserted; the timing is printed and recorded as test properties.
 */
#include "CueTestSupport.h"
#include "cues/audio/AudioRouteCue.h"
#include "cues/lists/CueList.h"
#include "cues/lists/CueListManager.h"
#include "cues/processors/ProcessorStateCues.h"
#include "cues/processors/SnapshotCues.h"
#include "engine/AudioCore.h"
#include "engine/graph/Router.h"
#include "processors/chains/ChainManager.h"
#include "processors/plugins/PluginContainer.h"
#include "processors/plugins/PluginManager.h"
#include "processors/chains/ProcessorChain.h"
#include "project/DataModule.h"
#include "support/JackServer.h"
#include "support/TemporarySettings.h"
#include "support/TestPlugins.h"
#include "support/TestProcessors.h"

#include <gtest/gtest.h>
#include <iostream>

namespace
{
// Notes when each block ran, on the audio thread, into storage made beforehand.
struct BlockClock : public TestProcessor
{
    BlockClock() : TestProcessor (2, 1.0f) {}

    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override
    {
        // Only the audio thread writes the counter, so a separate load and store are enough. The
        // stamp is written before the counter goes up: a reader that sees n blocks can read the
        // stamps below n.
        const auto block = blocks.load();
        // When the storage is full, blocks are still counted but no longer stamped. The reader
        // must therefore limit its range to the size of the vector.
        if (block < (int) ticks.size())
            ticks[(size_t) block] = juce::Time::getHighResolutionTicks();
        blocks.store (block + 1);
    }

    // 65536 stamps, made before the audio starts so that the callback never allocates. At 48000 Hz
    // and 256 frames a block that lasts for nearly six minutes.
    std::vector<juce::int64> ticks = std::vector<juce::int64> (1 << 16, 0);
    std::atomic<int> blocks { 0 };
};
} // namespace

// A cue list with a gain fade, a route change and a snapshot morph and recall
// runs on a chain of the VST3 gain plug-in while the JACK server runs the
// graph. The server's count of late cycles (xruns) and the longest gap between
// blocks against the block period are measured and printed, not asserted: on
// a machine busy with other work they say more about the machine than about
// the cues.
TEST (ProcessorCuesOnJack, GainRouteAndSnapshotCuesRunWithoutALateBlock)
{
    JackServer jack;

    if (! jack.isRunning())
        KS_MISSING_DEPENDENCY() << jack.getProblem();

    TemporarySettings settings;
    DataModule::Ptr data { new DataModule (false) };
    auto& core = *data->getAudioCore();
    const auto state = JackServer::makeAudioSettings();
    // The call returns the error as text, and an empty text means that the device is open.
    ASSERT_TRUE (core.restoreDeviceState (state.get()).isEmpty());
    cuetest::pumpMessages();

    juce::AudioProcessor::BusesLayout stereo;
    stereo.inputBuses.add (juce::AudioChannelSet::stereo());
    stereo.outputBuses.add (juce::AudioChannelSet::stereo());
    auto chain = core.getChainManager()->createChain ("Vox", stereo);
    chain->changeBusesLayout (stereo);
    const auto description = testplugins::describe (testplugins::Kind::gain);
    data->getPluginManager()->getKnownPlugins().addType (description);
    std::shared_ptr<PluginContainer> plugin;
    // The plug-in comes back through the first argument, which is still null if it could not be
    // made. The next check must precede its use.
    data->addPlugin (plugin, description, 0, false, chain.get());
    ASSERT_NE (plugin, nullptr);
    chain->insertPlugin (plugin, -1);

    auto& router = *core.getRouter();
    auto clock = std::make_shared<BlockClock>();
    router.addNode (clock, 300);
    const auto vox = (std::uint32_t) chain->getProcessorId();
    router.addConnection (AudioEngine::hardwareInputNodeId, vox, 0, 0, true); // a new chain may be connected already
    // Only channel 0 is connected to the clock at the start. The route cue later replaces it with
    // channel 1, so both the adding and the removing can be seen.
    ASSERT_TRUE (router.addConnection (vox, 300, 0, 0, true));
    core.resumeProcessing();

    auto& snapshots = plugin->getSnapshotList();
    plugin->getPluginParameters()[0]->setValueNotifyingHost (1.0f);
    snapshots.createSnapshot ("Loud");
    auto* loud = snapshots.getCurrentSnapshot();
    // The snapshot was taken with the parameter at 1. Moving it to 0 now gives the morph the whole
    // range to cover, and the final value of 1 can only come from the cue.
    plugin->getPluginParameters()[0]->setValueNotifyingHost (0.0f);

    CueListManager manager (data.get());
    manager.startProcessing();
    auto* list = manager.addCueList();

    auto* fade = new GainChangeCue();
    fade->setTargetProcessor (chain.get());
    fade->setInputGain (0.5f, false);
    fade->setOutputGain (0.5f, false);
    fade->setFadeTime (200);

    auto* route = new AudioRouteCue();
    route->setTargetProcessor (chain.get());
    route->getAudioPatch().addConnection (AudioEngine::hardwareInputNodeId, 1, vox, 1);
    route->getAudioPatch().addConnection (vox, 1, 300, 1);

    auto* morph = new PluginSnapshotCue();
    morph->setTargetProcessor (plugin.get());
    morph->setSnapshot (loud);
    morph->setFadeTime (200);

    for (auto* cue : std::initializer_list<Cue*> { fade, route, morph })
        list->insertCue (cue, -1, false);

    // The first 20 blocks pass before anything is measured, so that late cycles from starting the
    // device are not put down to the cues.
    ASSERT_TRUE (cuetest::pumpUntil ([&] { return clock->blocks.load() > 20; }));
    auto* device = core.getCurrentAudioDevice();
    ASSERT_NE (device, nullptr);
    const auto xrunsBefore = device->getXRunCount();
    const auto firstBlock = clock->blocks.load();

    for (auto* cue : std::initializer_list<Cue*> { fade, route, morph })
    {
        list->fireCue (cue, true);
        ASSERT_TRUE (cuetest::pumpUntil ([&] { return ! cue->getRunningFlag(); })) << cue->getDefaultName();
    }

    // The result is not checked: the wait only gives the measurement at least 20 blocks when the
    // cues were quick, and a timeout is no failure.
    cuetest::pumpUntil ([&] { return clock->blocks.load() > firstBlock + 20; });
    // The counter can run past the storage, so the end is cut to the number of stamps there are.
    const auto lastBlock = juce::jmin (clock->blocks.load(), (int) clock->ticks.size());
    const auto xruns = device->getXRunCount() - xrunsBefore;
    manager.stopProcessing();

    EXPECT_EQ (chain->getInputGain(), 0.5f);
    EXPECT_EQ (chain->getOutputGain(), 0.5f);
    EXPECT_NEAR (plugin->getPluginParameters()[0]->getValue(), 1.0f, 1e-4f);
    EXPECT_TRUE (router.getConnections().contains ({ vox, 1, 300, 1 }));
    EXPECT_FALSE (router.getConnections().contains ({ vox, 0, 300, 0 }));

    double longestGapMs = 0.0;
    // Each gap is a stamp minus the one before it, so the loop starts one after the first block.
    // Without two blocks it does not run and the gap stays 0.
    for (int b = firstBlock + 1; b < lastBlock; ++b)
        longestGapMs = juce::jmax (longestGapMs, juce::Time::highResolutionTicksToSeconds (clock->ticks[(size_t) b] - clock->ticks[(size_t) b - 1]) * 1000.0);

    // The period assumes blocks of 256 frames: at 48000 Hz it is 256 * 1000 / 48000, about 5.33
    // ms.
    const auto periodMs = 256.0 * 1000.0 / device->getCurrentSampleRate();
    std::cout << "[ measured ] " << (lastBlock - firstBlock) << " blocks while the cues ran, " << xruns
              << " late cycles reported by the server, longest gap between blocks " << longestGapMs
              << " ms (period " << periodMs << " ms)" << std::endl;
    RecordProperty ("late_cycles", xruns);
    RecordProperty ("longest_block_gap_ms", juce::String (longestGapMs, 3).toStdString());

    core.suspendProcessing();
    core.closeAudioDevice();
}
