#include "PluginWindowRig.h"
#include "processors/snapshots/SnapshotDialogs.h"
#include "processors/snapshots/SnapshotListBase.h"

namespace
{
bool run (PluginWindowManager& manager, juce::CommandID id)
{
    return manager.perform (juce::ApplicationCommandTarget::InvocationInfo (id));
}

juce::String nameOf (KsProcessorBase* processor)
{
    return processor != nullptr ? processor->getName() : juce::String ("nothing");
}
} // namespace

// The selection walks real chains of the test plug-ins: chain by chain in
// their view order, plug-in by plug-in inside a chain, from a chain's last
// plug-in back to the chain and on to its first; free plug-ins in the
// project's order without wrapping.
TEST (PluginWindowCommands, MoveTheSelectionThroughChainsAndPlugins)
{
    PluginWindowRig rig;
    auto& manager = *rig.manager;

    // Nothing in the project: nothing to select.
    EXPECT_TRUE (run (manager, PluginWindowManager::selectNextPluginCommand));
    EXPECT_EQ (manager.getSelectedProcessor(), nullptr);

    auto drums = rig.makeChain ("Drums");
    auto* kick = rig.addPlugin (*drums, testplugins::Kind::gain, "Kick");
    auto* snare = rig.addPlugin (*drums, testplugins::Kind::gain, "Snare");
    auto* hat = rig.addPlugin (*drums, testplugins::Kind::latency, "Hat");
    auto vox = rig.makeChain ("Vox");
    auto bass = rig.makeChain ("Bass");

    const struct
    {
        KsProcessorBase* from;
        juce::CommandID command;
        KsProcessorBase* expected;
    } cases[] = {
        { kick, PluginWindowManager::selectNextPluginCommand, snare },
        { hat, PluginWindowManager::selectNextPluginCommand, drums.get() },
        { drums.get(), PluginWindowManager::selectNextPluginCommand, kick },
        { kick, PluginWindowManager::selectPreviousPluginCommand, hat },
        { snare, PluginWindowManager::selectPreviousPluginCommand, kick },
        { vox.get(), PluginWindowManager::selectNextPluginCommand, vox.get() }, // an empty chain
        { drums.get(), PluginWindowManager::selectPreviousPluginCommand, bass.get() },
        { drums.get(), PluginWindowManager::selectNextChainCommand, vox.get() },
        { bass.get(), PluginWindowManager::selectNextChainCommand, drums.get() },
        { drums.get(), PluginWindowManager::selectPreviousChainCommand, bass.get() },
        { snare, PluginWindowManager::selectNextChainCommand, drums.get() },
        { snare, PluginWindowManager::selectPreviousChainCommand, drums.get() },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String::toHexString (c.command) + " from " + nameOf (c.from));
        manager.setSelectedProcessor (c.from);
        EXPECT_TRUE (run (manager, c.command));
        EXPECT_EQ (manager.getSelectedProcessor(), c.expected) << nameOf (manager.getSelectedProcessor());
        EXPECT_EQ (manager.getSelection().getNumSelected(), 1);
    }

    // Repeated Next Plugin cycles through the chain and the chain itself.
    manager.setSelectedProcessor (drums.get());
    juce::StringArray walk;

    for (int i = 0; i < 5; ++i)
    {
        run (manager, PluginWindowManager::selectNextPluginCommand);
        walk.add (nameOf (manager.getSelectedProcessor()));
    }

    EXPECT_EQ (walk.joinIntoString (" "), "Kick Snare Hat Drums Kick");

    // Free plug-ins: in the project's order, no wrap at either end.
    rig.chains().removeChain (vox.get());
    rig.chains().removeChain (bass.get());
    rig.chains().removeChain (drums.get());
    auto* first = rig.addFreePlugin ("First");
    auto* second = rig.addFreePlugin ("Second");
    manager.setSelectedProcessor (nullptr);
    run (manager, PluginWindowManager::selectPreviousPluginCommand);
    EXPECT_EQ (manager.getSelectedProcessor(), first);
    run (manager, PluginWindowManager::selectNextPluginCommand);
    EXPECT_EQ (manager.getSelectedProcessor(), second);
    run (manager, PluginWindowManager::selectNextPluginCommand);
    EXPECT_EQ (manager.getSelectedProcessor(), second);
    run (manager, PluginWindowManager::selectPreviousPluginCommand);
    run (manager, PluginWindowManager::selectPreviousPluginCommand);
    EXPECT_EQ (manager.getSelectedProcessor(), first);

    // A single chain stays selected.
    auto solo = rig.makeChain ("Solo");
    manager.setSelectedProcessor (solo.get());
    run (manager, PluginWindowManager::selectNextChainCommand);
    EXPECT_EQ (manager.getSelectedProcessor(), solo.get());
}

// The state and snapshot commands act on the first selected processor; a
// chain has no plug-in snapshots, and without a current snapshot there is
// nothing to update. Recall commands name sets that must exist.
TEST (PluginWindowCommands, ActOnTheSelectionAndTheViewSetsThatExist)
{
    PluginWindowRig rig;
    auto& manager = *rig.manager;
    auto chain = rig.makeChain ("Keys");
    auto* piano = rig.addPlugin (*chain, testplugins::Kind::gain, "Piano");
    auto& snapshots = piano->getSnapshotList();
    int questions = 0;
    struct Restore
    {
        decltype (SnapshotDialogs::askName) saved = SnapshotDialogs::askName;
        ~Restore() { SnapshotDialogs::askName = saved; }
    } restore;
    SnapshotDialogs::askName = [&] (const juce::String&, const juce::String&, juce::String& name)
    {
        ++questions;
        name = "Verse";
        return true;
    };

    // Nothing selected: every command is handled and changes nothing.
    for (juce::CommandID id : { 0x100600, 0x100807, 0x100800, 0x100802, 0x100801, 0x100805 })
        EXPECT_TRUE (run (manager, id)) << std::hex << id;

    EXPECT_FALSE (run (manager, 0x123456));
    EXPECT_EQ (snapshots.getNumSnapshots(), 0);

    manager.setSelectedProcessor (chain.get());
    run (manager, PluginWindowManager::updateActiveSnapshot);
    run (manager, PluginWindowManager::createPluginSnapshot);
    EXPECT_EQ (questions, 0) << "a chain is not acted on";
    run (manager, PluginWindowManager::toggleBypassOfSelected);
    EXPECT_TRUE (chain->isBypassed()) << "the state commands take chains too";

    manager.setSelectedProcessor (piano);
    run (manager, PluginWindowManager::updateActiveSnapshot);
    EXPECT_EQ (questions, 0) << "no current snapshot: nothing to update";

    run (manager, PluginWindowManager::createPluginSnapshot);
    ASSERT_EQ (snapshots.getNumSnapshots(), 1);
    EXPECT_EQ (snapshots.getCurrentSnapshot()->getName(), "Verse");

    for (auto id : { PluginWindowManager::toggleAudioMuteOfSelected, PluginWindowManager::toggleIsolateOfSelected,
                     PluginWindowManager::toggleMidiMuteOfSelected, PluginWindowManager::toggleProcessingOfSelected })
        run (manager, id);

    EXPECT_TRUE (piano->isAudioMuted());
    EXPECT_TRUE (piano->isIsolated());
    EXPECT_TRUE (piano->isMidiMuted());
    EXPECT_FALSE (piano->isEnabled());

    // Ctrl+3's command with two sets does nothing; with three it recalls the third.
    manager.addViewSet (false);
    EXPECT_TRUE (run (manager, PluginWindowManager::recallFirstViewSet + 2));
    EXPECT_EQ (manager.getActiveViewSetIndex(), 0);
    run (manager, PluginWindowManager::addNewViewSet);
    EXPECT_EQ (manager.getNumViewSets(), 3);
    EXPECT_EQ (manager.getActiveViewSetIndex(), 2) << "a new set is recalled at once";
    run (manager, PluginWindowManager::recallFirstViewSet);
    EXPECT_EQ (manager.getActiveViewSetIndex(), 0);
    run (manager, PluginWindowManager::recallFirstViewSet + 2);
    EXPECT_EQ (manager.getActiveViewSetIndex(), 2);
}
