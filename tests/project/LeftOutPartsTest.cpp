#include "ProjectRig.h"
#include "cues/audio/AudioCue.h"
#include "cues/TempoChangeCue.h"
#include "cues/lists/CueList.h"
#include "cues/lists/CueListManager.h"
#include "engine/AudioCore.h"
#include "engine/graph/GraphProcessor.h"
#include "engine/graph/Router.h"
#include "processors/snapshots/GlobalSnapshot.h"
#include "processors/snapshots/GlobalSnapshotList.h"
#include "project/files/ProjectStream.h"
#include "support/MessageLoop.h"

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

// A show whose audio files were moved away (or copied elsewhere without
// them: the names are absolute) opened without a word, and every GO of those
// cues was silent with only the debug log saying why. The load now tells in
// the notice window how many files are not found and names the first few
// (each once, however many cues play it); a GO of such a cue tells it too,
// once for the cue, and takes it back once the file plays. A close takes the
// load's notice back.
TEST (LeftOutParts, AudioFilesNotFoundAreToldByTheLoadAndByTheGoOfTheirCues)
{
    ProjectRig rig;
    const auto media = rig.file ("media"), away = rig.file ("media_away");

    const auto writeWav = [] (const juce::File& file) {
        file.getParentDirectory().createDirectory();
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (new juce::FileOutputStream (file), 48000.0, 1, 16, {}, 0));
        ASSERT_NE (writer, nullptr);
        juce::AudioBuffer<float> samples (1, 4800);
        samples.clear();
        samples.applyGainRamp (0, 4800, 0.0f, 0.5f);
        writer->writeFromAudioSampleBuffer (samples, 0, samples.getNumSamples());
    };

    auto& lists = *rig.data->getCueListManager();
    auto* list = lists.getNumCueLists() > 0 ? lists.getCueList (0) : lists.addCueList();
    juce::StringArray paths;

    // Four files away, one of them played by two cues, and one in place.
    for (auto name : { "a", "b", "c", "d", "d", "kept/e" })
    {
        const auto file = (juce::String (name).startsWith ("kept") ? rig.file (name) : media.getChildFile (name)).withFileExtension ("wav");
        writeWav (file);
        auto* cue = new AudioCue();
        cue->setAudioFile (*rig.data, file.getFullPathName());
        list->insertCue (cue, -1, false);
        paths.add (file.getFullPathName());
    }

    const auto show = rig.file ("Show.rack2");
    ASSERT_TRUE (rig.project().doSaveProject (show, true, false));
    ASSERT_TRUE (rig.project().closeProject());
    ASSERT_TRUE (media.moveFileTo (away));

    NoticeRecorder notices;
    ASSERT_TRUE (rig.project().closeProject (show));
    const auto loadNotice = "Audio files not found: 4 audio files were not found: " + paths[0] + ", " + paths[1] + ", " + paths[2]
                            + " and 1 more. Their cues play nothing until the files are back in those places.";
    EXPECT_EQ (notices.told, juce::StringArray (loadNotice)) << notices.told.joinIntoString ("\n");

    AudioCue* first = nullptr;
    CueGroup::forEachCueIn (*lists.getCueList (0), [&] (Cue& cue) {
        if (auto* audio = dynamic_cast<AudioCue*> (&cue); audio != nullptr && first == nullptr && audio->getAudioFileName() == paths[0])
            first = audio;
    });
    ASSERT_NE (first, nullptr);

    const auto go = [&] {
        lists.getCueList (0)->fireCue (first, false);
        return runMessageLoopUntil ([&] { return first->isActionBegun() && ! first->getRunningFlag(); }, 10000);
    };

    const auto goNotice = "Audio cue not played: " + first->getDisplayName() + ": The audio file \"" + paths[0] + "\" does not exist.";

    for (auto time : { "first GO", "second GO" })
    {
        ASSERT_TRUE (go()) << time;
        EXPECT_EQ (notices.told, juce::StringArray (loadNotice, goNotice)) << time << ", once for the cue; told:\n"
                                                                           << notices.told.joinIntoString ("\n");
    }

    ASSERT_TRUE (away.moveFileTo (media));
    lists.getCueList (0)->fireCue (first, false);
    EXPECT_TRUE (runMessageLoopUntil ([&] { return notices.withdrawn.contains (goNotice); }, 10000)) << "the GO that plays takes it back";
    EXPECT_TRUE (first->getFileProblem().isEmpty()) << first->getFileProblem();
    first->stop();

    ASSERT_TRUE (rig.project().closeProject());
    EXPECT_TRUE (notices.withdrawn.contains (loadNotice));
}
