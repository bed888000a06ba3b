/*
 * Runs plug-in operations on two stereo chains of a real DataModule and compares three views of
 * each result: the chain's own order, the plug-in manager's list and the callbacks sent to
 * listeners. OperationsRig builds the project, registers a Recorder and creates the chains; its
 * addGain puts a plug-in into the project first and into a chain second. The tests then copy,
 * move, transfer, remove, choose, wire and reload plug-ins through the chain, the container's
 * context menu or the project. Callback logs build up across steps, so tests clear them before the
 * step they want to judge.
 */
#include "engine/AudioCore.h"
#include "processors/chains/ChainManager.h"
#include "processors/plugins/PluginContainer.h"
#include "processors/plugins/PluginManager.h"
#include "processors/chains/ProcessorChain.h"
#include "project/DataModule.h"
#include "support/TestPlugins.h"

#include <gtest/gtest.h>

namespace
{
// Writes one word with a trailing space per callback into a single string, so one comparison
// checks which callbacks came, how often and in what order.
struct Recorder : ProcessorAddRemoveListener
{
    void processorAdded (std::shared_ptr<KsProcessorBase>) override { log += "added "; }
    void processorRemoved (KsProcessorBase*) override { log += "removed "; }
    void processorInserted (KsProcessorBase*) override { log += "inserted "; }
    std::string log;
};

struct OperationsRig
{
    OperationsRig()
    {
        data->addProcessorAddRemoveListener (&recorder);
        juce::AudioProcessor::BusesLayout stereo;
        stereo.inputBuses.add (juce::AudioChannelSet::stereo());
        stereo.outputBuses.add (juce::AudioChannelSet::stereo());

        // Iterates over the addresses of the members so that the assignment fills first and second
        // themselves. Both chains get the same name and are told apart by pointer.
        for (auto* chain : { &first, &second })
        {
            *chain = data->getAudioCore()->getChainManager()->createChain ("Chain");
            (*chain)->changeBusesLayout (stereo);
        }
    }

    // Members are destroyed after this body, recorder before data, so the listener is taken off
    // while both still exist.
    ~OperationsRig() { data->removeProcessorAddRemoveListener (&recorder); }

    // Returns null when addPlugin leaves the pointer empty; the chain is then not touched, and a
    // test has to check the result before using it.
    std::shared_ptr<PluginContainer> addGain (ProcessorChain& chain)
    {
        std::shared_ptr<PluginContainer> plugin;
        data->addPlugin (plugin, testplugins::describe (testplugins::Kind::gain), 0, false, &chain);

        if (plugin != nullptr)
            chain.insertPlugin (plugin, -1);

        return plugin;
    }

    int numListed() const { return data->getPluginManager()->getNumPlugins(); }

    DataModule::Ptr data { new DataModule (false) };
    Recorder recorder;
    std::shared_ptr<ProcessorChain> first, second;
};
} // namespace

TEST (ChainPluginOperations, AddingCopyingAndRemovingKeepTheChainAndTheManagerInStep)
{
    OperationsRig rig;
    auto plugin = rig.addGain (*rig.first);
    ASSERT_NE (plugin, nullptr);
    // addGain makes two calls, addPlugin and insertPlugin, but they yield one callback: placing a
    // ready container in a chain is not reported as "inserted ".
    EXPECT_EQ (rig.recorder.log, "added ");
    EXPECT_EQ (plugin->getOwnerChain(), rig.first.get());
    EXPECT_EQ (rig.numListed(), 1);
    // A plug-in inside a chain is listed by the manager but is no node of the router's graph.
    EXPECT_FALSE (rig.data->getAudioCore()->getRouter()->hasNode ((std::uint32_t) plugin->getProcessorId()));

    // A copy inside the chain is appended with the source's plug-in state.
    plugin->setParameterValue (0, 0.75f, nullptr, nullptr);
    // The target index is 1, one past the only plug-in, and the last argument asks for a copy, so
    // the source stays at index 0.
    rig.first->movePlugin (rig.first->getNumPlugins(), plugin.get(), true);
    ASSERT_EQ (rig.first->getNumPlugins(), 2);
    auto* copy = rig.first->getPlugin (1);
    EXPECT_NE (copy->getProcessorId(), plugin->getProcessorId());
    EXPECT_NEAR (copy->getParameterValue (0), 0.75f, 1e-5f);
    EXPECT_EQ (rig.numListed(), 2);

    // A copied transfer leaves the source in place.
    rig.first->transferPlugin (plugin.get(), *rig.second, true, 0);
    EXPECT_EQ (rig.first->getNumPlugins(), 2);
    ASSERT_EQ (rig.second->getNumPlugins(), 1);
    EXPECT_NEAR (rig.second->getPlugin (0)->getParameterValue (0), 0.75f, 1e-5f);
    EXPECT_EQ (rig.second->getPlugin (0)->getOwnerChain(), rig.second.get());

    // Removing takes a plug-in out of its chain and out of the project.
    rig.recorder.log.clear();
    // copy is a raw pointer, so the manager's list supplies the shared pointer that the removal
    // takes.
    rig.data->removePluginContainer (rig.data->getPluginManager()->getSharedPlugin (copy), false);
    EXPECT_EQ (rig.recorder.log, "removed ");
    EXPECT_EQ (rig.first->getNumPlugins(), 1);
    // Three were listed: the original, its copy in the first chain and the copy in the second.
    // Removing one leaves two.
    EXPECT_EQ (rig.numListed(), 2);

    rig.first->removeAllPlugins();
    rig.second->removeAllPlugins();
    EXPECT_EQ (rig.first->getNumPlugins(), 0);
    EXPECT_EQ (rig.second->getNumPlugins(), 0);
    // Emptying the chains also clears the manager's list, even though the test still holds a
    // shared pointer to the original.
    EXPECT_EQ (rig.numListed(), 0);
}

TEST (ChainPluginOperations, AddNewPluginInsertsWhatTheUserChoseAndNothingWhenCancelled)
{
    OperationsRig rig;
    auto existing = rig.addGain (*rig.first);
    ASSERT_NE (existing, nullptr);

    // Without a chooser (no user interface) nothing is chosen.
    rig.first->addNewPlugin (0, nullptr);
    EXPECT_EQ (rig.first->getNumPlugins(), 1);

    bool cancel = true;
    // Captures cancel by reference, so one chooser plays both the cancelling and the choosing
    // user. The return type is spelled out because the two return statements have different types.
    rig.data->pluginChooser = [&] (juce::Rectangle<int>) -> std::unique_ptr<juce::PluginDescription>
    {
        if (cancel)
            return nullptr;

        return std::make_unique<juce::PluginDescription> (testplugins::describe (testplugins::Kind::latency));
    };

    rig.first->addNewPlugin (0, nullptr);
    EXPECT_EQ (rig.first->getNumPlugins(), 1);

    cancel = false;
    rig.recorder.log.clear();
    rig.first->addNewPlugin (0, nullptr);
    ASSERT_EQ (rig.first->getNumPlugins(), 2);
    // Inserting at index 0 pushes the existing plug-in from 0 to 1.
    EXPECT_EQ (rig.first->getPlugin (1), existing.get());
    EXPECT_TRUE (rig.first->getPlugin (0)->getName().contains ("Latency"));
    // Unlike addGain, addNewPlugin reports both steps, the project's first and the chain's second.
    EXPECT_EQ (rig.recorder.log, "added inserted ");
}

TEST (ChainPluginOperations, TheContextMenuFitsWhereThePluginStandsAndActs)
{
    OperationsRig rig;
    auto inChain = rig.addGain (*rig.first);
    ASSERT_NE (inChain, nullptr);

    // Collects the texts of the menu's top level. The iterator starts before the first item, so
    // next() has to run before getItem().
    auto texts = [] (const juce::PopupMenu& menu)
    {
        juce::StringArray result;

        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
            result.add (it.getItem().text);

        return result;
    };

    const auto chainMenu = texts (inChain->getContextMenu());
    EXPECT_EQ (chainMenu.size(), 5);
    EXPECT_TRUE (chainMenu.contains ("Remove plugin from chain"));
    EXPECT_FALSE (chainMenu.contains ("Insert new effect after plugin"));

    // "Duplicate Plugin" inside a chain appends the copy to the chain.
    inChain->handleContextMenuResult (PluginContainer::duplicateItem, nullptr);
    EXPECT_EQ (rig.first->getNumPlugins(), 2);

    // A plug-in in the graph: hardware input -> plug-in -> hardware output.
    std::shared_ptr<PluginContainer> inGraph;
    // With true and no chain the plug-in becomes a node of the graph, and its processor id serves
    // as the node id below.
    rig.data->addPlugin (inGraph, testplugins::describe (testplugins::Kind::gain), 0, true, nullptr);
    ASSERT_NE (inGraph, nullptr);
    inGraph->suspend (false);
    auto& router = *rig.data->getAudioCore()->getRouter();
    const auto id = (std::uint32_t) inGraph->getProcessorId();
    // The rig opens no audio device, so the test states the hardware channel counts itself.
    router.setHardwareChannelCounts (2, 2);
    ASSERT_TRUE (router.addConnection (AudioEngine::hardwareInputNodeId, id, 0, 0, false));
    ASSERT_TRUE (router.addConnection (id, AudioEngine::hardwareOutputNodeId, 0, 0, false));

    const auto graphMenu = texts (inGraph->getContextMenu());
    EXPECT_EQ (graphMenu.size(), 7);
    EXPECT_TRUE (graphMenu.contains ("Remove plugin from project"));

    rig.data->pluginChooser = [] (juce::Rectangle<int>)
    { return std::make_unique<juce::PluginDescription> (testplugins::describe (testplugins::Kind::gain)); };
    inGraph->handleContextMenuResult (PluginContainer::insertAfterItem, nullptr);

    const auto after = router.getConnectionsFrom (id, 0);
    // Still one connection leaves the plug-in: the direct link to the output was replaced, giving
    // input -> plug-in -> added -> output, not a second branch beside it.
    ASSERT_EQ (after.size(), 1);
    const auto added = after.getFirst().destinationNodeId;
    EXPECT_NE (added, (std::uint32_t) AudioEngine::hardwareOutputNodeId);
    EXPECT_TRUE (router.isConnected (added, 0, AudioEngine::hardwareOutputNodeId, 0));

    inGraph->handleContextMenuResult (PluginContainer::minimalViewItem, nullptr);
    EXPECT_TRUE (inGraph->getUseMinimalView());
}

// Views tell apart what happened to a chain's plug-in list by the change kind:
// an insertion or a move reorders the chain, a transfer brings a plug-in in
// from elsewhere, and a load from a tree replaces the list wholesale.
TEST (ChainPluginOperations, ChainsTellTheirListenersWhatKindOfPluginListChangeHappened)
{
    // Keeps the sender with each kind, in order of arrival, so a report from the wrong chain fails
    // the comparison too.
    struct KindRecorder : ksProcessorListener
    {
        void processorChanged (KsProcessorBase*) override {}
        void pluginListChanged (KsProcessorBase* p, int kind) override { kinds.push_back ({ p, kind }); }
        std::vector<std::pair<KsProcessorBase*, int>> kinds;
    };

    OperationsRig rig;
    KindRecorder onFirst, onSecond;
    rig.first->addProcessorListener (&onFirst);
    rig.second->addProcessorListener (&onSecond);
    using Kinds = std::vector<std::pair<KsProcessorBase*, int>>;
    auto* first = rig.first.get();
    auto* second = rig.second.get();

    auto a = rig.addGain (*rig.first);
    auto b = rig.addGain (*rig.first);
    ASSERT_NE (b, nullptr);
    // Each insertion reports once. The outer parentheses keep the macro from splitting its
    // arguments at the commas inside the braces.
    EXPECT_EQ (onFirst.kinds, (Kinds { { first, 2 }, { first, 2 } }));

    onFirst.kinds.clear();
    rig.first->movePlugin (0, b.get(), false);
    // A move within the chain is one report, not a removal followed by an insertion.
    EXPECT_EQ (onFirst.kinds, (Kinds { { first, 2 } }));

    // The target's own insertion reports the new order, then the transfer.
    onFirst.kinds.clear();
    rig.first->transferPlugin (a.get(), *rig.second, false, 0);
    // The chain that gives the plug-in away sends no list change.
    EXPECT_EQ (onFirst.kinds, Kinds {});
    EXPECT_EQ (onSecond.kinds, (Kinds { { second, 2 }, { second, 1 } }));

    juce::ValueTree stored ("Chain");
    // The first chain now holds just b, since a was transferred, so the tree describes a chain
    // with one plug-in.
    rig.first->writeToValueTree (stored);
    rig.data->getPluginManager()->getKnownPlugins().addType (testplugins::describe (testplugins::Kind::gain));
    onSecond.kinds.clear();
    rig.second->loadFromValueTree (stored, false, nullptr);
    // back() on an empty vector is undefined, so the test stops here if nothing was reported. Just
    // the last report is compared; the load may send others before it.
    ASSERT_FALSE (onSecond.kinds.empty());
    EXPECT_EQ (onSecond.kinds.back(), (std::pair<KsProcessorBase*, int> { second, 3 }));

    // The recorders are declared after the rig and so die before it; they are taken off while the
    // chains still exist.
    rig.first->removeProcessorListener (&onFirst);
    rig.second->removeProcessorListener (&onSecond);
}
