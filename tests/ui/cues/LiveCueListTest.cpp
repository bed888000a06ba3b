#include "CueListRig.h"
#include "ui/cues/CueListComponent.h"
#include "ui/cues/CueListUi.h"
#include "ui/cues/CueListUiItem.h"
#include "ui/cues/CueListWindowManager.h"
#include "ui/cues/LiveCueList.h"
#include "ui/toolkit/buttons/IconButton.h"

#include <gtest/gtest.h>

// The live cue list view: its chooser, its add button and the list it shows,
// which the window manager keeps for workspaces.
namespace
{
struct LiveRig : CueListRig
{
    LiveRig() { ui::pumpMessages (20); }

    // Lets the chooser's and the managers' messages arrive.
    void settle() { ui::pumpMessages (60); }

    juce::Array<int> chooserIds() const
    {
        juce::Array<int> ids;

        for (int i = 0; i < live.getChooser().getNumItems(); ++i)
            ids.add (live.getChooser().getItemId (i));

        return ids;
    }

    CueListWindowManager windows { &manager(), data.get() };
    LiveCueList live { &windows, &manager(), data.get() };
};
} // namespace

TEST (LiveCueList, ShowsNoListAtFirstUnderItsChooser)
{
    LiveRig rig;
    KS_REQUIRE_CUE_RIG (rig);
    rig.settle();
    auto& live = rig.live;

    EXPECT_EQ (live.getBounds(), juce::Rectangle<int> (0, 0, 600, 400));
    EXPECT_EQ (live.getChooser().getBounds(), juce::Rectangle<int> (379, 2, 182, 24));
    EXPECT_EQ (live.getCueListComponent().getBounds(), juce::Rectangle<int> (0, 27, 600, 372));
    EXPECT_EQ (live.getAddButton().getBounds(), juce::Rectangle<int> (566, 2, 30, 24));
    EXPECT_EQ (live.getAddButton().getTooltip(), "Add new cue list");

    juce::Label* label = nullptr;

    for (auto* c : live.getChildren())
        if (auto* l = dynamic_cast<juce::Label*> (c))
            label = l;

    ASSERT_NE (label, nullptr);
    EXPECT_EQ (label->getText(), "Active Cue List:");
    EXPECT_EQ (label->getBounds(), juce::Rectangle<int> (259, 2, 120, 24));

    EXPECT_EQ (rig.chooserIds(), juce::Array<int> (rig.list->getUid()));
    EXPECT_EQ (live.getChooser().getSelectedId(), 0);
    EXPECT_EQ (live.getShownList(), nullptr);
    EXPECT_FALSE (live.getCueListComponent().isVisible());
    EXPECT_EQ (rig.windows.getSelectedLiveListId(), 0);

    const auto image = ui::paintComponent (live);
    EXPECT_TRUE (ui::pixelIs (image, 100, 200, juce::Colour (0xff1c1c20)));
    EXPECT_GE (ui::strongestContrast (image, label->getBounds(), juce::Colour (0xff1c1c20)), 4.5);
}

// Choosing shows a list and records it for workspaces; deleting it leaves
// view and chooser empty; a workspace recall shows its list, an id of none or
// of a gone list nothing.
TEST (LiveCueList, FollowsTheChooserDeletionsAndWorkspaceRecalls)
{
    LiveRig rig;
    KS_REQUIRE_CUE_RIG (rig);
    auto* second = rig.manager().addCueList();
    rig.settle();
    auto& live = rig.live;
    EXPECT_EQ (rig.chooserIds(), juce::Array<int> ({ rig.list->getUid(), second->getUid() }));

    live.getChooser().setSelectedId (second->getUid(), juce::sendNotificationSync);
    EXPECT_EQ (live.getShownList(), second);
    EXPECT_TRUE (live.getCueListComponent().isVisible());
    EXPECT_EQ (rig.windows.getSelectedLiveListId(), second->getUid());

    // A recall names the first list; then none; then the second again.
    for (auto* wanted : { rig.list, (CueList*) nullptr, second })
    {
        juce::ValueTree tree ("CueListWindows");
        tree.setProperty ("SelectedLiveListId", wanted != nullptr ? wanted->getUid() : 0, nullptr);
        rig.windows.restoreFromWorkspace (tree);
        rig.settle();
        EXPECT_EQ (live.getShownList(), wanted);
        EXPECT_EQ (live.getCueListComponent().isVisible(), wanted != nullptr);
        EXPECT_EQ (live.getChooser().getSelectedId(), wanted != nullptr ? wanted->getUid() : 0);
    }

    const auto goneId = second->getUid();
    ASSERT_TRUE (rig.manager().removeCueList (1));
    rig.settle();
    EXPECT_EQ (live.getShownList(), nullptr);
    EXPECT_FALSE (live.getCueListComponent().isVisible());
    EXPECT_EQ (live.getChooser().getSelectedId(), 0);
    EXPECT_EQ (rig.chooserIds(), juce::Array<int> (rig.list->getUid()));
    EXPECT_EQ (rig.windows.getSelectedLiveListId(), 0);

    juce::ValueTree gone ("CueListWindows");
    gone.setProperty ("SelectedLiveListId", goneId, nullptr);
    rig.windows.restoreFromWorkspace (gone);
    rig.settle();
    EXPECT_EQ (live.getShownList(), nullptr);
}

// Add shows the new list at once; the only list of the project is armed.
TEST (LiveCueList, AddShowsTheNewListArmedWhenItIsTheOnlyOne)
{
    LiveRig rig;
    KS_REQUIRE_CUE_RIG (rig);
    ASSERT_TRUE (rig.manager().removeCueList (0));
    rig.settle();
    EXPECT_EQ (rig.live.getChooser().getNumItems(), 0);

    rig.live.getAddButton().triggerClick();
    rig.settle();
    ASSERT_EQ (rig.manager().getNumCueLists(), 1);
    auto* added = rig.manager().getCueList (0);
    EXPECT_EQ (rig.live.getShownList(), added);
    EXPECT_TRUE (rig.manager().isArmedList (added));
    EXPECT_EQ (rig.live.getChooser().getSelectedId(), added->getUid());
    EXPECT_EQ (rig.windows.getSelectedLiveListId(), added->getUid());

    rig.live.getAddButton().triggerClick();
    rig.settle();
    EXPECT_EQ (rig.live.getShownList(), rig.manager().getCueList (1));
    EXPECT_TRUE (rig.manager().isArmedList (added));
}

// The chooser shows the list again after every change message of the cue
// list manager (arming, adding, renaming): the tree keeps its open groups and
// its selection through them.
TEST (LiveCueList, KeepsTheTreesOpenGroupsAndSelectionThroughManagerMessages)
{
    LiveRig rig;
    KS_REQUIRE_CUE_RIG (rig);
    auto* intro = rig.addGroup (*rig.list, "Intro");
    rig.addAction (*intro, "Lights");
    rig.live.getChooser().setSelectedId (rig.list->getUid(), juce::sendNotificationSync);
    rig.settle();

    auto& tree = rig.live.getCueListComponent().getCueTree();
    auto* row = tree.findItemForCue (intro);
    ASSERT_NE (row, nullptr);
    row->setOpen (true);
    row->setSelected (true, true);

    rig.manager().armCueList (rig.list, false);
    rig.manager().addCueList();
    rig.settle();

    row = tree.findItemForCue (intro);
    ASSERT_NE (row, nullptr);
    EXPECT_TRUE (row->isOpen());
    EXPECT_TRUE (row->isSelected());
    EXPECT_EQ (rig.live.getShownList(), rig.list);
}
