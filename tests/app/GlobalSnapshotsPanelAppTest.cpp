/*
 * Drives the snapshot panel in the program's main window with simulated clicks, then checks both
 * the panel's rows and the list behind them. The rig replaces the list's name prompt with a queue,
 * so a test that clicks the add button has to queue a name first. Clicks take effect through the
 * message loop, which is why the tests pump messages until the expected state appears before they
 * go on. The second test works on the list and tree directly and follows a folder through saving
 * and reopening a project.
 */
#include "AppWindowRig.h"
#include "app/commands/AppCommands.h"
#include "processors/snapshots/GlobalSnapshot.h"
#include "processors/snapshots/GlobalSnapshotList.h"
#include "ui/dock/DockablePanelComponent.h"
#include "ui/panels/snapshots/GlobalSnapshotFilterDialog.h"
#include "ui/panels/snapshots/GlobalSnapshotsPanel.h"
#include "ui/toolkit/lists/FolderItem.h"

#include <gtest/gtest.h>

namespace
{
struct SnapshotPanelRig : AppWindowRig
{
    SnapshotPanelRig()
    {
        // Hands out queued names from the front, one per prompt. With an empty queue it returns
        // false and leaves the name untouched, so no dialog blocks the test.
        list().askForName = [this] (const juce::String&, const juce::String&, juce::String& name) {
            if (names.isEmpty())
                return false;

            name = names[0];
            names.remove (0);
            return true;
        };

        dockPanel = ui().getPanelManager()->globalSnapshotsPanel;

        // The cast gives null for any other content type, and content also stays null without a
        // panel, so tests assert on it before use.
        if (dockPanel != nullptr)
            content = dynamic_cast<GlobalSnapshotsPanel*> (dockPanel->getContentComponent());
    }

    GlobalSnapshotList& list() { return *data().getGlobalSnapshotList(); }

    void click (juce::Component& c, int clicks = 1)
    {
        const auto centre = ui::screenCentreOf (c);
        ui::clickAt (centre.x, centre.y, 1, clicks);
    }

    // Gives a screen point inside the snapshot's row, 40 pixels from its left edge rather than at
    // its middle. The row's position is relative to the tree's visible area, so with the tree at
    // (1000, 200) and a row at x 0, y 24, height 24, the result is (1040, 236). The snapshot must
    // already have a row.
    juce::Point<int> rowCentre (GlobalSnapshot* s)
    {
        auto& tree = *content->tree;
        auto* row = tree.findRow (s);
        const auto area = row->getItemPosition (true);
        return tree.getScreenPosition() + juce::Point<int> (area.getX() + 40, area.getCentreY());
    }

    juce::StringArray names;
    // Both pointers are borrowed from the window and are not deleted here.
    DockablePanelComponent* dockPanel = nullptr;
    GlobalSnapshotsPanel* content = nullptr;
};
} // namespace

TEST (GlobalSnapshotsPanelApp, IsDockedAndAddsRecallsAndFiltersSnapshotsByClicks)
{
    KS_REQUIRE_DISPLAY();
    SnapshotPanelRig rig;
    ASSERT_TRUE (rig.jack.isRunning()) << rig.jack.getProblem();
    ASSERT_NE (rig.content, nullptr);

    auto& panels = *rig.ui().getPanelManager();
    EXPECT_EQ (panels.getPanelById (620), rig.dockPanel);
    EXPECT_EQ (rig.dockPanel->getTitle(), "Global Snapshots");
    EXPECT_EQ (panels.getRightArea().getPanelById (620), rig.dockPanel);
    EXPECT_FALSE (rig.dockPanel->isRolledUp());
    EXPECT_TRUE (rig.content->isShowing());

    // The add button is the command's, enabled, with its description.
    juce::ApplicationCommandInfo info (AppCommands::addGlobalSnapshot);
    rig.ui().getCommandInfo (AppCommands::addGlobalSnapshot, info);
    EXPECT_EQ (info.flags & juce::ApplicationCommandInfo::isDisabled, 0);
    EXPECT_TRUE (rig.content->createButton->getTooltip().startsWith ("Add a new Global Snapshot to the project"));

    rig.names.addArray ({ "Verse", "Chorus" });
    rig.click (*rig.content->createButton);
    // Waiting for the first snapshot before clicking again fixes the order: Verse takes index 0
    // and Chorus index 1.
    ASSERT_TRUE (ui::pumpUntil ([&] { return rig.list().getNumSnapshots() == 1; }));
    rig.click (*rig.content->createButton);
    ASSERT_TRUE (ui::pumpUntil ([&] { return rig.list().getNumSnapshots() == 2; }));
    auto* verse = rig.list().getSnapshot (0);
    auto* chorus = rig.list().getSnapshot (1);
    ASSERT_NE (rig.content->tree->findRow (verse), nullptr);
    // The newest snapshot is current, so the recall of Verse below has to change something to
    // pass.
    EXPECT_EQ (rig.list().getCurrentSnapshot(), chorus);

    // A double click recalls.
    ui::pumpMessages (100);
    const auto verseRow = rig.rowCentre (verse);
    ui::clickAt (verseRow.x, verseRow.y, 1, 2);
    ASSERT_TRUE (ui::pumpUntil ([&] { return rig.list().getCurrentSnapshot() == verse; }));

    // The row's filter button opens the dialog on that snapshot.
    auto* rowContent = rig.content->tree->getItemComponent (rig.content->tree->findRow (chorus));
    ASSERT_NE (rowContent, nullptr);
    auto* filterButton = ui::findButton (*rowContent, "filterButton");
    ASSERT_NE (filterButton, nullptr);
    chorus->getFilter().setFiltered (GlobalSnapshotFilter::Keys::audioPatch, true);
    rig.click (*filterButton);
    auto& dialog = rig.content->tree->getFilterDialog();
    ASSERT_TRUE (ui::pumpUntil ([&] { return dialog.isShowing(); }));
    EXPECT_EQ (dialog.getEditor().getSnapshot(), chorus);
    // The dialog sits flush against the tree's left side: with the tree at x 1000, a 300 pixel
    // wide dialog starts at 700.
    EXPECT_EQ (dialog.getRight(), rig.content->tree->getScreenX());
    ui::pumpMessages (300);

    const auto shot = juce::File (KESTRUM_SCREENSHOT_FOLDER).getChildFile ("global-snapshots.png");
    EXPECT_TRUE (ui::takeScreenshot (shot));

    // A click into the main window hides it.
    const auto away = rig.ui().getScreenBounds().getTopLeft() + juce::Point<int> (40, rig.ui().getHeight() - 40);
    ui::clickAt (away.x, away.y);
    EXPECT_TRUE (ui::pumpUntil ([&] { return ! dialog.isVisible(); }));
}

TEST (GlobalSnapshotsPanelApp, AProjectReopensWithItsSnapshotFolders)
{
    KS_REQUIRE_DISPLAY();
    SnapshotPanelRig rig;
    ASSERT_NE (rig.content, nullptr);
    auto& tree = *rig.content->tree;

    for (auto* name : { "Intro", "Verse", "Outro" })
        rig.list().createSnapshotWithDialog (name);

    auto* folder = tree.getRootFolder().addSubFolder ("Songs");
    // Index 1 is Verse, since the loop created the snapshots in order.
    folder->itemsDropped ({ tree.findRow (rig.list().getSnapshot (1)) }, -1);
    // The id is kept instead of the pointer, so the snapshot can be recognised after the project
    // is loaded again.
    const auto verseId = rig.list().getSnapshot (1)->getId();

    const auto file = rig.folder.getChildFile ("Folders.rack2");
    ASSERT_TRUE (rig.project().doSaveProject (file, true, false));
    rig.project().openProject (file);
    ASSERT_TRUE (ui::pumpUntil ([&] { return rig.list().getNumSnapshots() == 3; }));
    ui::pumpMessages (100);

    auto& root = rig.content->tree->getRootFolder();
    FolderItem* songs = nullptr;

    // Snapshot rows fail the cast and are passed over, leaving the one saved folder.
    for (int i = 0; i < root.getNumSubItems(); ++i)
        if (auto* f = dynamic_cast<FolderItem*> (root.getSubItem (i)))
            songs = f;

    ASSERT_NE (songs, nullptr);
    EXPECT_EQ (songs->name, "Songs");
    ASSERT_EQ (songs->getNumSubItems(), 1);
    EXPECT_EQ (songs->getSubItem (0)->getUniqueName(), juce::String (verseId));
    // Intro, Outro and the folder make three, so Verse is not listed at the root as well.
    EXPECT_EQ (root.getNumSubItems(), 3);

    // Filing a row into a folder leaves the list's order alone.
    EXPECT_EQ (rig.list().getSnapshot (1)->getId(), verseId);
    EXPECT_EQ (rig.list().getSnapshot (2)->getName(), "Outro");
}
