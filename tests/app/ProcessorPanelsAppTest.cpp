/*
 * Drives the docked snapshot and preset panels with real mouse clicks and checks them against the
 * plug-in's own state and the pixels of a screenshot. The selected plug-in is the link: both
 * panels show its contents, and a double click in either changes it. The first test goes from
 * empty panels through a recalled snapshot to the plug-in's removal; the second changes the
 * program in one panel and brings it back from the other. Clicks take effect through the message
 * loop, so each is followed by a wait before its result is checked.
 */
#include "AppWindowRig.h"
#include "processors/plugins/PluginContainer.h"
#include "processors/plugins/pluginSelection.h"
#include "processors/snapshots/SnapshotListBase.h"
#include "support/TestPlugins.h"
#include "ui/dock/DockablePanelComponent.h"
#include "ui/panels/PluginPresetComponent.h"
#include "ui/panels/PluginSnapshotComp.h"
#include "ui/plugins/PluginHeaderWindow.h"
#include "ui/plugins/PluginWindowManager.h"
#include "ui/toolkit/looks/UiColours.h"

#include <gtest/gtest.h>

// The plug-in snapshot and preset panels in the running main window: docked
// in the left column under their titles, following the plug-in the user
// clicks, and recalling a snapshot with a real double click.
TEST (ProcessorPanelsInTheApplication, FollowThePluginTheUserSelects)
{
    KS_REQUIRE_DISPLAY();
    AppWindowRig rig;
    ASSERT_TRUE (rig.jack.isRunning()) << rig.jack.getProblem();
    auto& panels = *rig.ui().getPanelManager();
    auto* manager = rig.ui().getPluginWindowManager();

    struct Expected
    {
        DockablePanelComponent* panel;
        int id;
        const char* title;
        bool rolledUp;
    };

    // The presets panel starts rolled up, so both tests have to open it before its rows can be
    // seen or clicked.
    for (const auto& e : { Expected { panels.pluginSnapshotsPanel, 120, "Plugin Snapshots", false },
                           Expected { panels.pluginPresetsPanel, 140, "Plugin Presets", true } })
    {
        ASSERT_NE (e.panel, nullptr) << e.id;
        EXPECT_EQ (panels.getPanelById (e.id), e.panel);
        EXPECT_EQ (e.panel->getTitle(), juce::String (e.title));
        EXPECT_EQ (e.panel->getDockArea(), &panels.getLeftArea());
        EXPECT_EQ (e.panel->isRolledUp(), e.rolledUp);
    }

    auto* snapshots = dynamic_cast<PluginSnapshotComp*> (panels.pluginSnapshotsPanel->getContentComponent());
    auto* presets = dynamic_cast<PluginPresetComponent*> (panels.pluginPresetsPanel->getContentComponent());
    ASSERT_TRUE (snapshots != nullptr && presets != nullptr);
    // No plug-in is selected yet, and a panel without one is disabled; the removal at the end must
    // lead back to this state.
    EXPECT_FALSE (snapshots->isEnabled());
    EXPECT_FALSE (presets->isEnabled());

    // Two gain plug-ins added as a user adds them; the user clicks the first
    // one's window, which selects it.
    std::shared_ptr<PluginContainer> keys, pad;
    rig.data().addNewPlugin (keys, testplugins::describe (testplugins::Kind::gain), true, nullptr);
    rig.data().addNewPlugin (pad, testplugins::describe (testplugins::Kind::gain), true, nullptr);
    ASSERT_TRUE (keys != nullptr && pad != nullptr);
    keys->setName ("Keys", true);
    keys->getSnapshotList().createSnapshot ("Verse");
    keys->getSnapshotList().createSnapshot ("Chorus");
    // The wait after the double click ends on any current snapshot, so none may be current before
    // it. Index -1 names no row of the list, and without this call a snapshot left current by its
    // creation could satisfy that wait too early.
    keys->getSnapshotList().recallSnapshot (-1);

    // The last one added opens its window by itself (and takes the selection
    // with it); it stands aside.
    ASSERT_TRUE (ui::pumpUntil ([&] { return manager->isPluginWindowOpen (pad.get()); }));
    // The panels are docked on the left, so a window starting at the middle of the main one stays
    // off the rows that are clicked and pictured later.
    manager->getPluginWindow (pad.get())->setWindowPosition (rig.window->getScreenBounds().getPosition()
                                                               + juce::Point<int> (rig.window->getWidth() / 2, 420));

    manager->showPluginWindow (keys.get());
    auto* keysWindow = manager->getPluginWindow (keys.get());
    ASSERT_NE (keysWindow, nullptr);
    const auto main = rig.window->getScreenBounds();
    keysWindow->setWindowPosition (main.getPosition() + juce::Point<int> (main.getWidth() / 2 - 100, 160));
    ui::pumpMessages (300);
    // The point must lie on this window and clear of the other plug-in's. With the main window at
    // (0, 0) and 1600 wide, this window sits at (700, 160) and the click lands at (760, 186),
    // while the other window starts at (800, 420).
    const auto click = keysWindow->getScreenPosition() + juce::Point<int> (60, 26);
    ui::clickAt (click.x, click.y);
    ASSERT_TRUE (ui::pumpUntil ([&] { return snapshots->getProcessor() == keys.get(); }));

    EXPECT_TRUE (snapshots->isEnabled());
    EXPECT_TRUE (presets->isEnabled());
    EXPECT_EQ (snapshots->getNumRows(), 2);
    EXPECT_EQ (presets->getNumRows(), 3);

    // Both panels open, the user recalls "Verse" with a double click.
    panels.pluginPresetsPanel->setRolledUp (false);
    // Opening the second panel can change the layout of the column, so the row's place on the
    // screen is read only after this pause.
    ui::pumpMessages (200);
    // "Verse" was created first but is expected in row 1, so the rows do not follow the order of
    // creation.
    auto* verseRow = snapshots->getListBox().getComponentForRowNumber (1);
    ASSERT_NE (verseRow, nullptr);
    const auto spot = ui::screenCentreOf (*verseRow);
    ui::clickAt (spot.x, spot.y, 1, 2);
    ASSERT_TRUE (ui::pumpUntil ([&] { return keys->getSnapshotList().getCurrentSnapshot() != nullptr; }));
    EXPECT_EQ (keys->getSnapshotList().getCurrentSnapshot()->getName(), juce::String ("Verse"));
    EXPECT_TRUE (ui::pumpUntil ([&] { return snapshots->getActiveLabel().getText() == "Active: Verse"; }))
        << snapshots->getActiveLabel().getText();
    // The double click selected the row as well. Without this the pixel read below could show the
    // selection instead of the mark of the active snapshot.
    snapshots->getListBox().deselectAllRows();
    ui::pumpMessages (300);

    const auto screenshot = juce::File (KESTRUM_SCREENSHOT_FOLDER).getChildFile ("snapshot-panels.png");
    ASSERT_TRUE (ui::takeScreenshot (screenshot));
    const auto screen = juce::ImageFileFormat::loadFrom (screenshot);
    ASSERT_TRUE (screen.isValid());

    const auto row = verseRow->getScreenBounds();
    // The pixel is taken close to the row's top right corner, away from the name: a row at (10,
    // 300) that is 200 wide is read at (206, 302).
    EXPECT_TRUE (ui::pixelIs (screen, row.getRight() - 4, row.getY() + 2, UiColours::buttonOn, 3)) << "the active row";
    const auto other = snapshots->getListBox().getComponentForRowNumber (0)->getScreenBounds();
    // The inactive row is read at the same spot, which shows that the colour marks one row and is
    // not simply the list's background.
    EXPECT_FALSE (ui::pixelIs (screen, other.getRight() - 4, other.getY() + 2, UiColours::buttonOn, 3));

    // The plug-in leaves: both panels let go of it at once.
    rig.data().removePluginContainer (keys, false);
    // Nothing is pumped before these checks, so the panels must let go within the removal call
    // itself. The test's own pointer still keeps the container alive, so a null here means
    // released, not destroyed.
    EXPECT_EQ (snapshots->getProcessor(), nullptr);
    EXPECT_EQ (presets->getProcessor(), nullptr);
    EXPECT_FALSE (snapshots->isEnabled());
    EXPECT_FALSE (presets->isEnabled());
}

// The presets list follows the plug-in's program: a program chosen there
// with a real double click, then a snapshot recalled in the snapshots panel
// that holds another program; the list's selection moves to the recalled
// program, on the screen too.
TEST (ProcessorPanelsInTheApplication, ThePresetsListFollowsTheProgramASnapshotRecalls)
{
    KS_REQUIRE_DISPLAY();
    AppWindowRig rig;
    ASSERT_TRUE (rig.jack.isRunning()) << rig.jack.getProblem();
    auto& panels = *rig.ui().getPanelManager();
    auto* manager = rig.ui().getPluginWindowManager();
    auto* snapshots = dynamic_cast<PluginSnapshotComp*> (panels.pluginSnapshotsPanel->getContentComponent());
    auto* presets = dynamic_cast<PluginPresetComponent*> (panels.pluginPresetsPanel->getContentComponent());
    ASSERT_TRUE (snapshots != nullptr && presets != nullptr);

    std::shared_ptr<PluginContainer> keys;
    rig.data().addNewPlugin (keys, testplugins::describe (testplugins::Kind::gain), true, nullptr);
    ASSERT_NE (keys, nullptr);
    ASSERT_EQ (keys->getCurrentProgram(), 0);
    // Made while program 0 is current, so that recalling it after the switch to program 2 has a
    // visible effect.
    keys->getSnapshotList().createSnapshot ("Unity");

    // Its window opens by itself and selects it; it stands aside.
    ASSERT_TRUE (ui::pumpUntil ([&] { return manager->isPluginWindowOpen (keys.get()); }));
    const auto main = rig.window->getScreenBounds();
    manager->getPluginWindow (keys.get())->setWindowPosition (main.getPosition() + juce::Point<int> (main.getWidth() / 2, 420));
    ASSERT_TRUE (ui::pumpUntil ([&] { return presets->getPlugin() == keys.get(); }));
    panels.pluginPresetsPanel->setRolledUp (false);
    ui::pumpMessages (300);

    auto& list = presets->getListBox();
    ASSERT_EQ (presets->getNumRows(), 3);
    EXPECT_EQ (list.getSelectedRow(), 0) << "the current program is marked from the start";

    // The place is worked out afresh on each call, from the list's coordinates to the screen's,
    // and needs no row component.
    const auto rowSpot = [&] (int row) { return list.localPointToGlobal (list.getRowPosition (row, true).getCentre()); };
    ui::clickAt (rowSpot (2).x, rowSpot (2).y, 1, 2);
    ASSERT_TRUE (ui::pumpUntil ([&] { return keys->getCurrentProgram() == 2; }));
    // The plug-in's program and the list's selection are waited for separately, so a failure tells
    // which of the two did not follow.
    EXPECT_TRUE (ui::pumpUntil ([&] { return list.getSelectedRow() == 2; }));

    auto* unityRow = snapshots->getListBox().getComponentForRowNumber (0);
    ASSERT_NE (unityRow, nullptr);
    const auto spot = ui::screenCentreOf (*unityRow);
    ui::clickAt (spot.x, spot.y, 1, 2);
    ASSERT_TRUE (ui::pumpUntil ([&] { return keys->getCurrentProgram() == 0; })) << "the snapshot holds \"Unity\"";
    // This time the change starts outside the list, so its selection can only move if the panel
    // notices the plug-in's new program.
    EXPECT_TRUE (ui::pumpUntil ([&] { return list.getSelectedRow() == 0; })) << "selected: " << list.getSelectedRow();
    // The recalled row has to replace row 2 in the selection, not join it.
    EXPECT_EQ (list.getNumSelectedRows(), 1);
    ui::pumpMessages (300);

    const auto screenshot = juce::File (KESTRUM_SCREENSHOT_FOLDER).getChildFile ("presets-after-recall.png");
    ASSERT_TRUE (ui::takeScreenshot (screenshot));
    const auto screen = juce::ImageFileFormat::loadFrom (screenshot);
    ASSERT_TRUE (screen.isValid());

    // Row 2 was selected before the recall, so reading it too proves that its old highlight has
    // been painted over.
    for (const auto [row, selected] : { std::pair<int, bool> { 0, true }, std::pair<int, bool> { 2, false } })
    {
        const auto area = list.localAreaToGlobal (list.getRowPosition (row, true));
        EXPECT_EQ (ui::pixelIs (screen, area.getRight() - 6, area.getCentreY(), UiColours::selection, 3), selected) << "row " << row;
    }

    // The local pointer keeps the container alive through this call and, declared after the rig,
    // is released before the rig is destroyed.
    rig.data().removePluginContainer (keys, false);
}
