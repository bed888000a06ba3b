#include "project/ProjectRig.h"
#include "project/WorkspaceManager.h"
#include "control/ControllerManager.h"
#include "control/osc/OSCcontroller.h"
#include "cues/CommentCue.h"
#include "cues/processors/ProcessorStateCues.h"
#include "cues/processors/SnapshotCues.h"
#include "engine/graph/Router.h"
#include "processors/snapshots/GlobalSnapshot.h"
#include "processors/snapshots/GlobalSnapshotList.h"
#include "processors/snapshots/SnapshotDialogs.h"
#include "processors/snapshots/SnapshotListBase.h"

#include <gtest/gtest.h>

// What the save question knows of a show: every edit of what a save keeps,
// made as the user makes it, marks the project changed, so that a close asks;
// playing the show (cues fired, snapshots recalled by a cue, by OSC or by
// their buttons) marks nothing, so that a quit after a performance asks
// nothing.
namespace showchanges
{
using projecttest::Answer;
using projecttest::ProjectRig;

bool waitUntil (const std::function<bool()>& condition, int limitMs = 5000)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) limitMs;

    while (! condition())
    {
        if (juce::Time::getMillisecondCounter() > end)
            return false;

        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
    }

    return true;
}

// A saved show, opened again as the user opens it: a chain "Band" holding a
// gain plug-in, a free gain plug-in, two global snapshots ("Scene A": the
// chain muted and its plug-in bypassed; "Scene B": both as they are now),
// two snapshots of the chain's plug-in ("Loud", "Quiet") and an armed list
// of four cues: the free plug-in bypassed, a comment, "Loud" recalled,
// "Scene A" recalled.
struct SavedShow
{
    SavedShow()
    {
        SnapshotDialogs::askName = [] (const juce::String&, const juce::String&, juce::String& name)
        {
            name = "Typed";
            return true;
        };
        SnapshotDialogs::confirm = [] (const juce::String&, const juce::String&) { return true; };

        rig.data->createGlobalSnapshotList (nullptr);
        list().askForName = [] (const juce::String&, const juce::String&, juce::String& name)
        {
            name = "Scene Z";
            return true;
        };

        auto* inChain = rig.addGainInChain().get();
        rig.chain->setName ("Band", false);
        auto* free = rig.addFreeGain().get();

        setGain (*inChain, 1.0f);
        inChain->getSnapshotList().createSnapshot ("Loud");
        setGain (*inChain, 0.0f);
        inChain->getSnapshotList().createSnapshot ("Quiet");

        rig.chain->setAudioMute (true);
        inChain->setBypassed (true);
        list().createSnapshotWithDialog ("Scene A");
        rig.chain->setAudioMute (false);
        inChain->setBypassed (false);
        list().createSnapshotWithDialog ("Scene B");

        auto* cues = rig.data->getCueListManager()->addCueList();
        auto* bypassFree = new PluginStateCue();
        bypassFree->setTargetProcessor (free);
        bypassFree->setBypass (true, false);
        auto* loud = new PluginSnapshotCue();
        loud->setTargetProcessor (inChain);
        loud->setSnapshot (inChain->getSnapshotList().getSnapshot (0));
        auto* sceneA = new GlobalSnapshotCue();
        sceneA->setGlobalSnapshot (list().getSnapshot (0));

        for (auto* cue : std::initializer_list<Cue*> { bypassFree, new CommentCue(), loud, sceneA })
            cues->insertCue (cue, cues->getNumChildren(), true);

        cues->setNextCue (cues->getChild (0));

        EXPECT_TRUE (rig.project().doSaveProject (file, true, false));
        rig.user.closeAnswer = Answer::no;
        reopen();
    }

    ~SavedShow()
    {
        rig.data->getCueListManager()->stopAllCues();
        SnapshotDialogs::askName = previousAskName;
        SnapshotDialogs::confirm = previousConfirm;
    }

    // Opened from its file, and left to settle: the open is no edit.
    void reopen()
    {
        ASSERT_TRUE (rig.project().closeProject (file));
        juce::MessageManager::getInstance()->runDispatchLoopUntil (300);
        ASSERT_FALSE (rig.project().hasUnsavedChanges()) << "opening is no change";

        auto* plugins = rig.data->getPluginManager();

        for (int i = 0; i < plugins->getNumPlugins(); ++i)
            (plugins->getPlugin (i)->isInsideChain() ? inChain : free) = plugins->getPlugin (i);

        chain = rig.data->getAudioCore()->getChainManager()->getChain (0);
        ASSERT_TRUE (inChain != nullptr && free != nullptr && chain != nullptr);
    }

    // Saved as it stands, with nothing of it left to arrive.
    void save()
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
        ASSERT_TRUE (rig.project().doSaveProject (file, true, false));
        juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
        ASSERT_FALSE (rig.project().hasUnsavedChanges());
    }

    GlobalSnapshotList& list() { return *rig.data->getGlobalSnapshotList(); }
    CueList& cues() { return *rig.data->getCueListManager()->getCueList (0); }
    static juce::AudioProcessorParameter& gain (PluginContainer& plugin) { return *plugin.getPluginParameters()[0]; }
    static void setGain (PluginContainer& plugin, float value) { gain (plugin).setValueNotifyingHost (value); }

    decltype (SnapshotDialogs::askName) previousAskName = SnapshotDialogs::askName;
    decltype (SnapshotDialogs::confirm) previousConfirm = SnapshotDialogs::confirm;
    ProjectRig rig;
    juce::File file = rig.file ("Show.rack2");
    PluginContainer* inChain = nullptr;
    PluginContainer* free = nullptr;
    ProcessorChain* chain = nullptr;
};
} // namespace showchanges

using showchanges::SavedShow;
using showchanges::waitUntil;

// Each edit is made through the call the user interface makes for it, on a
// show just saved; each must leave the project asking before it closes.
TEST (ShowChanges, EveryEditOfWhatTheSaveKeepsMarksTheShowChanged)
{
    SavedShow show;
    auto& list = show.list();
    using Keys = GlobalSnapshotFilter::Keys;

    const std::pair<const char*, std::function<void()>> edits[] = {
        // "GlobalSnapshots"
        { "global snapshot added (Ctrl+G, a name, Return)", [&] { list.createSnapshotWithDialog ({}); } },
        { "global snapshot updated", [&] { list.updateSnapshot (list.getSnapshot (1)); } },
        { "global snapshot renamed", [&] { list.showRenameDialog (list.getSnapshot (1), {}); } },
        { "global snapshot moved", [&] { list.moveSnapshot (list.getSnapshot (0), 1); } },
        { "global snapshot's filter", [&] { list.getSnapshot (0)->getFilter().setFiltered (Keys::pluginGain, true); } },
        { "global snapshot's processor filter", [&] { list.getSnapshot (0)->getFilter().setProcessorFiltered (show.free->getProcessorId(), true); } },
        { "default filter taken from a snapshot", [&] { list.setDefaultFilter (&list.getSnapshot (1)->getFilter()); } },
        { "global snapshot's MIDI trigger", [&] { list.setTrigger (juce::MidiMessage::noteOn (1, 60, 1.0f), list.getSnapshot (0)); } },
        { "global snapshot's MIDI trigger cleared", [&] { list.removeTriggersOf (list.getSnapshot (0)); } },
        { "global snapshot deleted", [&] { list.removeSnapshot (list.getSnapshot (list.getNumSnapshots() - 1)); } },
        // "Plugins" and "Chains": snapshots, states, gains, MIDI, parameters
        { "plug-in snapshot added", [&] { show.inChain->getSnapshotList().createSnapshot ({}); } },
        { "plug-in snapshot updated", [&] { SavedShow::setGain (*show.inChain, 0.7f); show.inChain->getSnapshotList().updateSnapshot (0, false); } },
        { "plug-in snapshot renamed", [&] { show.inChain->getSnapshotList().renameSnapshot (0); } },
        { "plug-in snapshot deleted", [&] { show.inChain->getSnapshotList().deleteSnapshot (0); } },
        { "chain snapshot added", [&] { show.chain->getSnapshotList().createSnapshot ({}); } },
        { "plug-in bypassed", [&] { show.free->setBypassed (true, true); } },
        { "chain switched off", [&] { show.chain->setProcessingEnabled (false, true); } },
        { "chain muted", [&] { show.chain->setAudioMute (true, true); } },
        { "plug-in MIDI muted", [&] { show.rig.data->toggleMidiMute (show.free); } },
        { "plug-in isolated", [&] { show.free->setIsolated (true, true); } },
        { "chain's gain", [&] { show.chain->setOutputGain (0.5f, true); } },
        { "plug-in's MIDI channel", [&] { show.free->selectMidiChannel (3, true); } },
        { "plug-in parameter moved in its editor", [&] {
             auto& parameter = SavedShow::gain (*show.free);
             parameter.beginChangeGesture();
             parameter.setValueNotifyingHost (0.3f);
             parameter.endChangeGesture();
         } },
        { "chain renamed", [&] { show.chain->setName ("Horns", true); } },
        // "Workspaces"
        { "workspace added", [&] { WorkspaceManager (show.rig.data.get(), nullptr).addWorkspace(); } },
        // "HardwareControllers"
        { "controller map added", [&] { show.rig.data->getControllerManager()->addNewMap(); } },
    };

    // "Cancel" leaves the show open as it was, for the next edit.
    show.rig.user.closeAnswer = Answer::cancel;

    for (const auto& [what, edit] : edits)
    {
        SCOPED_TRACE (what);
        show.save();

        edit();
        EXPECT_TRUE (waitUntil ([&] { return show.rig.project().hasUnsavedChanges(); }, 2000));

        show.rig.user.asked.clear();
        const auto closed = show.rig.project().closeProject();
        EXPECT_FALSE (closed) << "closed without a question";
        EXPECT_EQ (show.rig.user.asked, juce::StringArray ("Save Project?"));

        if (closed)
            show.reopen();
    }
}

// The show is played as on stage: four GOs (a plug-in bypassed by a state
// cue, a comment, a plug-in snapshot and "Scene A" recalled by cues), then
// "Scene B" recalled by OSC, "Scene A" by its button, a plug-in snapshot by
// its button. Nothing of it is an edit. An edit made just before a recall
// stays one.
TEST (ShowChanges, PlayingTheShowIsNoEditAndLeavesTheUsersEditsMarked)
{
    SavedShow show;
    auto& project = show.rig.project();
    auto& list = show.list();
    auto* sceneA = list.getSnapshot (0);
    auto* sceneB = list.getSnapshot (1);
    ASSERT_EQ (sceneA->getName(), "Scene A");

    const auto recalled = [&] (GlobalSnapshot* scene)
    {
        return list.getCurrentSnapshot() == scene && ! list.isRecalling();
    };

    const std::pair<const char*, std::function<bool()>> gos[] = {
        { "state cue", [&] { return show.free->isBypassed(); } },
        { "comment", [] { return true; } },
        { "plug-in snapshot cue", [&] { return SavedShow::gain (*show.inChain).getValue() > 0.99f; } },
        { "global snapshot cue", [&] { return recalled (sceneA) && show.chain->isAudioMuted() && show.inChain->isBypassed(); } },
    };

    for (const auto& [what, played] : gos)
    {
        SCOPED_TRACE (what);
        show.cues().go();
        ASSERT_TRUE (waitUntil (played));
        juce::MessageManager::getInstance()->runDispatchLoopUntil (100);
        EXPECT_FALSE (project.hasUnsavedChanges());
    }

    {
        SCOPED_TRACE ("recalled by OSC");
        OSCcontroller remote (show.rig.data.get());
        remote.handleApiMessage (juce::OSCMessage ("/GlobalSnapshots/Recall", juce::String ("Scene B")));
        ASSERT_TRUE (waitUntil ([&] { return recalled (sceneB) && ! show.chain->isAudioMuted(); }));
        juce::MessageManager::getInstance()->runDispatchLoopUntil (100);
        EXPECT_FALSE (project.hasUnsavedChanges());
    }

    {
        SCOPED_TRACE ("recalled by its button");
        list.recallSnapshot (sceneA);
        ASSERT_TRUE (waitUntil ([&] { return recalled (sceneA) && show.chain->isAudioMuted(); }));
        show.inChain->getSnapshotList().recallSnapshot (1);
        ASSERT_TRUE (waitUntil ([&] { return SavedShow::gain (*show.inChain).getValue() < 0.01f; }));
        juce::MessageManager::getInstance()->runDispatchLoopUntil (100);
        EXPECT_FALSE (project.hasUnsavedChanges());
    }

    // A connection made, whose change message is still on its way when the
    // recall comes: it is the user's, and stays so.
    auto* router = show.rig.data->getAudioCore()->getRouter();
    ASSERT_TRUE (router->addConnection (AudioEngine::audioCueEngineNodeId, (std::uint32_t) show.free->getProcessorId(), 0, 0, true));
    list.recallSnapshot (sceneB);
    ASSERT_TRUE (waitUntil ([&] { return recalled (sceneB); }));
    juce::MessageManager::getInstance()->runDispatchLoopUntil (100);
    EXPECT_TRUE (project.hasUnsavedChanges()) << "the connection was lost to the recall";

    show.rig.user.asked.clear();
    ASSERT_TRUE (project.closeProject());
    EXPECT_EQ (show.rig.user.asked, juce::StringArray ("Save Project?"));
}
