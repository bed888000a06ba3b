/*
 * Drives a running main window with pointer and keys to find out which actions make a show ask to
 * be saved. A rig writes a small show to a file; a table then pairs each edit with a test of its
 * saved value. A round reopens the file, makes the edit, reads the changed mark, closes the show
 * with Ctrl+N, then reopens the file and looks for the value. Rounds share that one file, so a
 * later edit starts from what earlier rounds saved. A second test runs the same reopen and close
 * steps around actions that must leave the mark unset.
 */
#include "AppWindowRig.h"
#include "UserScript.h"
#include "app/topbar/StatusBar.h"
#include "engine/AudioCore.h"
#include "engine/graph/GraphProcessor.h"
#include "processors/chains/ChainManager.h"
#include "processors/chains/ProcessorChain.h"
#include "processors/plugins/pluginSelection.h"
#include "processors/snapshots/GlobalSnapshot.h"
#include "processors/snapshots/GlobalSnapshotList.h"
#include "project/WorkspaceManager.h"
#include "ui/dock/DockablePanelComponent.h"
#include "ui/panels/snapshots/GlobalSnapshotTree.h"
#include "ui/panels/snapshots/GlobalSnapshotsPanel.h"
#include "ui/routing/chains/ChainInputBox.h"
#include "ui/toolkit/ColourPalettePicker.h"

#include <gtest/gtest.h>

// Edits of a saved show made through the running main window's own controls,
// one at a time: each marks the show changed, so Ctrl+N asks "Save Project?"
// and its Yes writes the edit. Looks (a click that selects a chain, a
// workspace recalled by its key) mark nothing and ask nothing. The rig's own
// check holds the mark to what a save would write before every step.
namespace
{
using Answer = projecttest::Answer;

// Owns the saved show and the steps both tests repeat. The references its accessors return belong
// to the open project, so fetch them again after a close or reopen instead of keeping them.
struct SavedShowRig : AppWindowRig
{
    SavedShowRig()
    {
        auto* chain = chains().createChain ("Vocals").get();
        // The chain is bypassed only while the snapshot is taken, so "Scene A" holds a state that
        // differs from the one the show is saved in.
        chain->setBypassed (true);
        snapshots().createSnapshotWithDialog ("Scene A");
        chain->setBypassed (false);
        // A constructor can't use gtest's ASSERT macros, as they return a value-less failure, so
        // the result is kept for the test to assert.
        saved = project().doSaveProject (file, true, false);
    }

    ChainManager& chains() { return *data().getAudioCore()->getChainManager(); }
    // Needs an open show with at least one chain; after Ctrl+N has closed the show there is no
    // chain 0 to refer to.
    ProcessorChain& chain() { return *chains().getChain (0); }
    GlobalSnapshotList& snapshots() { return *data().getGlobalSnapshotList(); }
    GraphProcessor& transport() { return *data().getAudioCore()->getGraphProcessor(); }

    // The saved show opened again, unchanged, with its chain on screen.
    ::testing::AssertionResult reopen()
    {
        project().openProject (file);

        // Both conditions count: the chain can be in the data before its header is on screen, and
        // later steps click that header.
        if (! ui::pumpUntil ([&] { return chains().getNumChains() == 1 && findChainHeader() != nullptr; }, 15000))
            return ::testing::AssertionFailure() << "the show did not open with its chain shown";

        // Gives messages still queued after the load time to run, so a mark they set is caught by
        // the check below and not blamed on the edit that follows.
        ui::pumpMessages (300);

        if (project().hasUnsavedChangesNow())
            return ::testing::AssertionFailure() << "the show opened marked changed";

        // Drops questions asked while opening, so a failure message lists only those that came
        // after it.
        user.asked.clear();
        return ::testing::AssertionSuccess();
    }

    // Ctrl+N in the main window: whether it asked "Save Project?" before the
    // show closed (answered by the scripted user).
    bool newProjectAsks()
    {
        // Without this, a question from an earlier close would still be in the list and count as
        // an answer for this one.
        user.asked.clear();
        ui::typeKeys (ui(), { "ctrl+n" });
        // No chains and the name "No Project" together tell that the close has finished; the list
        // of questions is read only after that, when a question would already have been recorded.
        EXPECT_TRUE (ui::pumpUntil ([&] { return chains().getNumChains() == 0 && project().getProjectName() == "No Project"; }, 15000))
            << "the show did not close";
        return user.asked.contains ("Save Project?");
    }

    ChainInputBox* findChainHeader() { return ui::findChild<ChainInputBox> (ui()); }

    // Gives null when the panel has no dock or the dock holds another kind of content; the first
    // test asserts it once before its edits rely on it.
    GlobalSnapshotsPanel* snapshotPanel()
    {
        auto* dock = ui().getPanelManager()->globalSnapshotsPanel;
        return dock != nullptr ? dynamic_cast<GlobalSnapshotsPanel*> (dock->getContentComponent()) : nullptr;
    }

    // The row of the first snapshot, clicked: it is selected.
    void selectSnapshotRow()
    {
        auto& tree = *snapshotPanel()->tree;
        auto* row = tree.findRow (snapshots().getSnapshot (0));
        // The row's position is relative to the tree view's top left, scrolling included, so
        // adding the tree's screen position gives screen coordinates. The click lands 40 pixels in
        // from the row's left edge, at its middle height.
        const auto area = row->getItemPosition (true);
        const auto at = tree.getScreenPosition() + juce::Point<int> (area.getX() + 40, area.getCentreY());
        ui::clickAt (at.x, at.y);
        EXPECT_TRUE (ui::pumpUntil ([&] { return tree.getSelectedSnapshot (0) == snapshots().getSnapshot (0); }));
    }

    // Initialised after the base class, which provides the folder, and before the constructor
    // body, which saves to this file.
    juce::File file = folder.getChildFile ("Edits.rack2");
    bool saved = false;
};

// Searches depth first and returns the first descendant that has both the type and the name, or
// null. The root itself is not tested, and a child that fails either test is still searched
// inside.
template <typename T>
T* descendantNamed (juce::Component& root, const juce::String& name)
{
    for (auto* c : root.getChildren())
    {
        if (auto* found = dynamic_cast<T*> (c); found != nullptr && c->getName() == name)
            return found;

        if (auto* inner = descendantNamed<T> (*c, name))
            return inner;
    }

    return nullptr;
}

// The chain menu's "Settings", then what the steps do in the window, then OK.
void editChainSettings (SavedShowRig& rig, std::vector<UserScript::Step> inWindow)
{
    juce::Component::SafePointer<ChainSettingsComp> dialog;
    std::vector<UserScript::Step> steps {
        { "the chain menu opens", [] { return ui::findMenuItem ("Settings") != nullptr; }, [] { clickMenuItem ("Settings"); } },
        { "the window opens", [&] { return (dialog = findChainSettingsWindow()) != nullptr; }, [] {} },
    };
    // The caller's steps go between the window opening and the click on OK, so they can count on
    // the window being there and must leave it open.
    steps.insert (steps.end(), inWindow.begin(), inWindow.end());
    steps.push_back ({ "OK", [] { return true; }, [&] { ui::clickCentreOf (*ui::findButton (*findChainSettingsWindow(), "OK")); } });

    // The script has to exist before the click below, since its first step waits for the menu that
    // click opens. The wait after it is given 5000 more than the script's own 40000.
    UserScript user (steps, 40000);
    ui::clickCentreOf (*ui::findButton (*rig.findChainHeader(), "optionsButton"));
    ASSERT_TRUE (ui::pumpUntil ([&] { return user.isDone() && findChainSettingsWindow() == nullptr; }, 45000));
    ASSERT_FALSE (user.hasFailed());
}

// The chain's delay pop-up, opened by its clock button.
juce::CallOutBox* openDelayPopUp (SavedShowRig& rig)
{
    ui::clickCentreOf (*ui::findButton (*rig.findChainHeader(), "delayButton"));
    EXPECT_TRUE (ui::pumpUntil ([] { return findCallOut() != nullptr; }, 10000)) << "the delay pop-up did not open";
    ui::pumpMessages (300);
    // Can be null, as the EXPECT above does not stop the function; callers assert the result
    // before using it.
    return findCallOut();
}

void closePopUp()
{
    if (auto* box = findCallOut())
        box->dismiss();

    // A call-out box is dismissed by a posted message, so it is still there when dismiss returns;
    // with no box open this ends at once.
    ui::pumpUntil ([] { return findCallOut() == nullptr; });
}

// One row of the table. The two functions run on different openings of the show, so a value they
// share must live outside both.
struct Edit
{
    const char* what;
    std::function<void (SavedShowRig&)> make;
    // Whether the show, opened again from the file the save question's Yes
    // wrote, holds the edit.
    std::function<bool (SavedShowRig&)> isSaved;
};

} // namespace

// Each edit, from the saved show: the mark is set, Ctrl+N asks, and Yes
// writes it. Each closed the show without a question, and the file lacked
// the edit.
TEST (ShowEditsInTheApplication, EveryEditThroughItsControlIsKeptByTheSaveQuestion)
{
    KS_REQUIRE_DISPLAY();
    SavedShowRig rig;
    ASSERT_TRUE (rig.jack.isRunning()) << rig.jack.getProblem();
    ASSERT_TRUE (rig.saved);
    ASSERT_NE (rig.snapshotPanel(), nullptr);
    rig.user.closeAnswer = Answer::yes;

    // Each edit's value, as the show reopened from the file holds it.
    juce::int64 updated = 0;
    juce::uint32 picked = 0;
    // The comparison is strict: with 1000 noted before the edit, a file that kept the old snapshot
    // gives 1000 > 1000, which is false, while any later time passes.
    auto snapshotUpdated = [&updated] (SavedShowRig& r) { return r.snapshots().getSnapshot (0)->getUpdateTime() > updated; };

    const Edit edits[] = {
        { "the panel's Update button",
          [&] (SavedShowRig& r) {
              updated = r.snapshots().getSnapshot (0)->getUpdateTime();
              r.selectSnapshotRow();
              ui::clickCentreOf (*r.snapshotPanel()->updateButton);
              ui::pumpMessages (300);
          },
          snapshotUpdated },
        { "the row's gear menu, Update Snapshot",
          [&] (SavedShowRig& r) {
              updated = r.snapshots().getSnapshot (0)->getUpdateTime();
              auto& tree = *r.snapshotPanel()->tree;
              auto* row = tree.getItemComponent (tree.findRow (r.snapshots().getSnapshot (0)));
              // A failed ASSERT inside a lambda leaves only the lambda; the loop below checks for
              // it and ends the test.
              ASSERT_NE (row, nullptr);
              ui::clickCentreOf (*ui::findButton (*row, "options"));
              ASSERT_TRUE (ui::pumpUntil ([] { return ui::findMenuItem ("Update Snapshot") != nullptr; }));
              clickMenuItem ("Update Snapshot");
              ui::pumpMessages (300);
          },
          snapshotUpdated },
        { "the status bar's Project Tempo",
          [] (SavedShowRig& r) {
              auto& label = ui::findChild<StatusBar> (r.ui())->getTempoLabel();
              const auto at = ui::screenCentreOf (label);
              ui::clickAt (at.x, at.y, 1, 2);
              ASSERT_TRUE (ui::pumpUntil ([&] { return label.getCurrentTextEditor() != nullptr; }));
              ui::pumpMessages (200);
              // Ctrl+A selects the old tempo so that the typed digits replace it; 130 is exact as
              // a double, so comparing with == holds.
              ui::typeKeys (r.ui(), { "ctrl+a", "1", "3", "0", "Return" });
              ASSERT_TRUE (ui::pumpUntil ([&] { return r.transport().getTempo() == 130.0; }));
          },
          [] (SavedShowRig& r) { return r.transport().getTempo() == 130.0; } },
        { "Time Align Group in the delay pop-up",
          [] (SavedShowRig& r) {
              auto* box = openDelayPopUp (r);
              ASSERT_NE (box, nullptr);
              ui::clickCentreOf (*ui::findButton (*box, "Time Align Group"));
              ASSERT_TRUE (ui::pumpUntil ([&] { return r.chain().getDelayMode() == ProcessorChain::delayAutomatic; }));
              closePopUp();
          },
          [] (SavedShowRig& r) { return r.chain().getDelayMode() == ProcessorChain::delayAutomatic; } },
        { "Manual Delay in the delay pop-up",
          [] (SavedShowRig& r) {
              auto* box = openDelayPopUp (r);
              ASSERT_NE (box, nullptr);
              auto* slider = descendantNamed<juce::Slider> (*box, "manualDelaySlider");
              ASSERT_NE (slider, nullptr);
              ui::clickCentreOf (*ui::findButton (*slider, "+"));
              // Each click is expected to add 0.1 ms: the first gives 0.1, above 0.05, and the
              // second 0.2, above 0.15. Waiting in between keeps the clicks apart, and the saved
              // value is compared within 0.01 because 0.2 is not exact as a float.
              ASSERT_TRUE (ui::pumpUntil ([&] { return r.chain().getManualDelayMs() > 0.05f; }));
              ui::clickCentreOf (*ui::findButton (*slider, "+"));
              ASSERT_TRUE (ui::pumpUntil ([&] { return r.chain().getManualDelayMs() > 0.15f; }));
              closePopUp();
          },
          [] (SavedShowRig& r) { return std::abs (r.chain().getManualDelayMs() - 0.2f) < 0.01f; } },
        { "Audio mute affects input in Chain Settings",
          [] (SavedShowRig& r) {
              editChainSettings (r, { { "the tick box", [] { return descendantNamed<juce::ToggleButton> (*findChainSettingsWindow(), "preMuteBtn") != nullptr; },
                                        [] { ui::clickCentreOf (*descendantNamed<juce::ToggleButton> (*findChainSettingsWindow(), "preMuteBtn")); } },
                                      { "it is ticked", [] { return descendantNamed<juce::ToggleButton> (*findChainSettingsWindow(), "preMuteBtn")->getToggleState(); },
                                        [] {} } });
              EXPECT_TRUE (r.chain().getMuteAffectsInput());
          },
          [] (SavedShowRig& r) { return r.chain().getMuteAffectsInput(); } },
        { "the colour in Chain Settings",
          [&] (SavedShowRig& r) {
              const auto before = r.chain().getColour();
              // Turns null by itself when the pop-up is deleted, which the last step's condition
              // tests before touching the picker.
              juce::Component::SafePointer<ColourPalettePicker> picker;
              editChainSettings (r, { { "the colour area", [] { return descendantNamed<juce::Component> (*findChainSettingsWindow(), "colorArea") != nullptr; },
                                        [] { ui::clickCentreOf (*descendantNamed<juce::Component> (*findChainSettingsWindow(), "colorArea")); } },
                                      { "the palette opens",
                                        [&] {
                                            auto* box = findCallOut();
                                            picker = box != nullptr ? ui::findChild<ColourPalettePicker> (*box) : nullptr;
                                            return picker != nullptr && picker->isShowing();
                                        },
                                        [&] { ui::clickCentreOf (*picker->getButton (5)); } },
                                      { "a colour is picked",
                                        [&] { return picker == nullptr || picker->getSelectedColour().getAlpha() != 0; },
                                        [] {
                                            if (auto* box = findCallOut())
                                                box->dismiss();
                                        } } });
              EXPECT_NE (r.chain().getColour(), before);
              // Read from the chain after OK, so the reopened show is compared with what the chain
              // really took; the check above makes sure it differs from the old colour.
              picked = r.chain().getColour();
          },
          [&] (SavedShowRig& r) { return r.chain().getColour() == picked; } },
    };

    for (const auto& edit : edits)
    {
        SCOPED_TRACE (edit.what);
        ASSERT_TRUE (rig.reopen());
        edit.make (rig);

        if (::testing::Test::HasFatalFailure())
            return;

        // Read before Ctrl+N, because closing the show replaces the project whose mark is meant.
        EXPECT_TRUE (rig.project().hasUnsavedChangesNow());
        EXPECT_TRUE (rig.newProjectAsks()) << "asked: " << rig.user.asked.joinIntoString (", ");
        ASSERT_TRUE (rig.reopen());
        EXPECT_TRUE (edit.isSaved (rig)) << "the file lacks the edit";
    }
}

// A click on the chain's name selects it, and Alt+1 recalls the show's
// workspace: neither is an edit, so Ctrl+N closes the show without a
// question. Both marked the show changed, and a shutdown then waited on
// "Save Project?".
TEST (ShowEditsInTheApplication, SelectingAChainAndRecallingAWorkspaceAskNothing)
{
    KS_REQUIRE_DISPLAY();
    SavedShowRig rig;
    ASSERT_TRUE (rig.jack.isRunning()) << rig.jack.getProblem();
    // Added after the rig's own save, so the show is saved again below; otherwise the reopened
    // file would have no workspace for Alt+1.
    rig.ui().getWorkspaceManager()->addWorkspace();
    ASSERT_TRUE (rig.project().doSaveProject (rig.file, true, false));

    ASSERT_TRUE (rig.reopen());
    auto* name = descendantNamed<juce::Label> (*rig.findChainHeader(), "chainNameLabel");
    ASSERT_NE (name, nullptr);
    ui::clickCentreOf (*name);
    auto& selection = *rig.data().getProcessorSelection();
    // Proves that the click reached the chain; without it, a click that missed would also leave
    // the show unmarked and the test would pass for nothing.
    ASSERT_TRUE (ui::pumpUntil ([&] { return selection.isSelected (&rig.chain()); })) << "the click selected nothing";
    ui::pumpMessages (300);
    EXPECT_FALSE (rig.project().hasUnsavedChangesNow());
    EXPECT_FALSE (rig.newProjectAsks());

    // The Ctrl+N before this closed the show, so the second action needs it opened afresh and
    // unmarked.
    ASSERT_TRUE (rig.reopen());
    ui::typeKeys (rig.ui(), { "alt+1" });
    // A fixed second is waited, as nothing here is polled to tell that the recall has happened.
    ui::pumpMessages (1000);
    EXPECT_FALSE (rig.project().hasUnsavedChangesNow());
    EXPECT_FALSE (rig.newProjectAsks());
}
