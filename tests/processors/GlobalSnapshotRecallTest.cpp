/*
 * Recalls global snapshots against hosted gain plug-ins. The fixture opens the audio core on a
 * private JACK server and wires chains between the hardware nodes. A typical test then captures,
 * changes the rig, recalls, and compares parameters, plug-in order, bypass and connections. The
 * fixture's plug-in vector is filled in creation order and tests index it, so the order in which
 * chains are added matters. Engine notifications arrive only while the message loop is run, which
 * is why changes are followed by a drain. The last two tests recall in steps, first by hand and
 * then paced by the snapshot list.
 */
#include "cues/Cue.h"
#include "engine/AudioCore.h"
#include "engine/AudioHardwareProcessor.h"
#include "processors/chains/ChainManager.h"
#include "processors/snapshots/GlobalSnapshot.h"
#include "processors/snapshots/GlobalSnapshotList.h"
#include "processors/snapshots/GlobalSnapshotListener.h"
#include "processors/snapshots/GlobalSnapshotRecallSteps.h"
#include "processors/plugins/PluginContainer.h"
#include "processors/plugins/PluginManager.h"
#include "processors/chains/ProcessorChain.h"
#include "project/DataModule.h"
#include "support/JackServer.h"
#include "support/TemporarySettings.h"
#include "support/TestPlugins.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace AudioEngine;
using Keys = GlobalSnapshotFilter::Keys;

namespace
{
// The test body occupies the message thread, so callbacks and change messages posted by the engine
// are delivered only while this runs.
void drainMessages (int ms = 50) { juce::MessageManager::getInstance()->runDispatchLoopUntil (ms); }

// Chains of the project's VST3 gain plug-in, processing on a private JACK
// server with the dummy backend, as a user's rig runs.
class GlobalSnapshotRecall : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (! jack.isRunning())
            KS_MISSING_DEPENDENCY() << jack.getProblem();

        // JUCE's JACK device counts a channel only once its port is connected,
        // which the server confirms by a callback, and the router's hardware
        // nodes hear of it by a change message after that. Until both arrived
        // connections to the hardware are refused: a fixed wait was too short
        // on a loaded machine. On a very loaded one a port now and then stays
        // unconnected; the device is then opened again.
        const auto state = JackServer::makeAudioSettings();

        // The first pass runs without asking the hardware nodes, because no device has been opened
        // for them yet. After that a pass is made only if channels are still absent, three passes
        // at most.
        for (int attempt = 0; attempt == 0 || (attempt < 3 && ! hardwareNodesHaveTheServersChannels()); ++attempt)
        {
            // Closing first makes a retry open the device anew instead of keeping the one whose
            // port stayed unconnected.
            core().closeAudioDevice();
            const auto error = core().restoreDeviceState (state.get());
            ASSERT_TRUE (error.isEmpty()) << error;
            ASSERT_NE (core().getCurrentAudioDevice(), nullptr);
            // Ten seconds for each attempt, so ports that never connect end in the assertion below
            // after about 30 seconds rather than in a hang.
            const auto deadline = juce::Time::getMillisecondCounter() + 10000;

            // The wait has to dispatch messages: the router's nodes learn of the channels by a
            // change message, which a plain sleep would never deliver.
            while (! hardwareNodesHaveTheServersChannels() && juce::Time::getMillisecondCounter() < deadline)
                drainMessages (10);
        }

        ASSERT_TRUE (hardwareNodesHaveTheServersChannels());
        // Looked up once here, then used by addPlugin for each container it makes.
        gain = testplugins::describe (testplugins::Kind::gain);
    }

    void TearDown() override
    {
        // Google Test calls TearDown even when SetUp ended early, so the core is touched only if
        // the server did start.
        if (jack.isRunning())
        {
            // Processing stops before the device goes, and both happen before the members below
            // are destroyed.
            core().suspendProcessing();
            core().closeAudioDevice();
        }
    }

    AudioCore& core() { return *data->getAudioCore(); }
    Router& router() { return *core().getRouter(); }

    // The private server has two capture and two playback ports.
    bool hardwareNodesHaveTheServersChannels()
    {
        // The input node hands captured audio into the graph, so its channels count as outputs;
        // for the playback node it is the other way round.
        return router().getHardwareInputProcessor()->getTotalNumOutputChannels() >= 2
            && router().getHardwareOutputProcessor()->getTotalNumInputChannels() >= 2;
    }

    // Builds a stereo chain with the given number of gain plug-ins, but wires channel 0 only:
    // hardware input 0 to the chain, and the chain to hardware output 0. Tests that look for a
    // chain's connection therefore ask for channel 0.
    std::shared_ptr<ProcessorChain> addChain (const juce::String& name, int numPlugins)
    {
        auto chain = core().getChainManager()->createChain (name);
        juce::AudioProcessor::BusesLayout stereo;
        stereo.inputBuses.add (juce::AudioChannelSet::stereo());
        stereo.outputBuses.add (juce::AudioChannelSet::stereo());
        chain->changeBusesLayout (stereo);

        // Position -1 puts a plug-in behind those already there; the isolation test relies on this
        // when it finds the older plug-in still at index 0.
        for (int i = 0; i < numPlugins; ++i)
            chain->insertPlugin (addPlugin (chain.get()), -1);

        // addConnection takes both nodes first and then both channels, unlike isConnected, which
        // takes node and channel in pairs. EXPECT is used because a fatal ASSERT returns without a
        // value, which a function with a result does not allow.
        EXPECT_TRUE (router().addConnection (hardwareInputNodeId, (std::uint32_t) chain->getProcessorId(), 0, 0, false));
        EXPECT_TRUE (router().addConnection ((std::uint32_t) chain->getProcessorId(), hardwareOutputNodeId, 0, 0, false));
        return chain;
    }

    // A gain plug-in: into the chain given (the caller inserts it), else a
    // node of its own in the router under the id given.
    std::shared_ptr<PluginContainer> addPlugin (ProcessorChain* chain, int id = 0)
    {
        std::shared_ptr<PluginContainer> plugin;
        // The fourth argument is true just when no chain is given, the case in which the container
        // becomes a router node of its own. The id matters to callers there: 17 and 40 are later
        // used directly as node ids.
        data->addPlugin (plugin, gain, id, chain == nullptr, chain);
        EXPECT_NE (plugin, nullptr);
        // The shared pointer kept here also keeps a container alive after the module has removed
        // it, so a test can still read its id.
        plugins.push_back (plugin);
        return plugin;
    }

    // The caller owns the snapshot, which is not entered in the module's snapshot list. Tests that
    // need the list's behaviour create theirs through the list.
    std::unique_ptr<GlobalSnapshot> makeSnapshot() { return std::make_unique<GlobalSnapshot> (data.get(), nullptr, nullptr); }

    // The index is not checked here. The tests use 0, 1 and 3, so the gain plug-in has to offer at
    // least four parameters.
    static juce::AudioProcessorParameter& parameter (PluginContainer& plugin, int index)
    {
        return *plugin.getPluginParameters()[index];
    }

    // Values from the plug-in's side reach the host on the message thread.
    static void setParameter (PluginContainer& plugin, int index, float value)
    {
        // The value is normalised, from 0 to 1. The notifying call is used so that listeners hear
        // of the change as they would from the plug-in's editor.
        parameter (plugin, index).setValueNotifyingHost (value);
    }

    // Members are destroyed in reverse order: the containers and the module go first, then the
    // settings, and the server last. Keep the server at the top so that it outlives everything
    // that uses it.
    JackServer jack;
    TemporarySettings settings;
    DataModule::Ptr data { new DataModule (false) };
    juce::PluginDescription gain;
    std::vector<std::shared_ptr<PluginContainer>> plugins;
};

// Adds nothing to Cue: the fade test needs two distinct cues whose stop request it can read.
struct CountingCue : public Cue
{
};
} // namespace

// Changes one thing of each kind between capture and recall: a parameter, a program, bypass, a
// chain setting and the plug-in order. A recall that skips one kind fails on its own expectation.
TEST_F (GlobalSnapshotRecall, CaptureHoldsEveryChainAndPluginAndRecallBringsTheirSettingsBack)
{
    auto vocals = addChain ("Vocals", 2);
    auto keys = addChain ("Keys", 1);
    core().resumeProcessing();
    drainMessages();

    auto& first = *vocals->getPlugin (0);
    auto& second = *vocals->getPlugin (1);
    auto& third = *keys->getPlugin (0);
    setParameter (first, 0, 0.2f);
    setParameter (third, 3, 0.9f);
    third.getPluginInstance()->setCurrentProgram (1);
    vocals->setMuteAffectsInput (true);
    // Lets the new values reach the host side before the capture reads them.
    drainMessages();

    auto snapshot = makeSnapshot();
    snapshot->capture();
    // Two chains, holding two plug-ins and one.
    ASSERT_EQ (snapshot->getChainEntries().size(), 2);
    ASSERT_EQ (snapshot->getPluginEntries().size(), 3);
    EXPECT_TRUE (snapshot->containsProcessor (&second)) << "the chain's stored plug-in order names it";

    // The ids are noted because the move below changes the indices. The references stay bound to
    // their containers, whatever position these take.
    const auto firstId = first.getProcessorId();
    const auto secondId = second.getProcessorId();
    setParameter (first, 0, 0.8f);
    setParameter (third, 3, 0.1f);
    third.getPluginInstance()->setCurrentProgram (2);
    first.setBypassed (true);
    vocals->setMuteAffectsInput (false);
    // Moves the plug-in at index 0 relative to the second one, with the result, asserted below,
    // that the second comes to stand first.
    vocals->movePlugin (0, &second, false);
    drainMessages();
    ASSERT_EQ (vocals->getPlugin (0)->getProcessorId(), secondId);

    snapshot->recall();
    drainMessages();

    EXPECT_NEAR (parameter (first, 0).getValue(), 0.2f, 1.0e-6f);
    EXPECT_NEAR (parameter (third, 3).getValue(), 0.9f, 1.0e-6f);
    EXPECT_EQ (third.getPluginInstance()->getCurrentProgram(), 1) << "the state chunk holds the program";
    EXPECT_FALSE (first.isBypassed());
    EXPECT_TRUE (vocals->getMuteAffectsInput());
    EXPECT_EQ (vocals->getPlugin (0)->getProcessorId(), firstId) << "the plug-in order comes back";

    // The plug-in that goes is dropped at the next capture.
    auto gone = plugins[2];
    // Index 2 is the plug-in of Keys, since Vocals created 0 and 1. Its chain stays in the rig, so
    // the capture ends with two plug-in entries and still two chain entries.
    data->removePluginContainer (gone, false);
    snapshot->capture();
    EXPECT_EQ (snapshot->getPluginEntries().size(), 2);
    EXPECT_EQ (snapshot->getChainEntries().size(), 2);
}

// Plug-in 17 stands in the router on its own, fed by a chain: excluded, it
// keeps its settings and every connection to or from it, while the rest of
// the rig is recalled.
TEST_F (GlobalSnapshotRecall, AnExcludedPluginKeepsItsSettingsAndItsConnections)
{
    auto chain = addChain ("Drums", 1);
    auto seventeen = addPlugin (nullptr, 17);
    ASSERT_EQ (seventeen->getProcessorId(), 17);
    const auto chainNode = (std::uint32_t) chain->getProcessorId();
    // The chain's channel 0 now feeds two destinations, hardware output 0 from addChain and
    // plug-in 17, and 17 goes on to hardware output 1.
    ASSERT_TRUE (router().addConnection (chainNode, 17, 0, 0, false));
    ASSERT_TRUE (router().addConnection (17, hardwareOutputNodeId, 0, 1, false));
    core().resumeProcessing();

    auto& inChain = *chain->getPlugin (0);
    setParameter (*seventeen, 0, 0.3f);
    setParameter (inChain, 0, 0.3f);
    drainMessages();

    auto snapshot = makeSnapshot();
    snapshot->capture();
    // The item is set after the capture, so the exclusion has to take effect at recall and cannot
    // depend on what was stored.
    snapshot->getFilter().setProcessorFiltered (17, true);

    setParameter (*seventeen, 0, 0.6f);
    setParameter (inChain, 0, 0.6f);
    seventeen->setBypassed (true);
    // Moves the output of 17 from hardware output 1 to 0. A recall that ignored the filter would
    // bring back output 1 and drop output 0.
    ASSERT_TRUE (router().removeConnection ({ 17, 0 }, { hardwareOutputNodeId, 1 }, false));
    ASSERT_TRUE (router().addConnection (17, hardwareOutputNodeId, 0, 0, false));
    drainMessages();

    snapshot->recall();
    drainMessages();

    EXPECT_NEAR (parameter (inChain, 0).getValue(), 0.3f, 1.0e-6f);
    EXPECT_NEAR (parameter (*seventeen, 0).getValue(), 0.6f, 1.0e-6f);
    EXPECT_TRUE (seventeen->isBypassed());
    EXPECT_TRUE (router().getConnectionsFrom (chainNode, 0).size() > 0);

    const auto fromSeventeen = router().getConnectionsFrom (17, 0);
    // Exactly one connection means that the stored one was not added next to the new one either.
    ASSERT_EQ (fromSeventeen.size(), 1u);
    EXPECT_EQ (fromSeventeen[0].destinationChannel, 0) << "the connection made after the capture stays";

    bool stillFed = false;

    // The chain's channel has two destinations and the test assumes no order among them, so the
    // whole list is searched for 17.
    for (auto& c : router().getConnectionsFrom (chainNode, 0))
        stillFed = stillFed || c.destinationNodeId == 17;

    EXPECT_TRUE (stillFed);
}

TEST_F (GlobalSnapshotRecall, TimedRecallStepsRealParametersTowardsTheStoredValues)
{
    auto chain = addChain ("Pads", 1);
    core().resumeProcessing();
    auto& plugin = *chain->getPlugin (0);
    setParameter (plugin, 0, 0.7f);
    setParameter (plugin, 1, 0.4f);
    drainMessages();

    auto snapshot = makeSnapshot();
    snapshot->capture();
    setParameter (plugin, 0, 0.2f);
    drainMessages();

    // The fade is cut into ticks of 5 ms: 1000 ms gives 200 ticks, and the distance from 0.2 to
    // 0.7 is 0.5, so each tick adds 0.5 / 200 = 0.0025.
    snapshot->prepareParameterFade (1000);
    // Held by reference: each later prepareParameterFade refills the same vector, and the short
    // fades below are checked through it.
    const auto& increments = snapshot->getPluginEntries()[0]->fadeIncrements;
    // One increment for each parameter, found by the parameter's index.
    ASSERT_EQ (increments.size(), plugin.getPluginParameters().size());
    EXPECT_NEAR (increments[0], 0.0025f, 1.0e-6f);
    EXPECT_EQ (increments[1], 0.0f) << "a parameter at its stored value stays";

    snapshot->applyFadeStep();
    EXPECT_NEAR (parameter (plugin, 0).getValue(), 0.2025f, 1.0e-5f);

    // Starts at 1 because one step was already taken above: 1 + 199 makes the 200 ticks of the
    // fade.
    for (int tick = 1; tick < 200; ++tick)
        snapshot->applyFadeStep();

    EXPECT_NEAR (parameter (plugin, 0).getValue(), 0.7f, 1.0e-5f);

    // Fades shorter than one 5 ms tick arrive in one step.
    for (juce::int64 fadeMs : { 1, 4 })
    {
        SCOPED_TRACE (fadeMs);
        setParameter (plugin, 0, 0.2f);
        // The distance is 0.5 again. Both 1 / 5 and 4 / 5 are 0 in integer division, which counts
        // as one tick, so the increment is the whole distance.
        snapshot->prepareParameterFade (fadeMs);
        EXPECT_NEAR (increments[0], 0.5f, 1.0e-6f);
        snapshot->applyFadeStep();
        EXPECT_NEAR (parameter (plugin, 0).getValue(), 0.7f, 1.0e-6f);
    }

    // A cue taking the plug-in over stops the one before; letting go stops nobody.
    CountingCue earlier, later;
    snapshot->setControllingCue (&earlier);
    EXPECT_EQ (plugin.getControllingCue(), &earlier);
    snapshot->setControllingCue (&later);
    EXPECT_TRUE (earlier.isStopRequested());
    // The cues are locals and go before the fixture's plug-ins, so control is given back here and
    // no plug-in is left pointing at a destroyed cue.
    snapshot->setControllingCue (nullptr);
    EXPECT_EQ (plugin.getControllingCue(), nullptr);
    EXPECT_FALSE (later.isStopRequested());
}

// Unlike the loose snapshots above, one that the list holds loses the entry as soon as the plug-in
// is removed, without another capture. The filter item is kept apart from the entries and
// survives.
TEST_F (GlobalSnapshotRecall, RemovingAPluginDeletesItsEntriesButKeepsItsFilterItem)
{
    auto chain = addChain ("Guitar", 2);
    core().resumeProcessing();
    data->createGlobalSnapshotList (nullptr);
    auto& list = *data->getGlobalSnapshotList();
    // Answers in place of a dialog: true accepts, and the name is left as it was passed in.
    list.askForName = [] (const juce::String&, const juce::String&, juce::String&) { return true; };

    auto* snapshot = list.createSnapshotWithDialog ("Verse");
    ASSERT_NE (snapshot, nullptr);
    ASSERT_EQ (snapshot->getPluginEntries().size(), 2);

    auto gone = plugins[0];
    const auto goneId = gone->getProcessorId();
    // The item must exist before the removal, since its survival is what the test checks.
    snapshot->getFilter().setProcessorFiltered (goneId, true);
    data->removePluginContainer (gone, false);
    EXPECT_EQ (chain->getNumPlugins(), 1);

    ASSERT_EQ (snapshot->getPluginEntries().size(), 1);
    EXPECT_NE (snapshot->getPluginEntries()[0]->getId(), goneId);
    EXPECT_TRUE (snapshot->getFilter().isProcessorFiltered (goneId));
    // The filter now names a processor that is no longer in the rig, and the recall has to cope
    // with that.
    snapshot->recall();
}

// Stored entries from damaged or foreign files: whatever is missing or of the
// wrong kind reads as a default, entries of processors that do not exist are
// skipped, and the next capture drops them.
TEST_F (GlobalSnapshotRecall, DamagedStoredEntriesLoadWithDefaults)
{
    auto chain = addChain ("Bass", 1);
    core().resumeProcessing();
    const auto chainId = chain->getProcessorId();
    const auto pluginId = chain->getPlugin (0)->getProcessorId();
    setParameter (*chain->getPlugin (0), 0, 0.4f);
    drainMessages();

    auto source = makeSnapshot();
    source->capture();
    juce::ValueTree good ("GlobalSnapshot");
    source->saveToValueTree (good);

    // A ValueTree is a shared handle, so each case edits a deep copy; without it the damage would
    // pile up in the good tree, which is needed intact at the end.
    const auto damage = [&] (std::function<void (juce::ValueTree&)> edit)
    {
        auto tree = good.createCopy();
        edit (tree);
        return tree;
    };

    // These return handles to the same underlying data, so an edit through the result changes the
    // tree passed in.
    const auto chainEntry = [] (juce::ValueTree& t) { return t.getChildWithName ("Chains").getChild (0); };
    const auto pluginEntry = [] (juce::ValueTree& t) { return t.getChildWithName ("Plugins").getChild (0); };

    const std::vector<std::pair<const char*, juce::ValueTree>> cases {
        { "entries without any keys",
          damage ([&] (juce::ValueTree& t) { chainEntry (t).removeAllChildren (nullptr); chainEntry (t).removeAllProperties (nullptr);
                                             pluginEntry (t).removeAllChildren (nullptr); pluginEntry (t).removeAllProperties (nullptr); }) },
        { "ids and settings of the wrong types",
          damage ([&] (juce::ValueTree& t)
                  {
                      // Text without digits converts to the number 0, so a reader that trusts the
                      // type ends up with an id of 0.
                      chainEntry (t).setProperty ("ChainId", "not a number", nullptr);
                      chainEntry (t).setProperty ("ChainColour", juce::var (juce::Array<juce::var> { 1, 2 }), nullptr);
                      chainEntry (t).setProperty ("ChainMainInputBusConfig", 42, nullptr);
                      chainEntry (t).setProperty ("ChainInputCount", "many", nullptr);
                      pluginEntry (t).setProperty ("PluginId", juce::var (juce::Array<juce::var>()), nullptr);
                      auto state = pluginEntry (t).getChildWithName ("ProcessorSettingsContainer").getChildWithName ("processorState");
                      state.setProperty ("inputGain", "loud", nullptr);
                      auto stored = pluginEntry (t).getChildWithName ("Plugin").getChildWithName ("PluginSnapshot");

                      // Only existing properties are overwritten, so their number and order do not
                      // change while the loop runs over them.
                      for (int i = 0; i < stored.getNumProperties(); ++i)
                          stored.setProperty (stored.getPropertyName (i), "garbage", nullptr);
                  }) },
        { "processors that do not exist",
          damage ([&] (juce::ValueTree& t)
                  {
                      chainEntry (t).setProperty ("ChainId", 424242, nullptr);
                      // The value 4294967280 does not fit a signed 32-bit integer, where the same
                      // bits read as -16, so it is stored as a 64-bit number.
                      pluginEntry (t).setProperty ("PluginId", (juce::int64) 0xfffffff0u, nullptr);
                  }) },
        { "entries of an unknown type and empty lists",
          damage ([&] (juce::ValueTree& t)
                  {
                      t.getChildWithName ("Chains").appendChild (juce::ValueTree ("Something"), nullptr);
                      // A second entry for the same plug-in, holding nothing but its id. After the
                      // capture a single entry must remain.
                      t.getChildWithName ("Plugins").appendChild (juce::ValueTree ("Plugin").setProperty ("PluginId", pluginId, nullptr), nullptr);
                  }) },
    };

    for (const auto& [what, tree] : cases)
    {
        SCOPED_TRACE (what);
        // A fresh snapshot for each case, taken through load, recall, fade and save before the
        // capture, so that each of these meets the damaged entries.
        auto snapshot = makeSnapshot();
        snapshot->loadFromValueTree (tree);
        snapshot->recall();
        snapshot->prepareParameterFade (100);
        snapshot->applyFadeStep();
        drainMessages (10);

        juce::ValueTree written ("GlobalSnapshot");
        // Saved before the capture replaces the entries. The result is not compared; writing such
        // entries just has to work.
        snapshot->saveToValueTree (written);
        snapshot->capture();
        EXPECT_EQ (snapshot->getChainEntries().size(), 1);
        EXPECT_EQ (snapshot->getPluginEntries().size(), 1);
        EXPECT_EQ (snapshot->getChainEntries()[0]->getId(), chainId);
        EXPECT_EQ (snapshot->getPluginEntries()[0]->getId(), pluginId);
    }

    // An entry that lost its stored plug-in state fades nothing towards 0.
    {
        // Only the children go. The entry keeps its PluginId, so it still finds the plug-in but
        // has no target values for it.
        auto stripped = damage ([&] (juce::ValueTree& t) { pluginEntry (t).removeAllChildren (nullptr); });
        auto snapshot = makeSnapshot();
        snapshot->loadFromValueTree (stripped);
        setParameter (*chain->getPlugin (0), 0, 0.6f);
        // 5 ms is a single tick, so a missing target taken as 0 would pull the gain from 0.6 to 0
        // in the one step below.
        snapshot->prepareParameterFade (5);
        snapshot->applyFadeStep();
        EXPECT_NEAR (parameter (*chain->getPlugin (0), 0).getValue(), 0.6f, 1.0e-6f);
    }

    // The undamaged tree, through the binary form a project file uses,
    // recalls what it holds.
    setParameter (*chain->getPlugin (0), 0, 0.9f);
    juce::MemoryOutputStream stream;
    good.writeToStream (stream);
    auto snapshot = makeSnapshot();
    snapshot->loadFromValueTree (juce::ValueTree::readFromData (stream.getData(), stream.getDataSize()));
    ASSERT_EQ (snapshot->getPluginEntries().size(), 1);
    EXPECT_EQ (snapshot->getPluginEntries()[0]->getId(), pluginId);
    EXPECT_EQ (snapshot->getChainEntries()[0]->getId(), chainId);
    snapshot->recall();
    // The value 0.4 was set before the source was captured and replaces the 0.9 from above. No
    // message loop runs in between, so the recall has applied it by the time it returns.
    EXPECT_NEAR (parameter (*chain->getPlugin (0), 0).getValue(), 0.4f, 1.0e-6f);
}

TEST_F (GlobalSnapshotRecall, FiltersReachPluginsAndAPluginInsertedIntoAChainTakesTheChainsItem)
{
    auto strings = addChain ("Strings", 1);
    auto solo = addPlugin (nullptr, 40);
    data->createGlobalSnapshotList (nullptr);
    auto& list = *data->getGlobalSnapshotList();
    list.askForName = [] (const juce::String&, const juce::String&, juce::String&) { return true; };
    auto* a = list.createSnapshotWithDialog ("A");
    auto* b = list.createSnapshotWithDialog ("B");
    ASSERT_TRUE (a != nullptr && b != nullptr);

    // Covers the three kinds of processor in this rig: the plug-in on its own, the one inside a
    // chain, and the chain.
    a->getFilter().selectAll (*data);
    EXPECT_TRUE (a->getFilter().isProcessorFiltered (40));
    EXPECT_TRUE (a->getFilter().isProcessorFiltered (strings->getPlugin (0)->getProcessorId()));
    EXPECT_TRUE (a->getFilter().isProcessorFiltered (strings->getProcessorId()));
    a->getFilter().deselectAll (*data);
    EXPECT_FALSE (a->getFilter().isProcessorFiltered (40));

    // With this setting a plug-in new to a chain takes over the chain's filter state, decided for
    // each snapshot. Only snapshot A filters the chain, so the same insertion must give different
    // results in A and B.
    settings.get().setValue ("defaultGsFilterState", "Chain");
    a->getFilter().setProcessorFiltered (strings->getProcessorId(), true);
    auto added = addPlugin (strings.get());
    strings->insertPlugin (added, -1);
    // Reported once the plug-in stands in its chain, since it is the chain's item that it takes.
    list.processorInserted (added.get());
    EXPECT_TRUE (a->getFilter().isProcessorFiltered (added->getProcessorId()));
    EXPECT_FALSE (b->getFilter().isProcessorFiltered (added->getProcessorId()));

    // Item 40 was cleared by deselectAll above, so it would show here if the plug-in on its own
    // were given one.
    list.processorInserted (solo.get());
    EXPECT_FALSE (a->getFilter().isProcessorFiltered (40)) << "a plug-in outside chains gets no item";
}

// Isolated processors keep what they have; with "gsDoBypassWhenNoData" a
// plug-in that joined a chain after the capture is switched off by the recall.
TEST_F (GlobalSnapshotRecall, IsolatedProcessorsStayAndPluginsWithoutDataAreSwitchedOffWhenAsked)
{
    auto bus = addChain ("Bus", 1);
    auto fx = addChain ("Fx", 1);
    core().resumeProcessing();
    auto& busPlugin = *bus->getPlugin (0);
    setParameter (busPlugin, 0, 0.3f);
    drainMessages();

    auto snapshot = makeSnapshot();
    snapshot->capture();

    setParameter (busPlugin, 0, 0.6f);
    // Isolation is tested at two levels: here a single plug-in in a chain that is not isolated,
    // below a whole chain.
    busPlugin.setIsolated (true);
    fx->setMuteAffectsInput (true);
    fx->setIsolated (true);
    // Joins after the capture, so the snapshot holds no entry for it.
    auto late = addPlugin (fx.get());
    fx->insertPlugin (late, -1);
    drainMessages();

    settings.get().setValue ("gsDoBypassWhenNoData", true);
    snapshot->recall();
    EXPECT_NEAR (parameter (busPlugin, 0).getValue(), 0.6f, 1.0e-6f);
    EXPECT_TRUE (fx->getMuteAffectsInput());
    EXPECT_FALSE (late->isBypassed()) << "the chain is isolated, so its rule does not run either";

    // The same snapshot is recalled again with only the chain's isolation lifted, so the
    // differences below come from that alone: the captured mute setting returns and the late
    // plug-in is switched off.
    fx->setIsolated (false);
    snapshot->recall();
    EXPECT_FALSE (fx->getMuteAffectsInput());
    EXPECT_TRUE (late->isBypassed());
    EXPECT_FALSE (late->isEnabled());
    EXPECT_FALSE (fx->getPlugin (0)->isBypassed()) << "the plug-in the snapshot knows is recalled, not switched off";
}

namespace
{
// Gain of every plug-in, in the rig's order.
std::vector<float> gainsOf (const std::vector<std::shared_ptr<PluginContainer>>& plugins)
{
    std::vector<float> gains;

    // Reads parameter 0 and keeps the vector's order, so two results can be compared as a whole,
    // plug-in by plug-in.
    for (auto& plugin : plugins)
        gains.push_back (plugin->getPluginParameters()[0]->getValue());

    return gains;
}

// Notes each recall at the moment it is announced, in order. Names are kept instead of pointers,
// so the log stays readable after a snapshot has been deleted.
struct RecallLog : GlobalSnapshotListener
{
    void globalSnapshotAdded (GlobalSnapshot*) override {}
    void globalSnapshotRemoved (GlobalSnapshot*) override {}
    void globalSnapshotChanged() override {}
    void globalSnapshotsCleared() override {}
    void globalSnapshotRecalled (GlobalSnapshot* s, int) override { recalled.add (s->getName()); }
    juce::StringArray recalled;
};
} // namespace

// A rig of two and a half steps' worth of processors: every step applies at
// most its share of plug-ins, the connections come only with the last step,
// and the rig ends exactly as a recall in one go leaves it.
TEST_F (GlobalSnapshotRecall, ALargeRigIsRecalledInBoundedStepsAndEndsAsARecallAtOnce)
{
    constexpr int perStep = GlobalSnapshotRecallSteps::processorsPerStep;
    std::vector<std::shared_ptr<ProcessorChain>> chains;

    // Each chain brings five processors, itself and four plug-ins, so half a share of chains makes
    // two and a half shares. With a share of 8, for example, that is 4 chains and 16 plug-ins, 20
    // processors in all.
    for (int c = 0; c < perStep / 2; ++c)
        chains.push_back (addChain ("Chain " + juce::String (c), 4));

    core().resumeProcessing();
    drainMessages();

    // Each plug-in gets a value of its own, so mixed-up entries would show. The values must differ
    // from the 0.9 used as marker below, which holds for indices up to 39, where the gain is 0.88.
    for (size_t i = 0; i < plugins.size(); ++i)
        setParameter (*plugins[i], 0, 0.1f + 0.02f * (float) i);

    const auto stored = gainsOf (plugins);
    auto snapshot = makeSnapshot();
    snapshot->capture();

    const auto lastChain = (std::uint32_t) chains.back()->getProcessorId();
    // Used before both recalls, so that each starts from the same state: all gains at the marker
    // 0.9 and one connection, of the last chain, taken away.
    const auto moveAway = [&]
    {
        for (auto& plugin : plugins)
            setParameter (*plugin, 0, 0.9f);

        router().removeConnection ({ lastChain, 0 }, { hardwareOutputNodeId, 0 }, false);
    };

    moveAway();
    snapshot->recall();
    const auto recalledAtOnce = gainsOf (plugins);
    // Exact comparison is possible because both sides were read back from the plug-ins.
    ASSERT_EQ (recalledAtOnce, stored);
    ASSERT_TRUE (router().isConnected (lastChain, 0, hardwareOutputNodeId, 0));

    moveAway();
    GlobalSnapshotRecallSteps steps (*snapshot);
    int numSteps = 0;
    int recalledBefore = 0;

    while (! steps.isFinished())
    {
        // Asked before each step, the last one included, so the connection can only have come with
        // the final step.
        EXPECT_FALSE (router().isConnected (lastChain, 0, hardwareOutputNodeId, 0))
            << "the connections wait for every processor; step " << numSteps;

        steps.performStep();
        ++numSteps;
        const auto now = gainsOf (plugins);
        // A gain that has left the marker 0.9 counts as recalled.
        const auto recalled = (int) std::count_if (now.begin(), now.end(), [] (float g) { return g != 0.9f; });
        // An upper bound and not an equality, because chains use up part of a step's share without
        // changing a gain.
        EXPECT_LE (recalled - recalledBefore, perStep) << "step " << numSteps;
        recalledBefore = recalled;
    }

    const auto numProcessors = (int) (chains.size() + plugins.size());
    // Division rounded up: 20 processors at 8 a step give (20 + 7) / 8 = 3 steps.
    EXPECT_EQ (numSteps, (numProcessors + perStep - 1) / perStep);
    EXPECT_EQ (gainsOf (plugins), recalledAtOnce);
    EXPECT_TRUE (router().isConnected (lastChain, 0, hardwareOutputNodeId, 0));
}

// Through the list, as the user, a cue or a trigger recalls: the first step
// at once, the rest from the message loop; a recall asked for meanwhile
// follows it, and a snapshot deleted halfway is neither finished nor
// announced.
TEST_F (GlobalSnapshotRecall, TheListPacesALargeRecallAndAppliesTheNextOneAfterIt)
{
    constexpr int perStep = GlobalSnapshotRecallSteps::processorsPerStep;

    for (int c = 0; c < perStep / 2; ++c)
        addChain ("Chain " + juce::String (c), 4);

    core().resumeProcessing();
    drainMessages();
    data->createGlobalSnapshotList (nullptr);
    auto& list = *data->getGlobalSnapshotList();
    RecallLog log;
    list.addListener (&log);

    // Differs by plug-in and by base, so a gain shows both whose it is and which state it came
    // from.
    const auto setAll = [&] (float base)
    {
        for (size_t i = 0; i < plugins.size(); ++i)
            setParameter (*plugins[i], 0, base + 0.01f * (float) i);
    };

    setAll (0.1f);
    const auto firstGains = gainsOf (plugins);
    // Creating through the list also captures, so First holds the gains from base 0.1 and Second
    // those from 0.5.
    auto* first = list.createSnapshotWithDialog ("First");
    setAll (0.5f);
    auto* second = list.createSnapshotWithDialog ("Second");
    const auto secondGains = gainsOf (plugins);

    // Runs the message loop, which carries the remaining steps, and returns false if they are not
    // done after 20 seconds, so a stuck recall fails the test.
    const auto waitForTheRecalls = [&]
    {
        const auto deadline = juce::Time::getMillisecondCounter() + 20000;

        while (list.isRecalling() && juce::Time::getMillisecondCounter() < deadline)
            drainMessages (5);

        return ! list.isRecalling();
    };

    setAll (0.0f);
    const auto before = gainsOf (plugins);
    // The first step happens inside this call. No messages are dispatched before the next request,
    // so the half-finished state can be examined without a race.
    list.recallSnapshot (first);
    EXPECT_TRUE (list.isRecalling());
    EXPECT_EQ (list.getCurrentSnapshot(), first);
    EXPECT_TRUE (log.recalled.isEmpty()) << "announced only once applied";
    EXPECT_EQ (gainsOf (plugins).back(), before.back()) << "the last plug-in waits for a later step";

    // Asked for while First is under way. The log must show both names, so the request waits its
    // turn and does not cut the running recall short.
    list.recallSnapshot (second);
    ASSERT_TRUE (waitForTheRecalls());
    EXPECT_EQ (log.recalled, juce::StringArray ({ "First", "Second" }));
    EXPECT_EQ (gainsOf (plugins), secondGains) << "the later recall is the one that stays";
    EXPECT_EQ (list.getCurrentSnapshot(), second);

    // A capture meanwhile finishes the recall first, so that it stores the
    // rig as recalled.
    setAll (0.0f);
    list.recallSnapshot (first);
    ASSERT_TRUE (list.isRecalling());
    // Has to finish the recall of First before storing, and does so within the call. That is the
    // third announcement, after First and Second.
    list.updateSnapshot (second);
    EXPECT_FALSE (list.isRecalling());
    EXPECT_EQ (gainsOf (plugins), firstGains);
    EXPECT_EQ (log.recalled.size(), 3);

    setAll (0.0f);
    const auto untouched = gainsOf (plugins);
    list.recallSnapshot (first);
    ASSERT_TRUE (list.isRecalling());
    // The recall is halfway, and the pointer must not be used after this. Only the last plug-in is
    // checked below, since the first step has already changed others.
    list.removeSnapshot (first);
    ASSERT_TRUE (waitForTheRecalls());
    EXPECT_EQ (log.recalled.size(), 3) << "a snapshot that went is not announced";
    EXPECT_EQ (plugins.back()->getPluginParameters()[0]->getValue(), untouched.back()) << "nor finished";

    // The log is a local and goes before the list does, so it has to be taken off first.
    list.removeListener (&log);
}
