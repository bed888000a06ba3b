#include "AppWindowRig.h"
#include "app/commands/AppCommands.h"
#include "app/panels/TransportPanel.h"
#include "resources/Icons.h"
#include "ui/dock/DockablePanelComponent.h"

#include <gtest/gtest.h>

// The panel manager in the running main window: its place, its panels in
// their columns, the panel commands and the full-screen switch with floating
// and icon-view panels.
namespace
{
    // Every side panel of the program: its id, the column it starts in (0
    // left, 1 right) and whether it starts rolled up, in the order each column
    // stacks them.
    struct PanelPlace
    {
        int id;
        int side;
        bool rolledUp;
    };

    const PanelPlace programPanels[] = {
        { 100, 0, false }, { 110, 0, true },  { 120, 0, false }, { 140, 0, true },  { 600, 1, false },
        { 610, 1, false }, { 620, 1, false }, { 640, 1, true },  { 650, 1, true },
    };

    juce::Array<int> idsInColumn (DockAreaComponent& column)
    {
        juce::Array<int> ids;

        for (int i = 0; i < column.getNumPanels(); ++i)
            ids.add (column.getPanel (i)->getPanelId());

        return ids;
    }

    // Whether the command shows ticked, as the menus ask.
    bool isTicked (AppWindowRig& rig, juce::CommandID id)
    {
        juce::ApplicationCommandInfo info (id);
        rig.ui().getCommandInfo (id, info);
        return (info.flags & juce::ApplicationCommandInfo::isTicked) != 0;
    }

    // The View menu's item for the command, as the menu bar builds it.
    const juce::PopupMenu::Item* findViewMenuItem (const juce::PopupMenu& menu, juce::CommandID id)
    {
        for (juce::PopupMenu::MenuItemIterator it (menu, true); it.next();)
            if (it.getItem().itemID == (int) id)
                return &it.getItem();

        return nullptr;
    }
} // namespace

TEST (PanelManager, StandsBelowTheTopBarWithThePanelsInTheirOrder)
{
    KS_REQUIRE_DISPLAY();
    AppWindowRig rig;
    ASSERT_TRUE (rig.jack.isRunning()) << rig.jack.getProblem();

    auto& ui = rig.ui();
    auto* panels = ui.getPanelManager();
    ASSERT_NE (panels, nullptr);
    EXPECT_EQ (panels->getBounds(), juce::Rectangle<int> (0, 30, ui.getWidth(), ui.getHeight() - 30));
    EXPECT_EQ (panels->getWindowAnchor(), &ui);

    // The start-up view (the chains') in the centre, below the view-set bar.
    auto* centre = ui.getCentreComponent();
    ASSERT_NE (centre, nullptr);
    EXPECT_EQ (panels->getMainComponent(), centre);
    EXPECT_TRUE (centre->isShowing());
    EXPECT_EQ (boundsInMainComponent (ui, *centre), centreArea (ui));

    // Whichever panels exist stand in their column in the program's order,
    // those that start rolled up at their 22-px title bar.
    juce::Array<int> expected[2];

    for (const auto& place : programPanels)
    {
        auto* panel = panels->getPanelById (place.id);

        if (panel == nullptr)
            continue;

        SCOPED_TRACE (place.id);
        expected[place.side].add (place.id);
        EXPECT_TRUE (panel->isDocked());
        EXPECT_TRUE (panel->isShowing());
        EXPECT_EQ (panel->isRolledUp(), place.rolledUp);

        if (place.rolledUp)
        {
            EXPECT_EQ (panel->getHeight(), DockablePanelComponent::titleBarHeight);
        }
    }

    EXPECT_EQ (idsInColumn (panels->getLeftArea()), expected[0]);
    EXPECT_EQ (idsInColumn (panels->getRightArea()), expected[1]);

    // The transport panel is there, with its content at its own size.
    auto* transport = panels->transportPanel;
    ASSERT_NE (transport, nullptr);
    EXPECT_EQ (transport, panels->getPanelById (640));
    EXPECT_EQ (transport->getTitle(), juce::String ("Transport & Tempo"));
    EXPECT_EQ (transport->getDockArea(), &panels->getRightArea());
    EXPECT_NE (dynamic_cast<TransportPanel*> (transport->getContentComponent()), nullptr);
    EXPECT_EQ (transport->getDockHeight(), TransportPanel::panelHeight + DockablePanelComponent::titleBarHeight);
}

TEST (PanelManager, APanelCommandShowsAndHidesItsPanelAndRestacksTheColumn)
{
    KS_REQUIRE_DISPLAY();
    AppWindowRig rig;
    ASSERT_TRUE (rig.jack.isRunning()) << rig.jack.getProblem();

    auto& panels = *rig.ui().getPanelManager();
    auto* transport = panels.transportPanel;
    ASSERT_NE (transport, nullptr);

    // The panel below it in the same column shows the re-stacking; panels
    // above it stay where they are.
    const auto transportTop = transport->getY();
    auto* below = panels.workspacesPanel;
    ASSERT_NE (below, nullptr);
    const auto belowStart = below->getY();
    EXPECT_EQ (belowStart, transport->getBottom() + DockAreaComponent::panelGap);

    // Closed with its close button, as a user closes it.
    ui::clickAt (ui::screenCentreOf (transport->getCloseButton()).x, ui::screenCentreOf (transport->getCloseButton()).y);
    ASSERT_TRUE (ui::pumpUntil ([&] { return ! transport->isVisible(); }));
    EXPECT_EQ (below->getY(), transportTop);
    EXPECT_FALSE (isTicked (rig, AppCommands::transportPanel));

    const auto viewMenu = juce::PopupMenu (rig.ui().getMenuForIndex (3, "View"));
    const auto* item = findViewMenuItem (viewMenu, AppCommands::transportPanel);
    ASSERT_NE (item, nullptr);
    EXPECT_TRUE (item->isEnabled);
    EXPECT_FALSE (item->isTicked);

    ASSERT_TRUE (rig.commands.invokeDirectly (AppCommands::transportPanel, false));
    EXPECT_TRUE (transport->isShowing());
    EXPECT_TRUE (transport->isDocked());
    EXPECT_EQ (transport->getY(), transportTop);
    EXPECT_EQ (below->getY(), belowStart);
    EXPECT_TRUE (isTicked (rig, AppCommands::transportPanel));
    EXPECT_TRUE (findViewMenuItem (rig.ui().getMenuForIndex (3, "View"), AppCommands::transportPanel)->isTicked);

    ASSERT_TRUE (rig.commands.invokeDirectly (AppCommands::transportPanel, false));
    EXPECT_FALSE (transport->isVisible());
    EXPECT_EQ (below->getY(), transportTop);
    EXPECT_FALSE (isTicked (rig, AppCommands::transportPanel));

    // The cue lists panel's command is enabled and hides and shows it.
    auto* cueLists = panels.getPanelById (610);
    ASSERT_NE (cueLists, nullptr);
    juce::ApplicationCommandInfo info (AppCommands::cueListPanel);
    rig.ui().getCommandInfo (AppCommands::cueListPanel, info);
    EXPECT_EQ (info.flags & juce::ApplicationCommandInfo::isDisabled, 0);
    EXPECT_TRUE (isTicked (rig, AppCommands::cueListPanel));
    ASSERT_TRUE (rig.commands.invokeDirectly (AppCommands::cueListPanel, false));
    EXPECT_FALSE (cueLists->isVisible());
    EXPECT_FALSE (isTicked (rig, AppCommands::cueListPanel));
    ASSERT_TRUE (rig.commands.invokeDirectly (AppCommands::cueListPanel, false));
    EXPECT_TRUE (cueLists->isShowing());
}

// Ctrl+Alt+F typed into the transport panel, floating, while another panel
// shows as an icon in a contracted column: entering full screen leaves the
// layout alone; leaving brings both back where they were.
TEST (PanelManager, FullScreenTypedIntoAPanelKeepsFloatingAndIconPanels)
{
    KS_REQUIRE_DISPLAY();
    AppWindowRig rig;
    ASSERT_TRUE (rig.jack.isRunning()) << rig.jack.getProblem();

    auto& panels = *rig.ui().getPanelManager();
    auto* transport = panels.transportPanel;
    ASSERT_NE (transport, nullptr);

    auto* iconPanel = panels.addPanel (nullptr, Icons::get ("Play"), 9002, "Icon");
    iconPanel->setSize (200, 80);
    panels.getLeftArea().addPanel (iconPanel);
    panels.getLeftArea().setExpanded (false);
    ASSERT_TRUE (iconPanel->isIconView());

    transport->setRolledUp (false);
    transport->setFloatingBounds ({ 700, 400, 222, 142 });
    transport->undock();
    transport->setBounds (transport->getFloatingBounds());
    ASSERT_TRUE (ui::pumpUntil ([&] { return transport->isShowing() && transport->isOnDesktop(); }));
    ui::pumpMessages (200);

    juce::ValueTree before ("panels");
    panels.saveLayout (before);

    // Into the panel: a click on its content gives it the keyboard focus.
    auto* content = transport->getContentComponent();
    const auto spot = content->localPointToGlobal (juce::Point<int> (content->getWidth() / 2, 56));
    ui::clickAt (spot.x, spot.y);
    ASSERT_TRUE (ui::pumpUntil ([&] { return content->hasKeyboardFocus (false); }));

    ui::typeKeys (*transport, { "ctrl+alt+f" });
    ASSERT_TRUE (ui::pumpUntil ([&] { return rig.ui().isFullScreen(); }));
    ui::pumpMessages (200);

    juce::ValueTree during ("panels");
    panels.saveLayout (during);
    EXPECT_TRUE (during.isEquivalentTo (before)) << during.toXmlString() << "\n" << before.toXmlString();
    EXPECT_TRUE (isTicked (rig, AppCommands::fullScreen));

    ui::clickAt (spot.x, spot.y);
    ASSERT_TRUE (ui::pumpUntil ([&] { return content->hasKeyboardFocus (false); }));
    ui::typeKeys (*transport, { "ctrl+alt+f" });
    ASSERT_TRUE (ui::pumpUntil ([&] { return ! rig.ui().isFullScreen(); }));
    ui::pumpMessages (200);

    EXPECT_FALSE (transport->isDocked());
    EXPECT_TRUE (transport->isOnDesktop());
    EXPECT_TRUE (transport->isShowing());
    EXPECT_EQ (transport->getBounds(), juce::Rectangle<int> (700, 400, 222, 142));

    EXPECT_TRUE (iconPanel->isDocked());
    EXPECT_TRUE (iconPanel->isIconView());
    EXPECT_TRUE (iconPanel->isVisible());
    EXPECT_EQ (iconPanel->getDockArea(), &panels.getLeftArea());
    EXPECT_FALSE (panels.getLeftArea().isExpanded());

    juce::ValueTree after ("panels");
    panels.saveLayout (after);
    EXPECT_TRUE (after.isEquivalentTo (before)) << after.toXmlString() << "\n" << before.toXmlString();
}
