#pragma once

#include "cues/CueGroup.h"
#include "cues/CommentCue.h"
#include "cues/lists/CueList.h"
#include "cues/lists/CueListManager.h"
#include "engine/AudioCore.h"
#include "project/DataModule.h"
#include "project/ProjectDialogs.h"
#include "support/JackServer.h"
#include "support/TemporarySettings.h"
#include "support/UiTestHarness.h"
#include "ui/cues/CueSelectionListener.h"

#include <gtest/gtest.h>

// A data module whose engine runs on a private JACK server, with the real cue
// list manager (its 5 ms timer running) and one list to show. Questions and
// name prompts are answered from a script and recorded.
struct CueListRig
{
    CueListRig()
    {
        saved = { ProjectDialogs::askQuestion, ProjectDialogs::askName };
        ProjectDialogs::askQuestion = [this] (const juce::String& title, const juce::String& message) {
            questions.add (title + "|" + message);
            return answerYes;
        };
        ProjectDialogs::askName = [this] (const juce::String& title, const juce::String& label, juce::String& name) {
            questions.add (title + "|" + label + "|" + name);
            name = typedName;
            return true;
        };

        if (jack.isRunning())
        {
            const auto state = JackServer::makeAudioSettings();
            deviceError = data->getAudioCore()->restoreDeviceState (state.get());
        }

        manager().startProcessing();
        list = manager().addCueList();
    }

    ~CueListRig()
    {
        juce::PopupMenu::dismissAllActiveMenus();
        manager().reset();
        data->getAudioCore()->closeAudioDevice();
        ProjectDialogs::askQuestion = saved.askQuestion;
        ProjectDialogs::askName = saved.askName;
        ui::pumpMessages (20);
    }

    bool ready() const { return jack.isRunning() && deviceError.isEmpty(); }

    CueListManager& manager() const { return *data->getCueListManager(); }

    // A group (a numbered "cue" to the user) at the end of the group, with
    // the given pre-wait.
    CueGroup* addGroup (CueGroup& parent, const juce::String& name, juce::int64 preWaitMs = 0)
    {
        auto* group = new CueGroup();
        group->setName (name);
        group->setCueNumber (juce::String (parent.getNumChildren() + 1));
        group->setPreWait (preWaitMs);
        parent.insertCue (group, parent.getNumChildren(), false);
        return group;
    }

    Cue* addAction (CueGroup& parent, const juce::String& name)
    {
        auto* cue = new CommentCue();
        cue->setName (name);
        parent.insertCue (cue, parent.getNumChildren(), false);
        return cue;
    }

    JackServer jack;
    TemporarySettings settings;
    DataModule::Ptr data { new DataModule (false) };
    juce::String deviceError;
    CueList* list = nullptr;

    juce::StringArray questions;
    bool answerYes = true;
    juce::String typedName;

    struct
    {
        std::function<bool (const juce::String&, const juce::String&)> askQuestion;
        std::function<bool (const juce::String&, const juce::String&, juce::String&)> askName;
    } saved;
};

// Remembers every selection a cue tree reports.
struct SelectionRecorder : public CueSelectionListener
{
    void cueSelectionChanged (juce::Array<Cue*> cues) override { reports.add (cues); }
    juce::Array<juce::Array<Cue*>> reports;
};

#define KS_REQUIRE_CUE_RIG(rig)                                                      \
    if (! (rig).ready())                                                             \
        KS_MISSING_DEPENDENCY() << "needs the JACK server: " << (rig).jack.getProblem() << (rig).deviceError

// Where a row of a tree is on the screen: x pixels into the row, halfway down
// the row itself (the item's area takes in its open sub-items too).
inline juce::Point<int> screenPointOfRow (juce::TreeView& tree, juce::TreeViewItem& item, int x = 60)
{
    const auto area = item.getItemPosition (true);
    return tree.localPointToGlobal (juce::Point<int> (area.getX() + x, area.getY() + item.getItemHeight() / 2));
}

// The direct child of that component name, or null.
inline juce::Component* childNamed (juce::Component& parent, const juce::String& name)
{
    for (auto* c : parent.getChildren())
        if (c->getName() == name)
            return c;

    return nullptr;
}
