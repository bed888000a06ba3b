/*
 * Tests the pages that choose which view set or workspace a cue recalls. A page's combo numbers
 * its entries by place, while the cue keeps the target's id, so the tests move, delete or add
 * targets, send the cue's change message and pump messages to make the page look its target up
 * again. go() then runs the cue through its list, and the recalled target is compared with the
 * chosen one.
 */
#include "CuePagesRig.h"
#include "cues/CueTestSupport.h"
#include "cues/LayoutCues.h"
#include "project/Workspace.h"
#include "project/WorkspaceManager.h"
#include "ui/cues/pages/references/LayoutCueEditors.h"
#include "ui/plugins/PluginWindowManager.h"

namespace
{
// GO on the cue, which the list holds as its next cue.
void go (CueList& list, Cue& cue)
{
    list.setNextCue (&cue);
    list.go();
    // Waits until the action is finished and the running flag has dropped, so the caller can check
    // the recalled state at once. On a timeout the ASSERT leaves only this helper; the calling
    // test carries on.
    ASSERT_TRUE (cuetest::pumpUntil ([&] { return cue.isActionFinished() && ! cue.getRunningFlag(); }));
}
} // namespace

// Without the main component there are no view sets or workspaces to choose
// from: both combos stay empty and choosing nothing changes nothing.
TEST (LayoutCueEditors, WithoutTheMainComponentBothCombosStayEmpty)
{
    CuePagesRig rig;
    auto* list = rig.manager().addCueList();
    auto* viewSetCue = rig.add<ViewSetCue> (*list);
    auto* workspaceCue = rig.add<WorkspaceCue> (*list);

    // The pages are built after the save, so the last check also covers that opening them leaves
    // the project unchanged.
    rig.markSaved();
    ViewSetCueEditor viewSetPage (viewSetCue, rig.data.get());
    WorkspaceCueEditor workspacePage (workspaceCue, rig.data.get());

    for (auto* page : { (juce::Component*) &viewSetPage, (juce::Component*) &workspacePage })
    {
        auto& combo = named<juce::ComboBox> (*page, "cmbWorkspace");
        EXPECT_EQ (combo.getNumItems(), 0);
        EXPECT_EQ (combo.getTextWhenNoChoicesAvailable(), "(no choices)");
        choose (combo, 0);
    }

    EXPECT_EQ (named<juce::ComboBox> (viewSetPage, "cmbWorkspace").getBounds(), juce::Rectangle<int> (2, 31, 283, 24));
    EXPECT_EQ (named<juce::ComboBox> (workspacePage, "cmbWorkspace").getBounds(), juce::Rectangle<int> (5, 28, 283, 24));
    EXPECT_EQ (viewSetCue->getDefaultName(), "Recall View Set");
    EXPECT_FALSE (rig.projectChanged());
}

// The cue stores the set's id: after the set moved in the bar the page finds
// it at its new place and GO recalls it; a deleted set leaves the combo blank.
TEST (LayoutCueEditors, AViewSetIsStoredByIdAndFollowedWhereverItMoves)
{
    CuePagesRig rig (true);
    auto& windows = *rig.ui->getPluginWindowManager();
    auto* drums = windows.addViewSet (false);
    windows.renameViewSet (drums, "Drums");
    auto* keys = windows.addViewSet (false);
    windows.renameViewSet (keys, "Keys");
    // Starts from a set other than Keys, so that Keys being active after GO can only come from the
    // cue.
    windows.recallViewSet (0);
    auto* list = rig.manager().addCueList();
    auto* cue = rig.add<ViewSetCue> (*list);

    rig.markSaved();
    ViewSetCueEditor page (cue, rig.data.get());
    auto& combo = named<juce::ComboBox> (page, "cmbWorkspace");
    ASSERT_EQ (combo.getNumItems(), windows.getNumViewSets());
    // Entry ids are the set's index plus one: Keys was added last, at index 2, and has id 3.
    EXPECT_EQ (combo.getItemText (combo.indexOfItemId (3)), "Keys");
    EXPECT_EQ (combo.getSelectedId(), 0);

    choose (combo, 3);
    EXPECT_EQ (cue->getViewSetId(), keys->getId());
    EXPECT_EQ (cue->getDefaultName(), "Recall View Set: Keys");
    EXPECT_TRUE (rig.projectChanged());

    windows.moveViewSet (keys, 0);
    cue->sendChangeMessage();
    ui::pumpMessages (20);
    EXPECT_EQ (combo.getSelectedId(), 1);
    EXPECT_EQ (combo.getText(), "Keys");
    go (*list, *cue);
    EXPECT_EQ (windows.getActiveViewSet(), keys);

    // Keys has been at index 0 since the move, so index 1 makes another set active before Keys is
    // removed.
    windows.recallViewSet (1);
    windows.removeViewSet (keys);
    cue->sendChangeMessage();
    ui::pumpMessages (20);
    EXPECT_EQ (combo.getSelectedId(), 0);
    EXPECT_EQ (combo.getText(), "");
    // The name outlives the set: the cue still says Keys although the combo has nothing to select.
    EXPECT_EQ (cue->getDefaultName(), "Recall View Set: Keys");
}

// The combo starts empty and fills when the cue's change message arrives after workspaces were
// added.
TEST (LayoutCueEditors, AWorkspaceIsStoredByIdAndNamesTheCue)
{
    CuePagesRig rig (true);
    auto& workspaces = *rig.ui->getWorkspaceManager();
    auto* list = rig.manager().addCueList();
    auto* cue = rig.add<WorkspaceCue> (*list);
    WorkspaceCueEditor page (cue, rig.data.get());
    auto& combo = named<juce::ComboBox> (page, "cmbWorkspace");
    ASSERT_EQ (workspaces.getNumWorkspaces(), 0);
    EXPECT_EQ (combo.getNumItems(), 0);

    // The first workspace is added in mode 3 and the second in mode 4, so reading mode 3 after GO
    // shows that the first one was recalled.
    rig.ui->setViewMode (3);
    workspaces.addWorkspace();
    rig.ui->setViewMode (4);
    workspaces.addWorkspace();
    workspaces.renameWorkspace (0, "Grid");
    cue->sendChangeMessage();
    ui::pumpMessages (20);
    EXPECT_EQ (entriesOf (combo).joinIntoString ("|"), "Grid|Workspace 2");

    choose (combo, 1);
    EXPECT_EQ (cue->getWorkspaceId(), workspaces.getWorkspace (0)->getId());
    EXPECT_EQ (cue->getDefaultName(), "Recall Workspace Grid");
    EXPECT_EQ (combo.getSelectedId(), 1);

    go (*list, *cue);
    EXPECT_EQ (workspaces.getActiveWorkspace(), workspaces.getWorkspace (0));
    EXPECT_EQ (rig.ui->getViewMode(), 3);
}
