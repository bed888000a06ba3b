/*
 * Checks cues that bring a plug-in back to a stored snapshot, either one of its own or a global
 * one. The fixture puts one plug-in in a chain and uses its first parameter as the measured value.
 * Playback tests fire a cue and then call tick by hand: false means the cue goes on, true that it
 * has finished. The gain read between ticks shows how far the cue has come. One test plays nothing
 * and only loads stored cue state.
 */
#include "cues/processors/SnapshotCues.h"
#include "engine/AudioCore.h"
#include "processors/chains/ChainManager.h"
#include "processors/snapshots/GlobalSnapshot.h"
#include "processors/snapshots/GlobalSnapshotList.h"
#include "processors/plugins/PluginContainer.h"
#include "processors/plugins/PluginManager.h"
#include "processors/chains/ProcessorChain.h"
#include "project/DataModule.h"
#include "support/TestPlugins.h"

#include <gtest/gtest.h>

namespace
{
// The project's VST3 gain plug-in in a chain, with two snapshots of it:
// "Loud" (gain parameter at 1.0) and "Quiet" (at 0.0); the gain is left at 0.
struct SnapshotCueTest : public ::testing::Test
{
    void SetUp() override
    {
        chain = data->getAudioCore()->getChainManager()->createChain ("Vox");
        const auto description = testplugins::describe (testplugins::Kind::gain);
        data->getPluginManager()->getKnownPlugins().addType (description);
        data->addPlugin (plugin, description, 0, false, chain.get());
        ASSERT_NE (plugin, nullptr);
        chain->insertPlugin (plugin, -1);

        // A snapshot takes the gain in force when it is created and becomes the current one, so
        // setGain comes first and each pointer is read before the next snapshot is made.
        auto& list = plugin->getSnapshotList();
        setGain (1.0f);
        list.createSnapshot ("Loud");
        loud = list.getCurrentSnapshot();
        setGain (0.0f);
        list.createSnapshot ("Quiet");
        quiet = list.getCurrentSnapshot();
        // A fatal failure here makes GoogleTest skip the test body, so the tests use both pointers
        // unchecked.
        ASSERT_TRUE (loud != nullptr && quiet != nullptr && loud != quiet);
    }

    juce::AudioProcessorParameter& gainParameter() { return *plugin->getPluginParameters()[0]; }
    float gain() { return gainParameter().getValue(); }
    void setGain (float value) { gainParameter().setValueNotifyingHost (value); }

    std::unique_ptr<PluginSnapshotCue> cueFor (SnapshotBase* snapshot, juce::int64 fadeMs)
    {
        auto cue = std::make_unique<PluginSnapshotCue>();
        cue->setTargetProcessor (plugin.get());
        cue->setSnapshot (snapshot);
        cue->setFadeTime (fadeMs);
        return cue;
    }

    // What the cue engine does when it fires a cue: start, then the action.
    void fire (Cue& cue)
    {
        cue.start (data.get());
        cue.beginAction (data.get());
    }

    // Members are destroyed in reverse order, so the fixture's plug-in and chain handles go before
    // the data module.
    DataModule::Ptr data { new DataModule (false) };
    std::shared_ptr<ProcessorChain> chain;
    std::shared_ptr<PluginContainer> plugin;
    SnapshotBase* loud = nullptr;
    SnapshotBase* quiet = nullptr;
};
} // namespace

TEST_F (SnapshotCueTest, AMorphMovesTheParametersInEqualStepsThenLoadsTheChunk)
{
    auto cue = cueFor (loud, 1000);
    fire (*cue);
    EXPECT_EQ (plugin->getSnapshotList().getCurrentSnapshot(), loud) << "the panel shows the cue's snapshot";

    // 1000 ms take 200 ticks of 5 ms, each adding 0.005 on the way from 0.0 to 1.0: tick 1 gives
    // 0.005, tick 100 gives 0.5. The tolerance is far below one step, so being a tick off fails.
    for (int step = 1; step <= 200; ++step)
    {
        ASSERT_FALSE (cue->tick (nullptr, data.get())) << step;
        if (step == 1 || step == 100)
        {
            EXPECT_NEAR (gain(), 0.005f * (float) step, 1e-4f) << step;
        }
    }

    EXPECT_NEAR (gain(), 1.0f, 1e-4f);
    // The morph has already reached 1.0, so without this change tick 201 could restore nothing and
    // still pass.
    setGain (0.25f); // the chunk at step 201 restores the stored state
    EXPECT_TRUE (cue->tick (nullptr, data.get()));
    EXPECT_NEAR (gain(), 1.0f, 1e-4f);
    EXPECT_EQ (plugin->getControllingCue(), nullptr);
}

TEST_F (SnapshotCueTest, FilteredParametersAndAnInstantRecallWithoutChunk)
{
    auto cue = cueFor (loud, 0);
    // A chunk would restore the gain too, as in the morph test, and hide whether the filter held
    // the parameter.
    cue->setLoadChunks (false);
    cue->setParameterFiltered (0, true);
    fire (*cue);
    EXPECT_TRUE (cue->tick (nullptr, data.get()));
    EXPECT_EQ (gain(), 0.0f) << "an excluded parameter keeps its value";

    cue->setParameterFiltered (0, false);
    fire (*cue);
    EXPECT_TRUE (cue->tick (nullptr, data.get()));
    EXPECT_NEAR (gain(), 1.0f, 1e-4f);
}

TEST_F (SnapshotCueTest, SelectingAnotherSnapshotOrANewerCueEndsTheMorph)
{
    auto first = cueFor (loud, 1000);
    fire (*first);
    for (int step = 0; step < 10; ++step)
        ASSERT_FALSE (first->tick (nullptr, data.get()));

    // Ten ticks have brought the gain to 0.05. The tick after the selection still applies step 11,
    // 11 x 0.005 = 0.055, and reports the end without jumping to either snapshot's value.
    plugin->getSnapshotList().setCurrentSnapshot (quiet);
    EXPECT_TRUE (first->tick (nullptr, data.get())) << "the morph ends at its next step";
    const auto where = gain();
    EXPECT_NEAR (where, 0.055f, 1e-4f);

    // A second cue on the same plug-in stops the first, which then does nothing.
    fire (*first);
    // The first cue was fired again above because its earlier run had ended, leaving nothing to
    // stop.
    auto second = cueFor (quiet, 1000);
    fire (*second);
    EXPECT_TRUE (first->isStopRequested());
    EXPECT_FALSE (second->isStopRequested());
    EXPECT_EQ (plugin->getControllingCue(), second.get());
}

TEST_F (SnapshotCueTest, OldCuesWithAFilterAlwaysLoadTheChunk)
{
    struct Case { const char* version; bool storedLoadChunks; bool expected; };
    // The stored flag is false in each case, so a true result comes from the version: none or 1.0
    // turns it on, 2.0 keeps the stored false.
    for (auto c : { Case { nullptr, false, true }, Case { "1.0", false, true }, Case { "2.0", false, false } })
    {
        juce::ValueTree tree ("Cue");
        if (c.version != nullptr)
            tree.setProperty ("version", c.version, nullptr);
        tree.setProperty ("LoadChunks", c.storedLoadChunks, nullptr);
        juce::ValueTree filter ("SnapshotFilter");
        filter.appendChild (juce::ValueTree ("Filter", { { "id", 3 }, { "state", true } }), nullptr);
        tree.appendChild (filter, nullptr);

        PluginSnapshotCue cue;
        cue.loadState (tree, true);
        EXPECT_EQ (cue.getLoadChunks(), c.expected) << (c.version != nullptr ? c.version : "none");
        EXPECT_TRUE (cue.isParameterFiltered (3));
    }
}

TEST_F (SnapshotCueTest, AGlobalSnapshotCueMorphsThenRecallsAtItsEnd)
{
    data->createGlobalSnapshotList (nullptr);
    auto* globals = data->getGlobalSnapshotList();
    setGain (1.0f);
    auto* scene = globals->createSnapshotWithDialog ("Scene");
    ASSERT_NE (scene, nullptr);
    setGain (0.0f);

    GlobalSnapshotCue cue;
    cue.setGlobalSnapshot (scene);
    EXPECT_EQ (cue.getDefaultName(), "Scene");

    cue.setFadeTime (100);
    fire (cue);
    // 100 ms at 5 ms a tick make 20 morph ticks; tick 21 recalls the snapshot and returns true.
    for (int step = 1; step <= 20; ++step)
        ASSERT_FALSE (cue.tick (nullptr, data.get())) << step;
    EXPECT_NEAR (gain(), 1.0f, 1e-4f);

    setGain (0.5f);
    EXPECT_TRUE (cue.tick (nullptr, data.get()));
    EXPECT_NEAR (gain(), 1.0f, 1e-4f) << "the whole snapshot is recalled at the end";

    // Without a fade time the first step recalls; a deleted snapshot finishes at once.
    setGain (0.0f);
    cue.setFadeTime (0);
    fire (cue);
    EXPECT_TRUE (cue.tick (nullptr, data.get()));
    EXPECT_NEAR (gain(), 1.0f, 1e-4f);

    // The cue was set to this scene and is fired once more without it: the gain must stay at
    // exactly 0.0. The local scene pointer must not be used from here on.
    globals->clearAll();
    setGain (0.0f);
    fire (cue);
    EXPECT_TRUE (cue.tick (nullptr, data.get()));
    EXPECT_EQ (gain(), 0.0f);
}
