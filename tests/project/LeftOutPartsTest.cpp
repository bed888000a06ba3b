#include "ProjectRig.h"
#include "cues/TempoChangeCue.h"
#include "cues/lists/CueList.h"
#include "cues/lists/CueListManager.h"
#include "engine/AudioCore.h"
#include "engine/graph/GraphProcessor.h"
#include "engine/graph/Router.h"
#include "processors/snapshots/GlobalSnapshot.h"
#include "processors/snapshots/GlobalSnapshotList.h"
#include "project/files/ProjectStream.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

using namespace projecttest;

namespace
{
void writeProject (const juce::ValueTree& root, const juce::File& file)
{
    juce::String error;
    EXPECT_TRUE (SafeValueTreeFile::write (root, file, error, ProjectStream::limits())) << error;
}

// The first tree below (or at) the given one that has the property.
juce::ValueTree findWith (const juce::ValueTree& tree, const juce::Identifier& property)
{
    if (tree.hasProperty (property))
        return tree;

    for (const auto& child : tree)
        if (auto found = findWith (child, property); found.isValid())
            return found;

    return {};
}

// Stored exactly as it was: byte for byte, as a NaN or an infinity never
// compares equal as a value.
bool storedAlike (const juce::ValueTree& a, const juce::ValueTree& b)
{
    juce::MemoryOutputStream first, second;
    a.writeToStream (first);
    b.writeToStream (second);
    return first.getMemoryBlock() == second.getMemoryBlock();
}

juce::ValueTree pluginEntryWithId (const juce::ValueTree& list, int id)
{
    for (const auto& entry : list)
        if ((int) (juce::uint32) (juce::int64) entry["pluginUid"] == id)
            return entry;

    return {};
}

bool patchConnects (const juce::ValueTree& patch, int from, int to)
{
    for (const auto& outputs : patch)
        for (const auto& point : outputs)
            if ((int) (juce::int64) point["outputNodeId"] == from && (int) (juce::int64) point["inputNodeId"] == to)
                return true;

    return false;
}

bool snapshotHasEntryOf (const juce::ValueTree& snapshot, int id)
{
    for (const auto& entry : snapshot.getChildWithName ("Plugins"))
        if ((int) (juce::uint32) (juce::int64) entry["PluginId"] == id)
            return true;

    return false;
}
} // namespace

// A load used to drop what it could not apply, one alert each, and the next
// save lost it for good: a free plug-in with a damaged entry or one that is
// not installed (with its global snapshot entries and its routing), a chain's
// damaged plug-in entry, chain settings out of range. Now each is kept as it
// was stored and written back at the next save, the project counts as having
// a plug-in missing, and one message lists what was left out.
TEST (LeftOutParts, WhatALoadLeavesOutIsKeptAsStoredAndSavedAgain)
{
    const struct
    {
        const char* what;
        std::function<void (juce::ValueTree&)> damage;
        juce::StringArray expectedAlerts;
        juce::StringArray expectedQuestions;
    } cases[] = {
        { "a damaged plug-in state",
          [] (juce::ValueTree& entry) { findWith (entry, "inputGain").setProperty ("inputGain", std::numeric_limits<double>::quiet_NaN(), nullptr); },
          { "Parts of the project not loaded" },
          {} },
        { "a plug-in that is not installed",
          [] (juce::ValueTree& entry)
          {
              entry.setProperty ("pluginTypeId", "VST3-Nowhere-1234abcd-5678", nullptr);
              entry.setProperty ("pluginTypeName", "Nowhere", nullptr);
          },
          { "Parts of the project not loaded" },
          { "Plugin not found", "notice: Plugin missing" } },
    };

    for (const auto& c : cases)
    {
        ProjectRig rig;
        rig.data->createGlobalSnapshotList (nullptr);
        auto* router = rig.data->getAudioCore()->getRouter();
        const auto damaged = rig.addFreeGain()->getProcessorId();
        const auto kept = rig.addFreeGain()->getProcessorId();
        ASSERT_TRUE (router->addConnection ((std::uint32_t) damaged, (std::uint32_t) kept, 0, 0, false));
        rig.addGainInChain();
        const auto damagedInChain = rig.addGainInChain()->getProcessorId();
        ASSERT_NE (rig.data->getGlobalSnapshotList()->createSnapshotWithDialog ("Verse"), nullptr);

        const auto file = rig.file ("Show.rack2");
        ASSERT_TRUE (rig.project().doSaveProject (file, true, false));

        auto stored = readProject (file);
        auto entry = pluginEntryWithId (stored.getChildWithName ("Plugins"), damaged);
        ASSERT_TRUE (entry.isValid());
        c.damage (entry);
        auto chainTree = stored.getChildWithName ("Chains").getChild (0);
        chainTree.getChildWithName ("ChainSettings").setProperty ("DelayMode", 99, nullptr);
        auto chainEntry = pluginEntryWithId (chainTree.getChildWithName ("ChainPlugins"), damagedInChain);
        findWith (chainEntry, "outputGain").setProperty ("outputGain", std::numeric_limits<double>::infinity(), nullptr);
        writeProject (stored, file);

        ASSERT_TRUE (rig.project().closeProject());
        AlertRecorder alerts;
        rig.user.asked.clear();
        ASSERT_TRUE (rig.project().closeProject (file));

        EXPECT_EQ (rig.numPlugins(), 2) << c.what;
        EXPECT_TRUE (rig.project().isPluginMissing()) << c.what;
        EXPECT_EQ (alerts.titles, c.expectedAlerts) << c.what << ": one message for everything left out";
        EXPECT_EQ (rig.user.asked, c.expectedQuestions) << c.what;

        const auto saved = rig.file ("Saved.rack2");
        ASSERT_TRUE (rig.project().doSaveProject (saved, true, false));
        const auto again = readProject (saved);

        const auto plugins = again.getChildWithName ("Plugins");
        ASSERT_EQ (plugins.getNumChildren(), 2) << c.what;
        EXPECT_TRUE (storedAlike (plugins.getChild (0), stored.getChildWithName ("Plugins").getChild (0))) << c.what;

        const auto savedChain = again.getChildWithName ("Chains").getChild (0);
        EXPECT_EQ ((int) savedChain.getChildWithName ("ChainSettings")["DelayMode"], 99) << c.what;
        const auto chainPlugins = savedChain.getChildWithName ("ChainPlugins");
        ASSERT_EQ (chainPlugins.getNumChildren(), 2) << c.what;
        EXPECT_TRUE (storedAlike (chainPlugins.getChild (1), chainEntry)) << c.what;

        EXPECT_TRUE (snapshotHasEntryOf (again.getChildWithName ("GlobalSnapshots").getChild (0), damaged)) << c.what;
        const auto lastState = again.getChildWithName ("GlobalSnapshot");
        EXPECT_TRUE (snapshotHasEntryOf (lastState, damaged)) << c.what;
        EXPECT_TRUE (patchConnects (lastState.getChildWithName ("AudioPatch"), damaged, kept)) << c.what;
    }
}

// A tempo of 1e9 BPM read from a damaged project (its transport settings, its
// last state, a tempo cue) reached every plug-in through the play head. It is
// refused, the tempo in use stays, and the load's one message says so.
TEST (LeftOutParts, StoredTemposOutsideTheTransportsRangeAreRefusedAndReported)
{
    ProjectRig rig;
    auto& transport = *rig.data->getAudioCore()->getGraphProcessor();
    transport.setTempo (97.0);
    auto* list = rig.data->getCueListManager()->addCueList();
    auto* cue = new TempoChangeCue();
    cue->setName ("Ballad");
    cue->setTempo (66.0f);
    list->insertCue (cue, 0, true);

    const auto file = rig.file ("Show.rack2");
    ASSERT_TRUE (rig.project().doSaveProject (file, true, false));

    auto stored = readProject (file);

    for (const auto* section : { "TempoAndSync", "GlobalSnapshot", "CueLists" })
    {
        auto tree = findWith (stored.getChildWithName (section), "Tempo");
        ASSERT_TRUE (tree.isValid()) << section;
        tree.setProperty ("Tempo", 1.0e9, nullptr);
    }

    writeProject (stored, file);

    ASSERT_TRUE (rig.project().closeProject());
    ASSERT_EQ (transport.getTempo(), 120.0);
    AlertRecorder alerts;
    ASSERT_TRUE (rig.project().closeProject (file));

    EXPECT_EQ (transport.getTempo(), 120.0);
    EXPECT_EQ (*transport.getPosition()->getBpm(), 120.0);

    auto* loadedList = rig.data->getCueListManager()->getCueList (0);
    ASSERT_NE (loadedList, nullptr);
    auto* loadedCue = dynamic_cast<TempoChangeCue*> (loadedList->getChild (0));
    ASSERT_NE (loadedCue, nullptr);
    EXPECT_EQ (loadedCue->getTempo(), 120.0f);

    ASSERT_EQ (alerts.titles, juce::StringArray ({ "Parts of the project not loaded" }));
    const auto& message = alerts.messages[0];
    EXPECT_TRUE (message.contains ("The project's tempo of 1e+09 BPM is outside 1 to 999 BPM")) << message;
    EXPECT_TRUE (message.contains ("The tempo of the cue \"Ballad\" of 1e+09 BPM")) << message;
}
