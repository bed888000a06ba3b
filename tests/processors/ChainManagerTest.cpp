/*
 * Checks how the chain manager adds, removes, orders, renames, duplicates, saves and loads signal
 * chains, working on a real data module with no window. Each test builds a fresh Rig, which owns
 * the module and listens to its chain manager. Dialogs, yes/no questions and file choosers are
 * plain callbacks, which tests replace with lambdas that return a fixed answer. After calling the
 * manager, tests look at the chain list, the router's nodes and connections, the recorded listener
 * calls and the log. Change messages arrive through the message loop, so tests drain it before
 * counting them, and drain and clear the records after their own setup.
 */
#include "TestPluginInstance.h"

#include "storage/AppSettings.h"
#include "engine/AudioCore.h"
#include "processors/chains/ChainManager.h"
#include "processors/plugins/PluginContainer.h"
#include "processors/plugins/PluginManager.h"
#include "processors/chains/ProcessorChain.h"
#include "processors/snapshots/SnapshotDialogs.h"
#include "processors/plugins/pluginSelection.h"
#include "project/DataModule.h"
#include "support/TestPlugins.h"

#include <gtest/gtest.h>

#include <set>

using namespace AudioEngine;

namespace
{
// Runs the message loop for the given time and then returns. JUCE delivers change messages
// asynchronously, so a count read without this step could miss messages that are already on their
// way.
void drainMessages (int ms = 30) { juce::MessageManager::getInstance()->runDispatchLoopUntil (ms); }

// Makes a layout with a single bus, so the total channel count equals the argument: buses (2) is
// one stereo bus, not two mono ones.
juce::Array<juce::AudioChannelSet> buses (int numChannels)
{
    return { juce::AudioChannelSet::canonicalChannelSet (numChannels) };
}

// Records what the chain manager tells its listeners, in order.
struct RecordingListener : public ProcessorAddRemoveListener,
                           public juce::ChangeListener
{
    // The four add and remove callbacks share this list, so a test can compare the order across
    // different kinds of call as well as their number.
    juce::StringArray calls;
    // Just a count, because a change message says nothing about what changed.
    int changeMessages = 0;

    void processorAdded (std::shared_ptr<KsProcessorBase> p) override { calls.add ("added " + p->getName()); }
    void processorRemoved (KsProcessorBase* p) override { calls.add ("removed " + p->getName()); }
    void processorInserted (KsProcessorBase* p) override { calls.add ("inserted " + p->getName()); }
    void chainAddedByUser (ProcessorChain* c) override { calls.add ("user " + c->getName()); }
    void changeListenerCallback (juce::ChangeBroadcaster*) override { ++changeMessages; }
};

// The debug log pointed at a file of the test's own for as long as it lives.
struct CapturedLog
{
    // The empty welcome message keeps extra text out of the file, so what lines() returns comes
    // from the code under test.
    CapturedLog() : file (juce::File::createTempFile ("log")), logger (file, {}, 0)
    {
        // The logger is a global pointer, so the one in use has to be saved before it is replaced.
        previous = debugLogger;
        debugLogger = &logger;
    }

    ~CapturedLog()
    {
        // The pointer must go back before the members are destroyed, or the global would point at
        // a dead logger.
        debugLogger = previous;
        file.deleteFile();
    }

    // Reads the file afresh on each call, so entries written since the last call show up. Callers
    // compare whole lines: an entry with extra text around it does not match.
    juce::StringArray lines() const
    {
        juce::StringArray result;
        result.addLines (file.loadFileAsString());
        result.removeEmptyStrings();
        return result;
    }

    // Must stay declared above the logger. Members are built in declaration order, and the
    // logger's constructor is given this file.
    juce::File file;
    juce::FileLogger logger;
    juce::FileLogger* previous = nullptr;
};

// The common setup: a data module, a listener registered with its chain manager, and a record of
// how the settings dialog was last opened. Tests reach the router and the manager through the two
// accessors.
struct Rig
{
    Rig()
    {
        // Sixteen channels each way leave room for the highest hardware channel the tests patch,
        // which is 9 for the third stereo chain starting at output 4.
        router().setHardwareChannelCounts (16, 16);
        chains().addProcessorAddRemoveListener (&listener);
        chains().addChangeListener (&listener);
        // Messages from building the module may still be waiting. Draining them before the counter
        // is set to zero means a test counts just what it causes itself.
        drainMessages();
        listener.changeMessages = 0;
    }

    // The listener is declared after the module and so is destroyed first. Without this the
    // manager would still hold pointers to it while the module is being torn down.
    ~Rig()
    {
        chains().removeChangeListener (&listener);
        chains().removeProcessorAddRemoveListener (&listener);
    }

    Router& router() { return *data->getAudioCore()->getRouter(); }
    ChainManager& chains() { return *data->getAudioCore()->getChainManager(); }

    // The dialog answers with these values and this result, and remembers how
    // it was opened.
    void answerDialog (std::function<void (ChainSettingsValues&)> fill, int result)
    {
        // The answer is captured by value because the manager keeps this function after
        // answerDialog has returned. A result of 1 stands for OK and 0 for Cancel. Calling
        // answerDialog again replaces the earlier answer but does not reset the dialog counter.
        chains().runChainSettingsDialog = [this, fill, result] (ChainSettingsValues& values, DataModule* module, bool addMode)
        {
            // Copied before fill changes the values, so offered holds what the manager proposed
            // and not what the test answered.
            offered = values;
            offeredModule = module;
            offeredAddMode = addMode;
            ++dialogs;
            fill (values);
            return result;
        };
    }

    // With inputs true it picks the connections that end at the chain, otherwise those that start
    // there. They come back in the router's own order, so callers that compare channels sort them
    // first.
    juce::Array<Connection> connectionsOf (const ProcessorChain& chain, bool inputs)
    {
        juce::Array<Connection> result;
        const auto id = (std::uint32_t) chain.getProcessorId();

        for (auto& c : router().getConnections())
            if ((inputs ? c.destinationNodeId : c.sourceNodeId) == id)
                result.add (c);

        return result;
    }

    // Declared first and therefore destroyed last, after the listener and the recorded dialog
    // values.
    DataModule::Ptr data { new DataModule (false) };
    RecordingListener listener;
    ChainSettingsValues offered;
    DataModule* offeredModule = nullptr;
    bool offeredAddMode = false;
    int dialogs = 0;
};

// A project chain of two VST3 test plug-ins (gain, latency), known to the
// plug-in manager so that copies and loads can instantiate them again.
std::shared_ptr<ProcessorChain> makeChainWithPlugins (Rig& rig, const juce::String& name)
{
    auto chain = rig.chains().createChain (name);
    // Set to stereo before the plug-ins go in. The duplicate test later expects the copy to have
    // two input channels as well.
    chain->changeBusesLayout ({ buses (2), buses (2) });

    for (auto kind : { testplugins::Kind::gain, testplugins::Kind::latency })
    {
        const auto description = testplugins::describe (kind);
        // Registered before the instance is made, so that a later copy or load can find the type
        // by its description.
        rig.data->getPluginManager()->getKnownPlugins().addType (description);
        std::shared_ptr<PluginContainer> plugin;
        rig.data->addPlugin (plugin, description, 0, false, chain.get());

        // A plug-in that could not be made ends the setup with a null chain. Callers check for
        // that before they use the result.
        if (plugin == nullptr)
            return nullptr;

        // Index -1 appends, so gain sits in slot 0 and latency in slot 1. Tests that read the gain
        // from the first plug-in depend on this order.
        chain->insertPlugin (plugin, -1);
    }

    return chain;
}

// Reads the first parameter as JUCE's normalised value from 0 to 1, the same scale on which the
// duplicate test sets it.
float gainOf (const PluginContainer& plugin) { return plugin.getPluginParameters()[0]->getValue(); }

// Takes its own copy, so the caller's array keeps its order. After sorting, index i can be
// compared directly: for outputs it is the chain's channel i, for inputs the i-th hardware channel
// in rising order.
juce::Array<Connection> sortedBySourceChannel (juce::Array<Connection> connections)
{
    std::sort (connections.begin(), connections.end(),
               [] (const Connection& a, const Connection& b) { return a.sourceChannel < b.sourceChannel; });
    return connections;
}
} // namespace

//==============================================================================
TEST (ChainManager, AddNewChainsTakeConsecutiveChannelRangesFromTheDialog)
{
    // One row gives the dialog's answer and the patch expected from it. A first channel of -1
    // means that side is not connected, and the matching inner vectors are then empty.
    struct Case
    {
        const char* what;
        int count, inputs, outputs, firstIn, firstOut;
        juce::StringArray names;
        std::vector<std::vector<int>> inputChannels, outputChannels; // per chain, hardware side
    };

    // Chain k starts at the first channel plus k times the channels per chain. With three stereo
    // chains and outputs from 4, chain 1 takes 4 + 1 * 2 = 6 and 7. Inputs and outputs advance
    // separately: in the last row chain 1 reads input 1 but starts at output 2. That row also
    // expects one output connection per chain, although the chain has two output channels.
    const Case cases[] = {
        { "three stereo chains", 3, 2, 2, 0, 4, { "Bass 1", "Bass 2", "Bass 3" },
          { { 0, 1 }, { 2, 3 }, { 4, 5 } }, { { 4, 5 }, { 6, 7 }, { 8, 9 } } },
        { "one chain keeps the name", 1, 2, 2, 2, 0, { "Bass" }, { { 2, 3 } }, { { 0, 1 } } },
        { "no input side", 3, 1, 1, -1, 0, { "Bass 1", "Bass 2", "Bass 3" },
          { {}, {}, {} }, { { 0 }, { 1 }, { 2 } } },
        { "no output side", 2, 1, 1, 3, -1, { "Bass 1", "Bass 2" }, { { 3 }, { 4 } }, { {}, {} } },
        { "mono in, stereo out", 2, 1, 2, 0, 0, { "Bass 1", "Bass 2" }, { { 0 }, { 1 } }, { { 0 }, { 2 } } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // A new module for each row, so that chain indices, view orders and used channels start
        // from nothing.
        Rig rig;
        rig.answerDialog ([&c] (ChainSettingsValues& v)
                          {
                              v.name = "Bass";
                              v.numberOfChains = c.count;
                              v.inputBuses = buses (c.inputs);
                              v.outputBuses = buses (c.outputs);
                              v.inputNodeId = (int) hardwareInputNodeId;
                              v.outputNodeId = (int) hardwareOutputNodeId;
                              v.firstInputChannel = c.firstIn;
                              v.firstOutputChannel = c.firstOut;
                          },
                          1);

        rig.chains().addNewChain();
        // Stops here if the number is wrong, because the loop below dereferences getChain (k) for
        // each expected chain.
        ASSERT_EQ (rig.chains().getNumChains(), c.count);

        for (int k = 0; k < c.count; ++k)
        {
            auto& chain = *rig.chains().getChain (k);
            // The number suffix appears when several chains are made at once. A single chain keeps
            // the typed name unchanged.
            EXPECT_EQ (chain.getName(), c.names[k]);
            EXPECT_EQ (chain.getViewOrder(), k);
            EXPECT_EQ (chain.getTotalNumInputChannels(), c.inputs);
            EXPECT_EQ (chain.getTotalNumOutputChannels(), c.outputs);
            EXPECT_TRUE (rig.router().hasNode ((std::uint32_t) chain.getProcessorId()));

            const auto ins = sortedBySourceChannel (rig.connectionsOf (chain, true));
            // A fatal check, since the loop below indexes the expected channels by the number of
            // connections found.
            ASSERT_EQ (ins.size(), (int) c.inputChannels[(size_t) k].size());

            for (int i = 0; i < ins.size(); ++i)
            {
                EXPECT_EQ (ins[i].sourceNodeId, hardwareInputNodeId);
                EXPECT_EQ (ins[i].sourceChannel, c.inputChannels[(size_t) k][(size_t) i]);
                // The lowest hardware channel of the range must reach channel 0 of the chain, the
                // next one channel 1, so a swapped pair fails even if the right channels are in
                // use.
                EXPECT_EQ (ins[i].destinationChannel, i);
            }

            const auto outs = sortedBySourceChannel (rig.connectionsOf (chain, false));
            ASSERT_EQ (outs.size(), (int) c.outputChannels[(size_t) k].size());

            for (int i = 0; i < outs.size(); ++i)
            {
                EXPECT_EQ (outs[i].destinationNodeId, hardwareOutputNodeId);
                EXPECT_EQ (outs[i].sourceChannel, i);
                EXPECT_EQ (outs[i].destinationChannel, c.outputChannels[(size_t) k][(size_t) i]);
            }
        }
    }
}

TEST (ChainManager, AddNewChainOffersAColouredMonoChainAppliesTheSettingsAndTellsListeners)
{
    Rig rig;
    // Created after the Rig, so entries logged while the module is set up go elsewhere.
    CapturedLog log;
    // Bus layouts and nodes are left as offered. The fields set here are the ones checked on both
    // new chains further down.
    rig.answerDialog ([] (ChainSettingsValues& v)
                      {
                          v.name = "Vox";
                          v.numberOfChains = 2;
                          v.muteAffectsInput = true;
                          v.delayMode = ProcessorChain::delayManual;
                          v.manualDelayMs = 10.0f;
                          v.adcGroup = 3;
                          v.colour = 0xff123456;
                      },
                      1);

    rig.chains().addNewChain();
    drainMessages();

    EXPECT_EQ (rig.dialogs, 1);
    EXPECT_TRUE (rig.offeredAddMode);
    // Adding passes the module to the dialog. Editing an existing chain passes null instead, as
    // the settings test checks.
    EXPECT_EQ (rig.offeredModule, rig.data.get());
    EXPECT_EQ (rig.offered.name, "Chain");
    EXPECT_EQ (rig.offered.inputBuses, buses (1));
    EXPECT_EQ (rig.offered.outputBuses, buses (1));
    EXPECT_EQ (rig.offered.numberOfChains, 1);

    // The hue is left open and just alpha, saturation and brightness are fixed. The small
    // tolerance absorbs the rounding to eight bits per colour channel.
    const auto colour = juce::Colour (rig.offered.colour);
    EXPECT_EQ (colour.getAlpha(), 0xff);
    EXPECT_NEAR (colour.getSaturation(), 0.8f, 0.01f);
    EXPECT_NEAR (colour.getBrightness(), 1.0f, 0.01f);

    for (int k = 0; k < 2; ++k)
    {
        auto& chain = *rig.chains().getChain (k);
        EXPECT_TRUE (chain.getMuteAffectsInput());
        EXPECT_EQ (chain.getDelayMode(), ProcessorChain::delayManual);
        EXPECT_EQ (chain.getManualDelayMs(), 10.0f);
        EXPECT_EQ (chain.getAdcGroup(), 3);
        EXPECT_EQ (chain.getColour(), 0xff123456u);
        // 10 ms of manual delay gives 480 samples, which is 48 samples per millisecond, or a rate
        // of 48 kHz.
        EXPECT_EQ (chain.getLatencySamples(), 480);
    }

    // Each chain is announced as added and then as added by the user before the next one is
    // announced. The pairs are not grouped by kind.
    EXPECT_EQ (rig.listener.calls, juce::StringArray ({ "added Vox 1", "user Vox 1", "added Vox 2", "user Vox 2" }));
    // At least one, not an exact number, because JUCE merges change messages that are sent before
    // the loop has delivered the first.
    EXPECT_GE (rig.listener.changeMessages, 1);

    const auto lines = log.lines();
    // Presence is checked separately because indexOf gives -1 for a missing line, and -1 would
    // pass the order comparison below.
    EXPECT_TRUE (lines.contains ("userAddNewChain"));
    EXPECT_TRUE (lines.contains ("Chain add done"));
    EXPECT_LT (lines.indexOf ("userAddNewChain"), lines.indexOf ("Chain add done"));
}

TEST (ChainManager, CancellingTheAddDialogAddsNothing)
{
    Rig rig;
    CapturedLog log;
    // The values are edited even though the result is Cancel, so the test also shows that a
    // cancelled edit does not leak into the manager.
    rig.answerDialog ([] (ChainSettingsValues& v) { v.numberOfChains = 4; }, 0);

    rig.chains().addNewChain();
    drainMessages();

    EXPECT_EQ (rig.chains().getNumChains(), 0);
    EXPECT_TRUE (rig.listener.calls.isEmpty());
    EXPECT_EQ (rig.listener.changeMessages, 0);
    EXPECT_FALSE (log.lines().contains ("Chain add done"));
}

//==============================================================================
TEST (ChainManager, RemovingAChainAsksThenClosesUpTheDisplayOrder)
{
    Rig rig;
    CapturedLog log;
    auto& chains = rig.chains();

    for (auto* name : { "A", "B", "C", "D" })
        chains.createChain (name);

    // A shared pointer, so the chain object outlives its removal and its plug-ins and selection
    // state can be examined afterwards.
    auto b = chains.getChainPointer (1);
    // Gives the chain something to clear: after the removal its plug-in count has to be 0.
    b->insertPlugin (std::make_shared<PluginContainer> (std::make_unique<TestPluginInstance>(), *rig.data), -1);
    const auto bId = (std::uint32_t) b->getProcessorId();
    rig.data->getProcessorSelection()->selectOnly (b.get());
    drainMessages();
    // The four creations and the selection have left their own records. They are dropped here so
    // that the later comparison sees the removal alone.
    rig.listener.calls.clear();
    rig.listener.changeMessages = 0;

    juce::StringArray questions;
    bool answer = false;
    // Captures by reference, so changing answer later switches the reply from no to yes without
    // installing a new callback.
    chains.askYesNo = [&] (const juce::String& title, const juce::String& message)
    {
        questions.add (title + " | " + message);
        return answer;
    };

    // With the answer no, both the chain and its router node must stay.
    chains.removeChain (b.get());
    EXPECT_EQ (chains.getNumChains(), 4);
    EXPECT_TRUE (rig.router().hasNode (bId));

    answer = true;
    chains.removeChain (b.get());
    drainMessages();

    // Two equal questions, one for the refused attempt and one for the accepted attempt.
    EXPECT_EQ (questions, juce::StringArray ({ "Remove the signal chain B? | Do you want to remove B from the project?",
                                               "Remove the signal chain B? | Do you want to remove B from the project?" }));
    ASSERT_EQ (chains.getNumChains(), 3);
    EXPECT_EQ (chains.getChainById ((int) bId), nullptr);
    EXPECT_FALSE (rig.router().hasNode (bId));
    EXPECT_EQ (b->getNumPlugins(), 0);
    EXPECT_FALSE (rig.data->getProcessorSelection()->isSelected (b.get()));
    EXPECT_FALSE (b->isSelected());

    juce::StringArray order;

    for (int i = 0; i < chains.getNumChains(); ++i)
        order.add (chains.getChain (i)->getName() + " " + juce::String (chains.getChain (i)->getViewOrder()));

    // Removing B at position 1 moves C from 2 to 1 and D from 3 to 2, while A stays at 0, so the
    // rows have no gap.
    EXPECT_EQ (order, juce::StringArray ({ "A 0", "C 1", "D 2" }));

    // The refused attempt must not have told the listeners anything, so a single entry is expected
    // for the two calls.
    EXPECT_EQ (rig.listener.calls, juce::StringArray ({ "removed B" }));
    EXPECT_GE (rig.listener.changeMessages, 1);
    EXPECT_TRUE (log.lines().contains ("Delete Chain"));

    // A chain that is not the manager's (any more) is not asked about.
    chains.removeChain (b.get());
    chains.removeChain (nullptr);
    EXPECT_EQ (questions.size(), 2);
}

// A panel that shows the selected chain must let go of it while the chain is
// still the manager's, not at some later message: by then the chain is gone.
TEST (ChainManager, RemovingASelectedChainTellsTheSelectionBeforeTheChainLeaves)
{
    Rig rig;
    auto& chains = rig.chains();
    auto chain = chains.createChain ("A");
    const auto id = chain->getProcessorId();
    auto& selection = *rig.data->getProcessorSelection();
    selection.selectOnly (chain.get());
    // Delivers the message from selecting the chain before the watcher is added. Otherwise it
    // could be heard as part of the removal.
    drainMessages();

    // Notes the state at the moment it is called: how many processors are selected, and whether
    // the manager can still find the chain. This is what shows the order of deselecting and
    // removing.
    struct Watch : juce::ChangeListener
    {
        void changeListenerCallback (juce::ChangeBroadcaster*) override
        {
            heard.add (juce::String (selection->getNumSelected()) + " selected, chain "
                       + (manager->getChainById (chainId) != nullptr ? "listed" : "gone"));
        }

        pluginSelection* selection;
        ChainManager* manager;
        int chainId;
        juce::StringArray heard;
    } watch;

    watch.selection = &selection;
    watch.manager = &chains;
    watch.chainId = id;
    selection.addChangeListener (&watch);
    chains.askYesNo = [] (const juce::String&, const juce::String&) { return true; };

    chains.removeChain (chain.get());
    // Checked before the message loop runs again, so the notice must have been delivered directly
    // inside removeChain.
    EXPECT_EQ (watch.heard, juce::StringArray ({ "0 selected, chain listed" })) << "heard before removeChain returned";

    drainMessages();
    // After draining, the count must still be 1: no second, delayed message may follow the direct
    // one.
    EXPECT_EQ (watch.heard.size(), 1);
    // The watcher is a local that is destroyed before the module, so it has to be taken off the
    // selection first.
    selection.removeChangeListener (&watch);
}

TEST (ChainManager, RemoveAllChainsEmptiesTheRouterWithoutAsking)
{
    Rig rig;
    auto& chains = rig.chains();
    std::vector<std::uint32_t> ids;

    for (auto* name : { "A", "B", "C" })
        ids.push_back ((std::uint32_t) chains.createChain (name)->getProcessorId());

    chains.getChain (2)->insertPlugin (std::make_shared<PluginContainer> (std::make_unique<TestPluginInstance>(), *rig.data), -1);
    drainMessages();
    rig.listener.calls.clear();
    rig.listener.changeMessages = 0;
    int questions = 0;
    // Counts the question and answers yes. If the manager did ask, the removal would still go on
    // and the count at the end would show it.
    chains.askYesNo = [&] (const juce::String&, const juce::String&) { return ++questions > 0; };

    chains.removeAllChains();
    drainMessages();

    EXPECT_EQ (chains.getNumChains(), 0);

    for (auto id : ids)
        EXPECT_FALSE (rig.router().hasNode (id));

    // The chains are reported one by one in list order, even though they are removed together.
    EXPECT_EQ (rig.listener.calls, juce::StringArray ({ "removed A", "removed B", "removed C" }));
    // Exactly one message for three removed chains, so a listener refreshes once and not once per
    // chain.
    EXPECT_EQ (rig.listener.changeMessages, 1);
    EXPECT_EQ (questions, 0);
}

//==============================================================================
TEST (ChainManager, NextAndPreviousFollowTheDisplayOrderAndWrapToTheListEnds)
{
    Rig rig;
    auto& chains = rig.chains();

    // With no chains there is nothing to step to, so both directions give null, and a null
    // starting chain is accepted.
    EXPECT_EQ (chains.getNextChain (nullptr), nullptr);
    EXPECT_EQ (chains.getPreviousChain (nullptr), nullptr);

    auto* a = chains.createChain ("A").get();
    // A chain on its own is its own neighbour in both directions.
    EXPECT_EQ (chains.getNextChain (a), a);
    EXPECT_EQ (chains.getPreviousChain (a), a);

    auto* b = chains.createChain ("B").get();
    auto* c = chains.createChain ("C").get();

    // The user put C first: C, A, B.
    c->setViewOrder (0);
    a->setViewOrder (1);
    b->setViewOrder (2);

    // The list order is still A, B, C while the display order is C, A, B. Stepping looks for the
    // neighbouring view order: from C at 0 to A at 1, then to B at 2. The wrap at either end uses
    // the list, which is why the two orders are made to differ here.
    EXPECT_EQ (chains.getNextChain (c), a);
    EXPECT_EQ (chains.getNextChain (a), b);
    EXPECT_EQ (chains.getNextChain (b), a); // past the end: the first of the list, not C
    EXPECT_EQ (chains.getPreviousChain (b), a);
    EXPECT_EQ (chains.getPreviousChain (a), c);
    EXPECT_EQ (chains.getPreviousChain (c), c); // before the start: the last of the list
}

//==============================================================================
TEST (ChainManager, ChainMenuOffersItsCommandsInOrder)
{
    Rig rig;

    // Joins each item's id and text, so the comparison covers both as well as their order. The ids
    // matter because handleChainMenuResult is given such a number.
    auto itemsOf = [] (const juce::PopupMenu& menu)
    {
        juce::StringArray items;

        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
            items.add (juce::String (it.getItem().itemID) + " " + it.getItem().text);

        return items;
    };

    // Passing true puts the add plug-in entry between duplicating and saving. The other entries
    // keep their ids and order in both forms.
    EXPECT_EQ (itemsOf (rig.chains().createChainMenu (true)),
               juce::StringArray ({ "1 Settings", "6 Rename Chain", "2 Remove Chain", "3 Duplicate Chain",
                                    "100 Add new plugin to chain", "4 Save Chain To File", "5 Load From File" }));
    EXPECT_EQ (itemsOf (rig.chains().createChainMenu (false)),
               juce::StringArray ({ "1 Settings", "6 Rename Chain", "2 Remove Chain", "3 Duplicate Chain",
                                    "4 Save Chain To File", "5 Load From File" }));
}

TEST (ChainManager, ChainMenuChoicesReachTheirCommands)
{
    Rig rig;
    auto& chains = rig.chains();
    auto chain = chains.createChain ("A");
    int questions = 0;
    // Answers no, so the remove command can be seen to reach its question while the chain stays
    // for the steps that follow.
    chains.askYesNo = [&] (const juce::String&, const juce::String&) { ++questions; return false; };
    rig.answerDialog ([] (ChainSettingsValues&) {}, 0);

    chains.handleChainMenuResult (chain.get(), ChainManager::settingsItem, nullptr);
    EXPECT_EQ (rig.dialogs, 1);
    // The settings entry opens the dialog to edit an existing chain, so add mode must be off.
    EXPECT_FALSE (rig.offeredAddMode);

    chains.handleChainMenuResult (chain.get(), ChainManager::removeItem, nullptr);
    EXPECT_EQ (questions, 1);

    // Dismissing the menu, an unknown id and adding a plug-in without a
    // component do nothing.
    for (int result : { 0, 99, (int) ChainManager::addPluginItem })
        chains.handleChainMenuResult (chain.get(), result, nullptr);

    EXPECT_EQ (chains.getNumChains(), 1);
    EXPECT_EQ (chain->getNumPlugins(), 0);
}

TEST (ChainManager, ChainSettingsApplyOnlyOnOk)
{
    Rig rig;
    auto& chains = rig.chains();
    auto chain = chains.createChain ("A");
    // Starts from mono on both sides, so the change to stereo on OK is visible.
    chain->changeBusesLayout ({ buses (1), buses (1) });

    // Used for both runs, so the dialog's result is the one thing that differs between them.
    auto edit = [] (ChainSettingsValues& v)
    {
        v.name = "Lead";
        v.inputBuses = buses (2);
        v.outputBuses = buses (2);
        v.delayMode = ProcessorChain::delayManual;
        v.manualDelayMs = 1.0f;
        v.muteAffectsInput = true;
    };

    rig.answerDialog (edit, 0);
    chains.showChainSettings (chain.get());
    EXPECT_EQ (chain->getName(), "A");
    EXPECT_EQ (chain->getTotalNumInputChannels(), 1);

    rig.answerDialog (edit, 1);
    chains.showChainSettings (chain.get());
    EXPECT_EQ (rig.offeredModule, nullptr);
    // The offered values are read from the chain each time. The name is still A here because the
    // cancelled edit was dropped.
    EXPECT_EQ (rig.offered.name, "A");
    EXPECT_EQ (chain->getName(), "Lead");
    EXPECT_EQ (chain->getTotalNumInputChannels(), 2);
    EXPECT_EQ (chain->getTotalNumOutputChannels(), 2);
    EXPECT_EQ (chain->getDelayMode(), ProcessorChain::delayManual);
    // 1 ms at the same 48 samples per millisecond as in the add test.
    EXPECT_EQ (chain->getLatencySamples(), 48);
    EXPECT_TRUE (chain->getMuteAffectsInput());
}

// "Next" in the rename dialog walks the chains as the user sees them and the
// plug-ins in the plug-in list.
TEST (ChainManager, RenameNextFollowsTheDisplayOrderAndThePluginList)
{
    Rig rig;
    auto* a = rig.chains().createChain ("A").get();
    // Unlike getNextChain, which returns a lone chain itself, renaming gets null and so has
    // nowhere further to go.
    EXPECT_EQ (a->getNextToRename(), nullptr); // the only chain

    auto* b = rig.chains().createChain ("B").get();
    auto* c = rig.chains().createChain ("C").get();
    c->setViewOrder (0);
    a->setViewOrder (1);
    b->setViewOrder (2);

    EXPECT_EQ (c->getNextToRename(), a);
    EXPECT_EQ (a->getNextToRename(), b);
    // B is last on display, and the step wraps to the first chain of the list, A, not to C, which
    // is shown first. This matches getNextChain.
    EXPECT_EQ (b->getNextToRename(), a);

    auto chain = makeChainWithPlugins (rig, "P");
    ASSERT_NE (chain, nullptr);
    auto& plugins = *rig.data->getPluginManager();
    const auto first = plugins.indexOfPlugin (chain->getPlugin (0));
    // Makes sure the two plug-ins are neighbours in the plug-in manager's list, since the next
    // check depends on that order.
    ASSERT_EQ (plugins.getPlugin (first + 1), chain->getPlugin (1));

    EXPECT_EQ (chain->getPlugin (0)->getNextToRename(), chain->getPlugin (1));
    // The last plug-in has no successor. The plug-in walk stops there, while the chain walk wraps
    // round.
    EXPECT_EQ (plugins.getPlugin (plugins.getNumPlugins() - 1)->getNextToRename(), nullptr);
}

//==============================================================================
TEST (ChainManager, NewIdsAvoidPluginsInsideChains)
{
    Rig rig;
    auto chain = rig.chains().createChain ("A");
    auto plugin = std::make_shared<PluginContainer> (std::make_unique<TestPluginInstance>(), *rig.data);
    // Ten above the chain's own id, so the id is taken by this plug-in and not by the chain.
    plugin->setProcessorId (chain->getProcessorId() + 10);
    chain->insertPlugin (plugin, -1);

    // Inside a chain the plug-in is no graph node, yet its id is taken.
    ASSERT_FALSE (rig.router().hasNode ((std::uint32_t) plugin->getProcessorId()));
    EXPECT_TRUE (rig.data->isProcessorIdInUse (plugin->getProcessorId()));
    // Asking for a taken id gives the next free one, here one higher. If ids held inside chains
    // were overlooked, the same number would come back.
    EXPECT_EQ (rig.data->createUniqueProcessorId (plugin->getProcessorId()), plugin->getProcessorId() + 1);
}

//==============================================================================
// The model has no dialog of its own: until a user interface answers, the
// settings questions come back as Cancel.
TEST (ChainManager, WithoutADialogTheSettingsQuestionsAnswerCancel)
{
    Rig rig;
    // A fatal check: with a dialog installed, the calls below would no longer show the default
    // answer.
    ASSERT_FALSE (rig.chains().runChainSettingsDialog) << "the model must not open a window itself";

    rig.chains().addNewChain();
    drainMessages();
    EXPECT_EQ (rig.chains().getNumChains(), 0);
    EXPECT_EQ (rig.listener.changeMessages, 0);

    auto chain = rig.chains().createChain ("A");
    rig.chains().showChainSettings (chain.get());
    // The menu entry and the direct call both lead to the settings question, and both must leave
    // the chain unchanged.
    rig.chains().handleChainMenuResult (chain.get(), ChainManager::settingsItem, nullptr);
    EXPECT_EQ (chain->getName(), "A");
}

// A side without a node is no patch: it neither connects nor takes away what
// the chain is already patched from.
TEST (ChainManager, ConnectingToNoNodeLeavesTheChainsPatchAlone)
{
    Rig rig;
    auto chain = rig.chains().createChain ("A");
    // Two channels per side, so a complete patch is two connections in and two out, which is the
    // count compared before and after.
    chain->changeBusesLayout ({ buses (2), buses (2) });
    rig.chains().connectChainToNodes (chain.get(), (int) hardwareInputNodeId, (int) hardwareOutputNodeId, 4, 6);
    ASSERT_EQ (rig.connectionsOf (*chain, true).size(), 2);
    ASSERT_EQ (rig.connectionsOf (*chain, false).size(), 2);

    // Node id 0 on both sides stands for no node. If it were treated as a new patch, the existing
    // connections would be replaced and the counts below would drop.
    rig.chains().connectChainToNodes (chain.get(), 0, 0, 0, 0);

    EXPECT_EQ (rig.connectionsOf (*chain, true).size(), 2);
    EXPECT_EQ (rig.connectionsOf (*chain, false).size(), 2);
}

//==============================================================================
TEST (ChainManager, DuplicateCopiesPluginsAndSettingsUnderNewIds)
{
    Rig rig;
    auto source = makeChainWithPlugins (rig, "Vox");
    ASSERT_NE (source, nullptr);
    // A second chain behind the source shows where the copy goes: to the end at index 2, not right
    // after the source at index 1.
    rig.chains().createChain ("Other");
    source->setColour (0xff336699);
    source->setMuteAffectsInput (true);
    // Changed on the live plug-in, so the copy must carry over the plug-in's current state and not
    // just create the same type again.
    source->getPlugin (0)->getPluginParameters()[0]->setValueNotifyingHost (0.25f);
    drainMessages();
    rig.listener.calls.clear();
    rig.listener.changeMessages = 0;

    rig.chains().duplicateChain (source.get());
    drainMessages();

    ASSERT_EQ (rig.chains().getNumChains(), 3);
    auto& copy = *rig.chains().getChain (2);
    EXPECT_EQ (copy.getName(), "VoxCopy");
    EXPECT_EQ (copy.getViewOrder(), 2);
    EXPECT_EQ (copy.getColour(), 0xff336699u);
    EXPECT_TRUE (copy.getMuteAffectsInput());
    EXPECT_EQ (copy.getTotalNumInputChannels(), 2);
    EXPECT_TRUE (rig.router().hasNode ((std::uint32_t) copy.getProcessorId()));
    // A copy is announced as added, without the second notice that chains made through the add
    // dialog get.
    EXPECT_EQ (rig.listener.calls, juce::StringArray ({ "added VoxCopy" }));
    EXPECT_GE (rig.listener.changeMessages, 1);

    ASSERT_EQ (copy.getNumPlugins(), 2);
    EXPECT_FLOAT_EQ (gainOf (*copy.getPlugin (0)), 0.25f);
    EXPECT_EQ (copy.getPluginLatency(), source->getPluginLatency());

    // A set drops repeats: two chains and two plug-ins in each make six ids, so a smaller size
    // means that one was used twice.
    std::set<int> ids { source->getProcessorId(), copy.getProcessorId() };

    for (auto* chain : { source.get(), &copy })
        for (int i = 0; i < 2; ++i)
            ids.insert (chain->getPlugin (i)->getProcessorId());

    EXPECT_EQ (ids.size(), 6u); // no id twice
    // The copied plug-in has to point at its new chain, not at the one it was copied from.
    EXPECT_EQ (copy.getPlugin (0)->getOwnerChain(), &copy);

    // A chain the manager does not hold is not copied.
    rig.chains().duplicateChain (nullptr);
    EXPECT_EQ (rig.chains().getNumChains(), 3);
}

TEST (ChainManager, ProjectChainsComeBackWithTheirIdsOrderAndPlugins)
{
    Rig rig;
    auto& chains = rig.chains();
    auto drums = chains.createChain ("Drums");
    auto vox = makeChainWithPlugins (rig, "Vox");
    ASSERT_NE (vox, nullptr);

    // The user moved Vox in front.
    vox->setViewOrder (0);
    drums->setViewOrder (1);
    drums->setColour (0xff00ff00);

    // Filled by saveChains with one child per chain. The same tree is then loaded back and later
    // compared with a second save.
    juce::ValueTree saved ("Chains");
    chains.saveChains (saved);

    ASSERT_EQ (saved.getNumChildren(), 2);

    for (const auto& child : saved)
    {
        EXPECT_TRUE (child.hasType ("Chain"));
        // Fixes the layout of a saved chain: settings, plug-ins and snapshot list in this order,
        // with the view order as a property of the chain itself.
        ASSERT_EQ (child.getNumChildren(), 3);
        EXPECT_TRUE (child.getChild (0).hasType ("ChainSettings"));
        EXPECT_TRUE (child.getChild (1).hasType ("ChainPlugins"));
        EXPECT_TRUE (child.getChild (2).hasType ("ChainSnapshotList"));
        EXPECT_TRUE (child.hasProperty ("ChainViewOrder"));
    }

    // The ids are copied out because the chains are let go before the loaded ones are compared
    // with them.
    const auto drumsId = drums->getProcessorId();
    const auto voxId = vox->getProcessorId();
    const std::vector<int> pluginIds { vox->getPlugin (0)->getProcessorId(), vox->getPlugin (1)->getProcessorId() };

    chains.removeAllChains();
    // The test's own references would keep the old chains alive after the manager has dropped
    // them, so they are released before loading.
    drums.reset();
    vox.reset();
    drainMessages();
    rig.listener.changeMessages = 0;

    chains.loadChains (saved, nullptr);
    drainMessages();

    ASSERT_EQ (chains.getNumChains(), 2);
    EXPECT_GE (rig.listener.changeMessages, 1);

    // Looked up by id and not by index, so finding the chain already proves that its id was
    // restored.
    auto* loadedDrums = chains.getChainById (drumsId);
    auto* loadedVox = chains.getChainById (voxId);
    ASSERT_NE (loadedDrums, nullptr);
    ASSERT_NE (loadedVox, nullptr);
    EXPECT_EQ (loadedDrums->getName(), "Drums");
    EXPECT_EQ (loadedDrums->getViewOrder(), 1);
    EXPECT_EQ (loadedDrums->getColour(), 0xff00ff00u);
    EXPECT_EQ (loadedVox->getName(), "Vox");
    EXPECT_EQ (loadedVox->getViewOrder(), 0);
    EXPECT_TRUE (rig.router().hasNode ((std::uint32_t) drumsId));
    EXPECT_TRUE (rig.router().hasNode ((std::uint32_t) voxId));

    ASSERT_EQ (loadedVox->getNumPlugins(), 2);
    // Loading a project keeps the plug-in ids as well, whereas duplicating a chain or loading one
    // from a file gives new ones.
    EXPECT_EQ (loadedVox->getPlugin (0)->getProcessorId(), pluginIds[0]);
    EXPECT_EQ (loadedVox->getPlugin (1)->getProcessorId(), pluginIds[1]);

    // Saved again, the project's chains read the same.
    juce::ValueTree again ("Chains");
    chains.saveChains (again);
    ASSERT_EQ (again.getNumChildren(), 2);

    for (int i = 0; i < 2; ++i)
        EXPECT_EQ ((int) again.getChild (i).getProperty ("ChainViewOrder"), (int) saved.getChild (i).getProperty ("ChainViewOrder"));
}

TEST (ChainManager, DamagedProjectChainsLoadWithoutClashes)
{
    Rig rig;
    auto& chains = rig.chains();

    // No tree: nothing, not even a change message.
    chains.loadChains ({}, nullptr);
    drainMessages();
    EXPECT_EQ (chains.getNumChains(), 0);
    EXPECT_EQ (rig.listener.changeMessages, 0);

    auto existing = chains.createChain ("Existing");
    juce::ValueTree saved ("Chains");
    // Saved while the chain is still in the project, so loading the tree meets an id that is
    // already in use.
    chains.saveChains (saved);

    // The same chain once more (its id is taken) and a chain without settings.
    saved.appendChild (juce::ValueTree ("Chain"), nullptr);
    chains.loadChains (saved, nullptr);
    drainMessages();

    // Loading adds to what is there: the existing chain, its second copy and the chain without
    // settings make three.
    ASSERT_EQ (chains.getNumChains(), 3);
    std::set<int> ids;

    for (int i = 0; i < chains.getNumChains(); ++i)
    {
        auto* chain = chains.getChain (i);
        ids.insert (chain->getProcessorId());
        // The chain without settings brings no id to keep, yet it too must end up with one from
        // the range for ordinary processors.
        EXPECT_GE (chain->getProcessorId(), DataModule::firstFreeProcessorId);
        EXPECT_TRUE (rig.router().hasNode ((std::uint32_t) chain->getProcessorId())) << chain->getName();
    }

    EXPECT_EQ (ids.size(), 3u);
    // The chain that was there first keeps its place. The loaded copy with the clashing id follows
    // it under a new id but with the same name.
    EXPECT_EQ (chains.getChain (0), existing.get());
    EXPECT_EQ (chains.getChain (1)->getName(), "Existing");
}

// Stored view orders with gaps or repeats come back as 0 to n - 1, by stored
// order and then by list order, so that every chain has its own row.
TEST (ChainManager, LoadedViewOrdersWithGapsOrRepeatsAreRenumbered)
{
    // Both vectors are indexed by list position. For stored 1, 1, 0 the third chain is lowest and
    // gets 0, and the two equal ones follow in list order as 1 and 2. For -4, 7, 2 the negative
    // value simply sorts first, giving 0, 2, 1.
    const struct
    {
        std::vector<int> stored, expected;
    } cases[] = {
        { { 0, 1, 2 }, { 0, 1, 2 } },
        { { 2, 0, 1 }, { 2, 0, 1 } },
        { { 0, 5, 9 }, { 0, 1, 2 } },
        { { 1, 1, 0 }, { 1, 2, 0 } },
        { { 3, 3, 3 }, { 0, 1, 2 } },
        { { -4, 7, 2 }, { 0, 2, 1 } },
    };

    for (const auto& c : cases)
    {
        Rig rig;
        auto& chains = rig.chains();

        for (int i = 0; i < 3; ++i)
            chains.createChain ("Chain " + juce::String (i));

        juce::ValueTree saved ("Chains");
        chains.saveChains (saved);
        chains.removeAllChains();
        drainMessages();

        // Overwrites the saved order directly, since chains made the normal way would be saved
        // with a dense one. Child i belongs to chain i of the list.
        for (int i = 0; i < 3; ++i)
            saved.getChild (i).setProperty ("ChainViewOrder", c.stored[(size_t) i], nullptr);

        chains.loadChains (saved, nullptr);
        ASSERT_EQ (chains.getNumChains(), 3);

        for (int i = 0; i < 3; ++i)
            EXPECT_EQ (chains.getChain (i)->getViewOrder(), c.expected[(size_t) i])
                << "stored " << c.stored[0] << " " << c.stored[1] << " " << c.stored[2] << ", chain " << i;

        // Returns false when there is nothing to change, so loading must already have done the
        // renumbering.
        EXPECT_FALSE (chains.renumberViewOrders()) << "already dense";
    }
}

TEST (ChainManager, ChainMenuSavesAChainToAFileAndLoadsItIntoAnother)
{
    Rig rig;
    auto source = makeChainWithPlugins (rig, "Vox");
    ASSERT_NE (source, nullptr);
    auto target = rig.chains().createChain ("Target");

    // JUCE returns a path that does not exist yet, so finding the file after the save command
    // shows that the command wrote it.
    const auto file = juce::File::createTempFile (".chain");
    // The choosers are shared by the whole program, so the current ones are kept and put back at
    // the end for other tests.
    const auto previousSave = SnapshotDialogs::chooseFileToSave;
    const auto previousOpen = SnapshotDialogs::chooseFileToOpen;
    SnapshotDialogs::chooseFileToSave = [&] (const juce::String&, const juce::String&) { return file; };
    SnapshotDialogs::chooseFileToOpen = [&] (const juce::String&, const juce::String&) { return file; };

    rig.chains().handleChainMenuResult (source.get(), ChainManager::saveToFileItem, nullptr);
    EXPECT_TRUE (file.existsAsFile());

    rig.chains().handleChainMenuResult (target.get(), ChainManager::loadFromFileItem, nullptr);
    // Loading from a file brings in the plug-ins but leaves the target's own name.
    EXPECT_EQ (target->getName(), "Target");
    ASSERT_EQ (target->getNumPlugins(), 2);
    // The source is still in the project and holds the saved ids, so the loaded plug-ins must get
    // others.
    EXPECT_NE (target->getPlugin (0)->getProcessorId(), source->getPlugin (0)->getProcessorId());

    SnapshotDialogs::chooseFileToSave = previousSave;
    SnapshotDialogs::chooseFileToOpen = previousOpen;
    file.deleteFile();
}
