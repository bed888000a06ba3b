/*
 * Drives the panel that lists workspaces inside the running main window, with pointer clicks at
 * screen positions. A rig finds the docked panel through the panel manager and reads back what its
 * rows show, so the checks cover the list box and not just the manager behind it. The panel
 * catches up through the message loop, which is why messages are pumped until the expected state
 * appears. One test pins the initial layout, texts and button commands; the other takes two
 * workspaces through creating, updating, recalling and deleting.
 */
#include "AppWindowRig.h"
#include "app/panels/WorkspacePanel.h"
#include "engine/AudioCore.h"
#include "project/WorkspaceManager.h"
#include "ui/dock/DockablePanelComponent.h"

#include <gtest/gtest.h>

// The "Workspaces" panel in the running main window, used with the mouse.
namespace
{
struct PanelRig : AppWindowRig
{
    PanelRig()
    {
        ProjectDialogs::confirm = [] (const juce::String&, const juce::String&) { return true; };
        dockPanel = ui().getPanelManager()->workspacesPanel;
        // Stays null when the panel is missing or holds other content. rows() and row()
        // dereference it unchecked, so a test asserts it before using them.
        panel = dockPanel != nullptr ? dynamic_cast<WorkspacePanel*> (dockPanel->getContentComponent()) : nullptr;
    }

    WorkspaceManager& workspaces() { return *ui().getWorkspaceManager(); }

    juce::StringArray rows()
    {
        juce::StringArray texts;

        // The list box returns null for a row that is scrolled out of view, so the result holds
        // the rows on show and can be shorter than the model's count.
        for (int i = 0; i < panel->getListBox().getModel()->getNumRows(); ++i)
            if (auto* item = dynamic_cast<WorkspacePanel::WorkspaceListItem*> (panel->getListBox().getComponentForRowNumber (i)))
                texts.add (item->getItemText());

        return texts;
    }

    WorkspacePanel::WorkspaceListItem* row (int index)
    {
        return dynamic_cast<WorkspacePanel::WorkspaceListItem*> (panel->getListBox().getComponentForRowNumber (index));
    }

    // The pointer goes to the centre of the component on the screen, so the component has to be
    // laid out and visible first. Button 3 is the right one.
    void click (juce::Component& component, int button = 1, int clicks = 1)
    {
        const auto spot = ui::screenCentreOf (component);
        ui::clickAt (spot.x, spot.y, button, clicks);
    }

    DockablePanelComponent* dockPanel = nullptr;
    WorkspacePanel* panel = nullptr;
};
} // namespace

TEST (WorkspacePanel, StandsRolledUpAtTheBottomOfTheRightColumnWithItsLayout)
{
    KS_REQUIRE_DISPLAY();
    PanelRig rig;
    ASSERT_NE (rig.panel, nullptr);
    auto& right = rig.ui().getPanelManager()->getRightArea();
    EXPECT_EQ (right.getPanel (right.getNumPanels() - 1), rig.dockPanel);
    EXPECT_EQ (rig.dockPanel->getTitle(), juce::String ("Workspaces"));
    EXPECT_TRUE (rig.dockPanel->isRolledUp());
    EXPECT_EQ (rig.dockPanel->getHeight(), DockablePanelComponent::titleBarHeight);
    // The dock height is the unrolled one, content plus title bar, and is kept while the panel
    // itself is only as tall as its title bar.
    EXPECT_EQ (rig.dockPanel->getDockHeight(), 300 + DockablePanelComponent::titleBarHeight);

    // A new panel's own size and texts, until the manager's first message.
    WorkspacePanel panel (&rig.data(), &rig.workspaces());
    EXPECT_EQ (panel.getBounds(), juce::Rectangle<int> (0, 0, 300, 300));
    // From the top, the 300 pixels go to the list at 2 to 252, the label at 253 to 268 and the
    // buttons at 269 to 298, with one pixel between them and two left at the bottom.
    EXPECT_EQ (panel.getListBox().getBounds(), juce::Rectangle<int> (2, 2, 296, 250));
    EXPECT_EQ (panel.getActiveLabel().getBounds(), juce::Rectangle<int> (0, 253, 294, 15));
    EXPECT_EQ (panel.getButtonBar().getBounds(), juce::Rectangle<int> (2, 269, 296, 29));
    EXPECT_EQ (panel.getActiveLabel().getText(), juce::String ("Active: No Workspace"));
    // With no rows selected just the prefix is left, trailing space included.
    EXPECT_EQ (panel.getListBox().getModel()->getDragSourceDescription ({}), juce::var ("DragWorkspace "));

    auto* create = dynamic_cast<juce::Button*> (panel.getButtonBar().getChildComponent (0));
    auto* update = dynamic_cast<juce::Button*> (panel.getButtonBar().getChildComponent (1));
    ASSERT_TRUE (create != nullptr && update != nullptr);
    EXPECT_EQ (panel.getButtonBar().getNumChildComponents(), 5);
    EXPECT_EQ (create->getCommandID(), 0x100570);
    EXPECT_EQ (update->getCommandID(), 0x100571);
    EXPECT_EQ (create->getTooltip(), juce::String ("Create a new workspace to save the current window layout"));
    EXPECT_EQ (update->getTooltip(), juce::String ("Update the active workspace with the current window layout"));
}

TEST (WorkspacePanel, CreatesUpdatesRecallsAndDeletesWithTheMouse)
{
    KS_REQUIRE_DISPLAY();
    PanelRig rig;
    ASSERT_TRUE (rig.jack.isRunning()) << rig.jack.getProblem();
    ASSERT_NE (rig.panel, nullptr);
    auto& panel = *rig.panel;
    auto& workspaces = rig.workspaces();
    // Room for it in the column: the panels above it roll up.
    rig.ui().getPanelManager()->navigatorPanel->setRolledUp (true);
    rig.ui().getPanelManager()->globalSnapshotsPanel->setRolledUp (true);
    rig.dockPanel->setRolledUp (false);
    ASSERT_TRUE (ui::pumpUntil ([&] { return panel.isShowing() && panel.getHeight() > 100; }));

    auto* create = dynamic_cast<juce::Button*> (panel.getButtonBar().getChildComponent (0));
    ASSERT_TRUE (create->isShowing() && create->isEnabled());
    ASSERT_TRUE (rig.window->getScreenBounds().contains (create->getScreenBounds())) << create->getScreenBounds().toString();
    rig.click (*create);
    ASSERT_TRUE (ui::pumpUntil ([&] { return rig.rows().size() == 1; }));
    rig.click (*create);
    ASSERT_TRUE (ui::pumpUntil ([&] { return rig.rows() == juce::StringArray ({ "Workspace 1", "Workspace 2" }); }));
    EXPECT_EQ (panel.getActiveLabel().getText(), juce::String ("Active: Workspace 2"));
    ui::pumpMessages (100);

    // Two workspaces beside the transport playing, both columns in view.
    rig.data().getAudioCore()->setPlaying (true);
    rig.ui().getPanelManager()->transportPanel->setRolledUp (false);
    ui::pumpMessages (1200);
    ASSERT_TRUE (ui::takeScreenshot (juce::File (KESTRUM_SCREENSHOT_FOLDER).getChildFile ("panels-in-app.png")));
    rig.data().getAudioCore()->setPlaying (false);

    // Right click on the first, not active one: Update captures the present
    // view mode into it, and the second stays active.
    rig.ui().setViewMode (3);
    auto* first = rig.row (0);
    ASSERT_NE (first, nullptr);
    juce::Array<int> offered;
    // Set up before the right click, since the menu opens as a modal component in answer to it.
    // Ending its modal state with an item id has the effect of choosing that item. The ids are
    // collected from a second menu made by createRowMenu(), not from the one on the screen.
    ui::whenModal ([&] (juce::Component& menu)
    {
        const auto rowMenu = WorkspacePanel::createRowMenu();

        for (juce::PopupMenu::MenuItemIterator it (rowMenu); it.next();)
            offered.add (it.getItem().itemID);

        menu.exitModalState (WorkspacePanel::updateItem);
    });
    rig.click (*first, 3);
    ASSERT_TRUE (ui::pumpUntil ([&] { return workspaces.getWorkspace (0)->getViewMode() == 3; }));
    EXPECT_EQ (offered, juce::Array<int> ({ 3, 1, 2 }));
    EXPECT_EQ (panel.getListBox().getSelectedRow(), 0);
    EXPECT_EQ (workspaces.getActiveWorkspace(), workspaces.getWorkspace (1));

    // A double click recalls it.
    rig.ui().setViewMode (1);
    rig.click (*first, 1, 2);
    ASSERT_TRUE (ui::pumpUntil ([&] { return workspaces.getActiveWorkspace() == workspaces.getWorkspace (0); }));
    EXPECT_EQ (rig.ui().getViewMode(), 3);
    ui::pumpMessages (50);
    EXPECT_EQ (panel.getActiveLabel().getText(), juce::String ("Active: Workspace 1"));
    EXPECT_EQ (first->getDragDescription(), juce::var ("WorkspaceListItem"));

    // Deleted: its row reads "null" until the manager's message refreshes the
    // list; the active one gone, the label says so.
    workspaces.deleteWorkspace (0);
    // Index 0 already belongs to Workspace 2 at this point, so a row that looked its workspace up
    // by index would show that name instead.
    EXPECT_EQ (first->getItemText(), juce::String ("null"));
    ASSERT_TRUE (ui::pumpUntil ([&] { return rig.rows() == juce::StringArray ({ "Workspace 2" }); }));
    EXPECT_EQ (panel.getActiveLabel().getText(), juce::String ("No Active Workspace"));
}
