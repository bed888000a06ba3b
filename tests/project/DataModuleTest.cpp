/*
 * Tests the DataModule as the place where plug-ins, chains, engine and selection meet, on real
 * modules filled with small test plug-ins. LookupRig and TwoChainRig build the usual arrangements,
 * while tests of the default patch also open a test audio device and run the message loop briefly
 * so that the hardware nodes exist. Settings, modifier keys and the message loop are state shared
 * by the whole process: settings are changed through TemporarySettings, and TwoChainRig clears the
 * modifier keys when it goes.
 */
#include "cues/lists/CueListManager.h"
#include "engine/AudioCore.h"
#include "processors/chains/ChainManager.h"
#include "processors/midi/MidiProperties.h"
#include "processors/plugins/PluginContainer.h"
#include "processors/plugins/PluginManager.h"
#include "processors/chains/ProcessorChain.h"
#include "project/DataModule.h"
#include "engine/graph/Router.h"
#include "project/KsProject.h"
#include "processors/plugins/pluginSelection.h"
#include "support/TemporarySettings.h"
#include "support/TestAudioDeviceType.h"
#include "support/TestPlugins.h"

#include <array>
#include <functional>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

namespace
{
// Two free gain plug-ins and a chain holding a third.
struct LookupRig
{
    LookupRig()
    {
        // addPlugin fills the shared pointer it is given, hence the loop over addresses. The order
        // matters: the test of getNextProcessor expects first, second, then the one in the chain.
        for (auto* free : { &firstFree, &secondFree })
            data->addPlugin (*free, testplugins::describe (testplugins::Kind::gain), 0, true, nullptr);

        chain = data->getAudioCore()->getChainManager()->createChain ("Chain");
        data->addPlugin (inChain, testplugins::describe (testplugins::Kind::gain), 0, false, chain.get());
        // addPlugin with a chain does not give the plug-in its place there; insertPlugin does, and
        // -1 appends it at the end.
        chain->insertPlugin (inChain, -1);
    }

    // Declared first so that the plug-in and chain pointers are released before the module they
    // came from.
    DataModule::Ptr data { new DataModule (false) };
    std::shared_ptr<PluginContainer> firstFree, secondFree, inChain;
    std::shared_ptr<ProcessorChain> chain;
};
} // namespace

TEST (DataModule, OwnsTheCueListManagerAndReachesTheEngineParts)
{
    DataModule::Ptr data { new DataModule (false) };
    ASSERT_NE (data->getCueListManager(), nullptr);
    // The module has to hand out the very objects of the audio core, so the pointers are compared.
    EXPECT_EQ (data->getAudioCueEngine(), data->getAudioCore()->getAudioCueEngine());
    EXPECT_EQ (data->getMidiHandler(), data->getAudioCore()->getMidiHandler());
}

TEST (DataModule, LooksUpPluginsAndChainsByIdAndWalksToTheNextOne)
{
    LookupRig rig;
    ASSERT_NE (rig.inChain, nullptr);
    auto& data = *rig.data;

    // One lookup serves plug-ins and chains alike, which works only while no id is used by both
    // kinds. An unknown id gives a null pointer.
    EXPECT_EQ (data.getProcessorById (rig.firstFree->getProcessorId()), rig.firstFree.get());
    EXPECT_EQ (data.getProcessorById (rig.inChain->getProcessorId()), rig.inChain.get());
    EXPECT_EQ (data.getProcessorById (rig.chain->getProcessorId()), rig.chain.get());
    EXPECT_EQ (data.getProcessorById (424242), nullptr);

    // The plug-in manager lists them in the order they were made.
    EXPECT_EQ (data.getNextProcessor (rig.firstFree.get()), rig.secondFree.get());
    // The walk over plug-ins ignores chain borders: it goes from a free plug-in to one inside a
    // chain, and it ends with null and does not wrap round.
    EXPECT_EQ (data.getNextProcessor (rig.secondFree.get()), rig.inChain.get());
    EXPECT_EQ (data.getNextProcessor (rig.inChain.get()), nullptr);

    // A lone chain has no next one (the chain manager wraps round to itself).
    EXPECT_EQ (data.getNextProcessor (rig.chain.get()), nullptr);
    EXPECT_EQ (data.getNextProcessor (nullptr), nullptr);
}

TEST (DataModule, MidiPanicReachesPluginsInsideChainsToo)
{
    LookupRig rig;
    rig.data->midiPanic();

    for (auto* plugin : { rig.firstFree.get(), rig.secondFree.get(), rig.inChain.get() })
        EXPECT_TRUE (plugin->getMidiProperties().isPanicRequested());

    // The request goes to the plug-ins themselves; the chain around one of them is not marked.
    EXPECT_FALSE (rig.chain->getMidiProperties().isPanicRequested());
}

TEST (DataModule, PeakLoadKeepsTheHighestUntilItIsRead)
{
    DataModule::Ptr data { new DataModule (false) };
    // The highest value comes second and a lower one last, so keeping either the first or the
    // latest value would fail. The second read gives 0 because the first one reset the peak.
    data->updatePeakLoad (0.25);
    data->updatePeakLoad (0.75);
    data->updatePeakLoad (0.5);
    EXPECT_DOUBLE_EQ (data->getAndResetPeakLoad(), 0.75);
    EXPECT_DOUBLE_EQ (data->getAndResetPeakLoad(), 0.0);
}

namespace
{
// A snapshot of four mute flags that can be compared and printed as a whole. midiMutes() and the
// expected rows fill it by position, so a change in the order of the fields must be made there
// too.
struct MidiMuteState
{
    bool chainA, pluginInA, chainB, freePlugin;
    bool operator== (const MidiMuteState& o) const
    {
        return chainA == o.chainA && pluginInA == o.pluginInA && chainB == o.chainB && freePlugin == o.freePlugin;
    }
};

std::ostream& operator<< (std::ostream& s, const MidiMuteState& m)
{
    return s << "A " << m.chainA << ", in A " << m.pluginInA << ", B " << m.chainB << ", free " << m.freePlugin;
}

// Chains A (with a plug-in) and B, and a free plug-in.
struct TwoChainRig
{
    TwoChainRig()
    {
        auto* chains = data->getAudioCore()->getChainManager();
        chainA = chains->createChain ("A");
        chainB = chains->createChain ("B");
        // Only A gets a plug-in, so a test can tell whether muting a chain reaches what is inside
        // it; B stays empty.
        data->addPlugin (inA, testplugins::describe (testplugins::Kind::gain), 0, false, chainA.get());
        chainA->insertPlugin (inA, -1);
        data->addPlugin (freePlugin, testplugins::describe (testplugins::Kind::gain), 0, true, nullptr);
    }

    // The modifier keys are a static that outlives the test. Clearing them here also covers a test
    // that leaves early through a failed ASSERT.
    ~TwoChainRig() { juce::ModifierKeys::currentModifiers = {}; }

    MidiMuteState midiMutes() const
    {
        return { chainA->getMidiProperties().isMidiMuted(), inA->getMidiProperties().isMidiMuted(),
                 chainB->getMidiProperties().isMidiMuted(), freePlugin->getMidiProperties().isMidiMuted() };
    }

    DataModule::Ptr data { new DataModule (false) };
    std::shared_ptr<ProcessorChain> chainA, chainB;
    std::shared_ptr<PluginContainer> inA, freePlugin;
};
} // namespace

TEST (DataModule, ModifiedMidiMuteClicksSoloThenReleaseThenSoloAgain)
{
    TwoChainRig rig;
    ASSERT_NE (rig.inA, nullptr);
    // toggleMidiMute takes only the processor, so the test holds down Ctrl by setting the global
    // modifier state.
    juce::ModifierKeys::currentModifiers = juce::ModifierKeys (juce::ModifierKeys::ctrlModifier);

    const MidiMuteState expected[] = {
        { false, false, true, true },  // A soloed: its plug-in plays, the rest is muted
        { true, true, false, false },  // the solo released: A muted, the rest unmuted
        { false, false, true, true },  // soloed again
    };

    // The clicks build on each other: each row is the state after one more click on chain A,
    // starting with nothing muted.
    for (const auto& state : expected)
    {
        rig.data->toggleMidiMute (rig.chainA.get());
        EXPECT_EQ (rig.midiMutes(), state);
    }

    // A plain click only toggles, and ends the exclusive state.
    juce::ModifierKeys::currentModifiers = {};
    // Before this click the state is A playing, B and the free plug-in muted. Only the free
    // plug-in flips, to unmuted; B stays muted, although the exclusive state is over.
    rig.data->toggleMidiMute (rig.freePlugin.get());
    EXPECT_EQ (rig.midiMutes(), (MidiMuteState { false, false, true, false }));
    EXPECT_FALSE (rig.data->isExclusiveMidiMute());
}

TEST (DataModule, SoloInPlaceMovesBetweenChainsAndReleasesTheOthers)
{
    TwoChainRig rig;
    rig.data->getProject()->setUseSIPmode (true);
    auto& data = *rig.data;

    data.setSolo (rig.chainA.get(), true);
    // Soloing B takes the solo away from A, with no call to release A, and leaves A muted by the
    // solo.
    data.setSolo (rig.chainB.get(), true);
    EXPECT_TRUE (data.isSoloed (rig.chainB.get()));
    EXPECT_FALSE (data.isSoloed (rig.chainA.get()));
    EXPECT_TRUE (rig.chainA->isMutedBySolo());
    EXPECT_FALSE (data.isSoloed (rig.freePlugin.get())) << "only chains solo in place";

    // Once the last solo is released, the mute it put on A has to go as well.
    data.setSolo (rig.chainB.get(), false);
    EXPECT_FALSE (data.isSoloed (rig.chainB.get()));
    EXPECT_FALSE (rig.chainA->isMutedBySolo());
}

TEST (DataModule, TheDefaultPatchWiresOnlyChannelsTheHardwareHas)
{
    // The plug-in's own id is not known beforehand and is written as -1; node 1 is the source of
    // the hardware inputs and node 2 the destination of the outputs. With one device input only
    // the plug-in's channel 0 gets a source. In the second row the patch starts at input 1 of 2,
    // so channel 1 feeds plug-in channel 0 and nothing is left for channel 1; a first output of -1
    // makes no output connections. With -1 for both, nothing is wired.
    const struct
    {
        int deviceInputs, firstInput, firstOutput;
        std::vector<std::array<int, 4>> expected; // source node, channel, destination node, channel
    } cases[] = {
        { 1, 0, 0, { { 1, 0, -1, 0 }, { -1, 0, 2, 0 }, { -1, 1, 2, 1 } } },
        { 2, 1, -1, { { 1, 1, -1, 0 } } },
        { 2, -1, -1, {} },
    };

    for (const auto& c : cases)
    {
        // Set before the plug-in is added, since the patch is made from these values at that
        // moment.
        TemporarySettings settings;
        settings.get().setValue ("defaultInputPatchCh", c.firstInput);
        settings.get().setValue ("defaultOutputPatchCh", c.firstOutput);
        settings.get().setValue ("defaultMidiPatchCh", 0);

        DataModule::Ptr data { new DataModule (false) };
        auto& core = *data->getAudioCore();
        core.addAudioDeviceType (std::make_unique<TestAudioDeviceType> (c.deviceInputs, 2));
        ASSERT_TRUE (core.initialise (c.deviceInputs, 2, nullptr, false, "Test Device").isEmpty());
        ASSERT_NE (core.getCurrentAudioDevice(), nullptr);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (30); // the hardware nodes follow the device

        std::shared_ptr<PluginContainer> plugin;
        data->addNewPlugin (plugin, testplugins::describe (testplugins::Kind::gain), true, nullptr);
        ASSERT_NE (plugin, nullptr);
        const auto id = plugin->getProcessorId();

        std::vector<std::array<int, 4>> made;

        for (const auto& connection : core.getRouter()->getConnections())
        {
            // Turns the plug-in's real id into the -1 of the expected rows and leaves other node
            // ids alone.
            auto node = [id] (std::uint32_t n) { return (int) n == id ? -1 : (int) n; };
            made.push_back ({ node (connection.sourceNodeId), connection.sourceChannel, node (connection.destinationNodeId),
                              connection.destinationChannel });
        }

        // Both lists are sorted, so the order in which the router keeps its connections does not
        // matter.
        std::sort (made.begin(), made.end());
        auto expected = c.expected;
        std::sort (expected.begin(), expected.end());
        EXPECT_EQ (made, expected) << c.deviceInputs << " inputs, first " << c.firstInput;

        core.closeAudioDevice();
    }
}

TEST (DataModule, AReplacedPluginKeepsItsIdNameChainPlaceAndConnections)
{
    TwoChainRig rig;
    auto& data = *rig.data;
    auto* router = data.getAudioCore()->getRouter();

    std::shared_ptr<PluginContainer> source;
    data.addPlugin (source, testplugins::describe (testplugins::Kind::gain), 0, true, nullptr);
    ASSERT_NE (source, nullptr);
    const auto freeId = (std::uint32_t) rig.freePlugin->getProcessorId();
    // Output 0 goes to input 1 on purpose: connections that were made afresh channel by channel,
    // and not carried over, would not match this one.
    ASSERT_TRUE (router->addConnection ((std::uint32_t) source->getProcessorId(), freeId, 0, 1, false));
    rig.freePlugin->setName ("Vocal EQ");

    // A second plug-in in chain A, so that the place in the chain shows.
    std::shared_ptr<PluginContainer> second;
    data.addPlugin (second, testplugins::describe (testplugins::Kind::gain), 0, false, rig.chainA.get());
    rig.chainA->insertPlugin (second, -1);
    // Both ids are noted before the replacement; afterwards they are the way to find the new
    // plug-ins.
    const auto chainedId = rig.inA->getProcessorId();

    TemporarySettings settings;
    // With this setting off, both replacements go ahead although nobody is there to confirm them.
    settings.get().setValue ("PluginReplacementConfirm", false);

    const auto connectionsBefore = router->getNumConnections();
    // The new plug-in is of a different kind, so its description proves that a replacement took
    // place while id and name stayed.
    data.replacePlugin (rig.freePlugin.get(), std::make_unique<juce::PluginDescription> (testplugins::describe (testplugins::Kind::midi)));
    data.replacePlugin (rig.inA.get(), std::make_unique<juce::PluginDescription> (testplugins::describe (testplugins::Kind::midi)));

    auto* replacedFree = data.getPluginManager()->getPluginById ((int) freeId);
    ASSERT_NE (replacedFree, nullptr);
    // The rig still holds the old container, so its address cannot have been used again and a
    // different pointer really means a different object.
    EXPECT_NE (replacedFree, rig.freePlugin.get());
    EXPECT_EQ (replacedFree->getName(), "Vocal EQ");
    EXPECT_EQ (replacedFree->getPluginDescription().name, testplugins::describe (testplugins::Kind::midi).name);
    EXPECT_TRUE (router->isConnected ((std::uint32_t) source->getProcessorId(), 0, freeId, 1));
    // Together with the check above this shows that the connection was neither lost nor made
    // twice.
    EXPECT_EQ (router->getNumConnections(), connectionsBefore);

    auto* replacedInChain = data.getPluginManager()->getPluginById (chainedId);
    ASSERT_NE (replacedInChain, nullptr);
    EXPECT_EQ (rig.chainA->getNumPlugins(), 2);
    EXPECT_EQ (rig.chainA->getPlugin (0), replacedInChain);
    EXPECT_EQ (rig.chainA->getPlugin (1), second.get());
    // The source, the free plug-in and the two in chain A make 4. The replaced ones no longer
    // count, though the rig keeps them alive.
    EXPECT_EQ (data.getPluginManager()->getNumPlugins(), 4);
}

namespace
{
// Counts the timer callbacks the message loop delivers while it lives, every
// millisecond that something runs the loop: none while the model works
// without running it, hundreds while it pumps the loop for 50 ms at a time.
class MessageLoopRuns : private juce::Timer
{
public:
    // The timer only asks for callbacks; they arrive when the thread of the test runs the message
    // loop, so count needs no lock.
    MessageLoopRuns() { startTimer (1); }
    ~MessageLoopRuns() override { stopTimer(); }

    int get() const { return count; }

private:
    void timerCallback() override { ++count; }
    int count = 0;
};

struct SelectionChanges : juce::ChangeListener
{
    // Broadcasters usually deliver changes through the message loop. As the test barely runs that
    // loop, a count above zero means the listeners were called directly.
    void changeListenerCallback (juce::ChangeBroadcaster*) override { ++heard; }
    int heard = 0;
};
} // namespace

// Closing a show of many chains used to pump the message loop for 50 ms per
// plug-in (a minute for 256 chains of 4). The removed processors now wait
// together for the user interface to let go of them, and the selection tells
// its listeners at once.
TEST (DataModule, RemovingManyProcessorsRunsTheMessageLoopOnceAndDeselectsAtOnce)
{
    // Four chains of 3 plug-ins and a free one make 13. Clearing leaves 0, removing one chain
    // leaves 10.
    const struct
    {
        const char* what;
        std::function<void (DataModule&, ProcessorChain&)> remove;
        int pluginsLeft;
    } cases[] = {
        { "clearing the rig", [] (DataModule& data, ProcessorChain&) { data.clearAll(); }, 0 },
        { "removing a chain", [] (DataModule& data, ProcessorChain& chain) { data.getAudioCore()->getChainManager()->removeChain (&chain); }, 10 },
    };

    for (const auto& c : cases)
    {
        DataModule::Ptr data { new DataModule (false) };
        auto* chains = data->getAudioCore()->getChainManager();
        // Answers yes to any question of the chain manager, so that a removal is neither refused
        // nor held up by a dialog.
        chains->askYesNo = [] (const juce::String&, const juce::String&) { return true; };
        // Keeps the chains alive beyond their removal, so the reference handed to remove stays
        // valid throughout.
        std::vector<std::shared_ptr<ProcessorChain>> made;

        for (int i = 0; i < 4; ++i)
        {
            made.push_back (chains->createChain ("Chain " + juce::String (i)));

            for (int p = 0; p < 3; ++p)
            {
                std::shared_ptr<PluginContainer> plugin;
                data->addPlugin (plugin, testplugins::describe (testplugins::Kind::gain), 0, false, made.back().get());
                made.back()->insertPlugin (plugin, -1);
            }
        }

        std::shared_ptr<PluginContainer> free;
        data->addPlugin (free, testplugins::describe (testplugins::Kind::gain), 0, true, nullptr);

        // Taken from the first chain, the one that is removed, so that in both cases the selected
        // processor disappears.
        auto* selected = made.front()->getPlugin (1);
        data->selectProcessor (selected);
        // Delivers the notice of the selection just made before the listener is attached;
        // otherwise it could be counted as the one for the removal.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
        SelectionChanges changes;
        data->getProcessorSelection()->addChangeListener (&changes);

        {
            // The block limits the count to the removal itself. A few callbacks are allowed for
            // one short run of the loop.
            MessageLoopRuns runs;
            c.remove (*data, *made.front());
            EXPECT_LE (runs.get(), 5) << c.what;
        }

        EXPECT_EQ (data->getProcessorSelection()->getNumSelected(), 0) << c.what;
        EXPECT_GE (changes.heard, 1) << c.what << ": the selection's listeners were not told before it returned";
        EXPECT_EQ (data->getPluginManager()->getNumPlugins(), c.pluginsLeft) << c.what;
        // The listener lives on the stack and is destroyed before the module, so it has to be
        // taken off the selection first.
        data->getProcessorSelection()->removeChangeListener (&changes);
    }
}

// A duplicate placed in the graph is wired like any new plug-in.
TEST (DataModule, ADuplicatedPluginGetsTheDefaultPatch)
{
    TemporarySettings settings;
    // Both patches start at channel 0, so with two inputs and two outputs each channel of the copy
    // should be wired straight through.
    settings.get().setValue ("defaultInputPatchCh", 0);
    settings.get().setValue ("defaultOutputPatchCh", 0);
    settings.get().setValue ("defaultMidiPatchCh", 0);

    DataModule::Ptr data { new DataModule (false) };
    auto& core = *data->getAudioCore();
    core.addAudioDeviceType (std::make_unique<TestAudioDeviceType> (2, 2));
    ASSERT_TRUE (core.initialise (2, 2, nullptr, false, "Test Device").isEmpty());
    juce::MessageManager::getInstance()->runDispatchLoopUntil (30); // the hardware nodes follow the device

    std::shared_ptr<PluginContainer> source, copy;
    data->addPlugin (source, testplugins::describe (testplugins::Kind::gain), 0, true, nullptr);
    ASSERT_NE (source, nullptr);
    data->duplicateProcessor (copy, source.get());
    ASSERT_NE (copy, nullptr);

    auto* router = core.getRouter();
    const auto id = (std::uint32_t) copy->getProcessorId();

    // Node 1 feeds the copy and node 2 receives from it, channel 0 to 0 and 1 to 1. Only the copy
    // is checked, not the source.
    for (int channel = 0; channel < 2; ++channel)
    {
        EXPECT_TRUE (router->isConnected (1, channel, id, channel)) << "input " << channel;
        EXPECT_TRUE (router->isConnected (id, channel, 2, channel)) << "output " << channel;
    }

    core.closeAudioDevice();
}

// A chain moved in the navigator reaches the chains view through the seam the
// main user interface installs; without one it is nothing but a no-op.
TEST (DataModule, RefreshChainViewsGoesThroughTheInstalledSeamOnly)
{
    LookupRig rig;
    // No callback is installed yet, so this call must simply return.
    rig.data->refreshChainViews (rig.chain.get(), 0);

    std::vector<std::pair<ProcessorChain*, int>> moves;
    rig.data->moveChainInViews = [&] (ProcessorChain* chain, int index) { moves.emplace_back (chain, index); };
    rig.data->refreshChainViews (rig.chain.get(), 3);
    // A null chain is dropped before the callback, which is why only one move is expected below.
    rig.data->refreshChainViews (nullptr, 1);

    ASSERT_EQ (moves.size(), 1u);
    EXPECT_EQ (moves[0].first, rig.chain.get());
    EXPECT_EQ (moves[0].second, 3);
}
