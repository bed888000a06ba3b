#include "CueListRig.h"
#include "ui/cues/editor/CueEditorArea.h"
#include "ui/cues/CueListComponent.h"
#include "ui/cues/CueListStatusBar.h"
#include "ui/cues/CueListUi.h"
#include "ui/toolkit/looks/KestrumLook.h"

#include <gtest/gtest.h>

namespace
{
// A list of two groups, "Intro" with an action and the sub-group "Verse",
// and "Outro", shown in a cue list component.
struct ComponentRig : CueListRig
{
    ComponentRig()
    {
        intro = addGroup (*list, "Intro");
        addAction (*intro, "Lights");
        verse = addGroup (*intro, "Verse");
        outro = addGroup (*list, "Outro");
        component.setCueList (list);
        component.setLookAndFeel (&look);
    }

    ~ComponentRig()
    {
        component.setCueList (nullptr);
        component.setLookAndFeel (nullptr);
    }

    KestrumLook look;
    CueListUiItem& row (const Cue* cue) { return *component.getCueTree().findItemForCue (cue); }

    CueListComponent component { &manager(), data.get() };
    CueGroup *intro, *verse, *outro;
};
} // namespace

TEST (CueListComponent, StacksToolbarTreeEditorAndStatusBar)
{
    ComponentRig rig;
    KS_REQUIRE_CUE_RIG (rig);
    auto& c = rig.component;

    EXPECT_EQ (c.getBounds(), juce::Rectangle<int> (0, 0, 600, 750));
    EXPECT_EQ (childNamed (c, "toolBar"), &c.getToolbar());
    EXPECT_EQ (childNamed (c, "cueListUiComp"), &c.getCueTree());
    EXPECT_EQ (childNamed (c, "cueEditorArea"), &c.getEditorArea());
    EXPECT_EQ (childNamed (c, "statusBar"), &c.getStatusBar());

    EXPECT_EQ (c.getToolbar().getBounds(), juce::Rectangle<int> (0, 0, 600, 30));
    EXPECT_EQ (c.getStatusBar().getBounds(), juce::Rectangle<int> (0, 719, 600, 30));
    const auto tree = c.getCueTree().getBounds(), bar = c.getResizerBar().getBounds(), editor = c.getEditorArea().getBounds();
    EXPECT_EQ (tree.getY(), 30);
    EXPECT_EQ (bar.getY(), tree.getBottom());
    EXPECT_EQ (bar.getHeight(), 6);
    EXPECT_EQ (editor.getY(), bar.getBottom());
    EXPECT_EQ (editor.getBottom(), 720);
    EXPECT_NEAR (tree.getHeight() / (double) (tree.getHeight() + editor.getHeight()), 0.7, 0.02);

    rig.row (rig.verse).setSelected (true, true);
    ui::pumpMessages (100);
    const auto image = ui::paintComponent (c);
    ui::saveImage (image, "cue-list-component.png");
    EXPECT_TRUE (ui::pixelIs (image, 590, 15, ui::paintComponent (c.getToolbar()).getPixelAt (590, 15))); // the toolbar, right of its tools
    EXPECT_FALSE (ui::pixelIs (image, 590, 15, juce::Colour (0xff000000)));
    EXPECT_TRUE (ui::pixelIs (image, 300, editor.getCentreY(), juce::Colour (0xff3b3b3b)));
    EXPECT_TRUE (ui::pixelIs (image, 300, tree.getBottom() - 20, juce::Colour (0xff282832)));
    EXPECT_TRUE (ui::pixelIs (image, 171, 735, juce::Colour (0xff505050)));
}

// "Edit Mode" clicked: the list goes into show mode and the component
// follows: only the tree, with tall group rows, and the status bar remain,
// the top-level cues closed. Back in edit mode they are closed again.
TEST (CueListComponent, FollowsTheShowModeOfItsList)
{
    KS_REQUIRE_DISPLAY();
    ComponentRig rig;
    KS_REQUIRE_CUE_RIG (rig);
    auto& c = rig.component;
    auto& modeButton = c.getStatusBar().getShowModeButton();
    ui::TestWindow shown (c, &rig.look, { 100, 100 });

    const auto buttonCentre = ui::screenCentreOf (modeButton);
    ui::clickAt (buttonCentre.x, buttonCentre.y);
    ASSERT_TRUE (ui::pumpUntil ([&] { return ! c.getToolbar().isVisible(); }));
    EXPECT_TRUE (rig.list->getShowMode());
    EXPECT_FALSE (c.getEditorArea().isVisible());
    EXPECT_FALSE (c.getResizerBar().isVisible());
    EXPECT_EQ (c.getCueTree().getBounds(), juce::Rectangle<int> (0, 0, 600, 720));
    EXPECT_EQ (c.getStatusBar().getBounds(), juce::Rectangle<int> (0, 719, 600, 30));
    EXPECT_FALSE (rig.row (rig.intro).isOpen());
    EXPECT_FALSE (rig.row (rig.outro).isOpen());
    EXPECT_EQ (rig.row (rig.intro).getItemHeight(), 63);
    EXPECT_EQ (modeButton.getButtonText(), "Show Mode");
    EXPECT_TRUE (modeButton.getToggleState());
    EXPECT_TRUE (ui::pixelIs (ui::paintComponent (c.getStatusBar()), 411, 25, juce::Colour (0xffff445a), 6));

    rig.row (rig.intro).setOpen (true);
    ui::clickAt (buttonCentre.x, buttonCentre.y);
    ASSERT_TRUE (ui::pumpUntil ([&] { return c.getToolbar().isVisible(); }));
    EXPECT_FALSE (rig.list->getShowMode());
    EXPECT_TRUE (c.getEditorArea().isVisible());
    EXPECT_TRUE (c.getResizerBar().isVisible());
    EXPECT_EQ (c.getCueTree().getY(), 30);
    EXPECT_FALSE (rig.row (rig.intro).isOpen());
    EXPECT_EQ (rig.row (rig.intro).getItemHeight(), 35);
    EXPECT_EQ (modeButton.getButtonText(), "Edit Mode");
    EXPECT_FALSE (modeButton.getToggleState());

    // A list shown later in edit mode, after one in show mode, switches back.
    rig.list->setShowMode (true);
    ASSERT_TRUE (ui::pumpUntil ([&] { return ! c.getToolbar().isVisible(); }));
    auto* other = rig.manager().addCueList();
    c.setCueList (other);
    EXPECT_TRUE (c.getToolbar().isVisible());
    EXPECT_EQ (c.getCueTree().getY(), 30);
}

// The editor area never keeps a cue of the list shown before: a new list is
// reported with its (empty) selection at once.
TEST (CueListComponent, ANewListClearsTheEditedCueAtOnce)
{
    ComponentRig rig;
    KS_REQUIRE_CUE_RIG (rig);
    auto& c = rig.component;

    rig.row (rig.outro).setSelected (true, true);
    c.getCueTree().notifySelectionListeners();
    ASSERT_EQ (c.getEditorArea().getEditedCue(), rig.outro);

    auto* other = rig.manager().addCueList();
    rig.addGroup (*other, "Other");
    c.setCueList (other);
    EXPECT_EQ (c.getCueList(), other);
    EXPECT_EQ (c.getEditorArea().getEditedCue(), nullptr);

    rig.row (other->getChild (0)).setSelected (true, true);
    c.getCueTree().notifySelectionListeners();
    EXPECT_EQ (c.getEditorArea().getEditedCue(), other->getChild (0));

    c.setCueList (nullptr);
    EXPECT_EQ (c.getEditorArea().getEditedCue(), nullptr);
    EXPECT_FALSE (c.getCueTree().isEnabled());
}

// Open groups and the selection come back after the cues got other numbers
// and names, since rows are named by uid; text that does not parse (or is not
// a tree's state) changes nothing.
TEST (CueListComponent, ViewStateKeepsOpennessAndSelectionThroughRenumbering)
{
    ComponentRig rig;
    KS_REQUIRE_CUE_RIG (rig);
    auto& c = rig.component;

    rig.row (rig.verse).setOpen (false);
    rig.row (rig.outro).setOpen (false);
    rig.row (rig.verse).setSelected (true, true);

    juce::ValueTree state ("ViewState");
    c.storeViewState (state);
    const auto stored = state["CueListOpennessState"].toString();
    EXPECT_TRUE (stored.startsWith ("<?xml")) << stored;
    EXPECT_TRUE (stored.contains (juce::String ((juce::uint32) rig.verse->getUid())));

    rig.verse->setCueNumber ("7.5");
    rig.verse->setName ("Bridge");
    rig.intro->setCueNumber ("10");
    c.setCueList (rig.manager().addCueList()); // the rows go
    c.setCueList (rig.list);
    ASSERT_TRUE (rig.row (rig.verse).isOpen());
    ASSERT_FALSE (rig.row (rig.verse).isSelected());

    c.restoreViewState (state);
    EXPECT_FALSE (rig.row (rig.verse).isOpen());
    EXPECT_FALSE (rig.row (rig.outro).isOpen());
    EXPECT_TRUE (rig.row (rig.intro).isOpen());
    EXPECT_TRUE (rig.row (rig.verse).isSelected());
    EXPECT_EQ (c.getCueTree().getNumSelectedItems(), 1);

    for (const char* text : { "<<not a tree", "<Other/>", "" })
    {
        juce::ValueTree bad ("ViewState");
        bad.setProperty ("CueListOpennessState", text, nullptr);
        c.restoreViewState (bad);
        EXPECT_FALSE (rig.row (rig.verse).isOpen()) << text;
        EXPECT_TRUE (rig.row (rig.verse).isSelected()) << text;
        EXPECT_EQ (c.getCueTree().getNumSelectedItems(), 1) << text;
    }

    // No list: nothing to store.
    c.setCueList (nullptr);
    c.storeViewState (state);
    EXPECT_EQ (state["CueListOpennessState"].toString(), "");
}

// The shown list deleted under the component (another window, a project
// close): the rows stand for nothing, and no button, key, tick or view-state
// call reaches the gone list.
TEST (CueListComponent, ADeletedListLeavesEveryControlHarmless)
{
    ComponentRig rig;
    KS_REQUIRE_CUE_RIG (rig);
    auto& c = rig.component;
    auto& tree = c.getCueTree();
    auto& bar = c.getStatusBar();

    rig.row (rig.outro).setSelected (true, true);
    rig.row (rig.verse).setSelected (true, false);
    auto* outroRow = &rig.row (rig.outro);
    ASSERT_TRUE (rig.manager().removeCueList (0));
    EXPECT_EQ (c.getCueList(), nullptr);
    EXPECT_EQ (outroRow->getItemHeight(), 20);

    for (auto* button : { &bar.getGoButton(), &bar.getArmButton(), &bar.getShowModeButton() })
        button->triggerClick();

    ui::pumpMessages (3 * CueListUi::timerIntervalMs);
    tree.deleteSelectedCues();
    tree.rowMenuItemChosen (CueListUi::setAsNextItem, *outroRow);
    tree.rowMenuItemChosen (CueListUi::renameItem, *outroRow);
    EXPECT_TRUE (tree.getSelectedCues().isEmpty());

    juce::ValueTree state ("ViewState");
    c.storeViewState (state);
    c.restoreViewState (state);
    EXPECT_EQ (rig.manager().getArmedList(), nullptr);
    EXPECT_EQ (rig.manager().getNumCueLists(), 0);
    EXPECT_FALSE (bar.getArmButton().getToggleState());

    // A list shown afterwards is shown whole.
    auto* next = rig.manager().addCueList();
    rig.addGroup (*next, "Encore");
    c.setCueList (next);
    EXPECT_NE (tree.findItemForCue (next->getChild (0)), nullptr);
    EXPECT_EQ (tree.getRootItem()->getNumSubItems(), 1);
}
