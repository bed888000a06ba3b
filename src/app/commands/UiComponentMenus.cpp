/*
 * Builds the menu bar's menus from the current state and acts on the items that are not commands.
 * Command items go through commandManager, which supplies their text and state and runs them.
 * Recent projects, the "Add Plugin" items and "About" carry plain item ids instead, which
 * menuItemSelected matches by menu and id. Adding a plug-in then runs the chooser first and wires
 * the new plug-in next to the selected one afterwards.
 */
#include "app/crash/AboutBox.h"
#include "app/commands/AppCommands.h"
#include "app/main/AppServices.h"
#include "app/commands/DialogLauncher.h"
#include "app/main/UiComponent.h"
#include "processors/plugins/PluginContainer.h"

using namespace AppCommands;

namespace
{
    // Positions in getMenuBarNames, which the framework passes back as the menu index: "View" is
    // fourth there and viewMenu is 3 here. Reorder both together.
    enum MenuIndex
    {
        projectMenu,
        pluginsMenu,
        controllersMenu,
        viewMenu,
        optionsMenu,
        helpMenu
    };

    // Adds each command with its current name, keys, tick and enablement; a
    // separator for 0.
    void addCommands (juce::PopupMenu& menu, std::initializer_list<juce::CommandID> ids)
    {
        for (auto id : ids)
        {
            if (id == 0)
                menu.addSeparator();
            else if (commandManager != nullptr)
                menu.addCommandItem (commandManager, id);
        }
    }
} // namespace

juce::StringArray UiComponent::getMenuBarNames()
{
    return { "Project", "Plugins", "Controllers", "View", "Options", "Help" };
}

juce::PopupMenu UiComponent::getMenuForIndex (int topLevelMenuIndex, const juce::String&)
{
    juce::PopupMenu menu;

    switch (topLevelMenuIndex)
    {
        case projectMenu:
        {
            juce::PopupMenu recent;
            const auto names = dataModule->getProject()->getRecentProjectNames();

            // The id carries the position in the list: the third name gets firstRecentProjectItem
            // + 2, and menuItemSelected subtracts the base to get 2 back. Names beyond
            // lastRecentProjectItem are left out, so that their ids cannot run into those of other
            // items.
            for (int i = 0; i < names.size() && firstRecentProjectItem + i <= lastRecentProjectItem; ++i)
                recent.addItem (firstRecentProjectItem + i, names[i]);

            addCommands (menu, { newProject, 0, openProject, closeProject });
            menu.addSubMenu ("Recent Projects", recent);
            addCommands (menu, { 0, saveProject, saveProjectAs, saveAsTemplate, renameProject, 0, projectOptions, exitProgram });
            break;
        }

        case pluginsMenu:
        {
            // The plug-in chooser is what every "Add" item opens.
            const auto canChoose = dataModule->pluginChooser != nullptr;
            // Without a chooser the item still shows, but disabled.
            menu.addItem (addPluginItem, "Add Plugin", canChoose);

            // Inserting next to a plug-in rewires it in the graph; a chain's
            // plug-ins are placed by the chain instead.
            if (auto* selected = getSelectedPlugin(); selected != nullptr && ! selected->isInsideChain())
            {
                menu.addItem (addPluginBeforeItem, "Add Plugin Before Selected", canChoose);
                menu.addItem (addPluginAfterItem, "Add Plugin After Selected", canChoose);
            }

            addCommands (menu, { duplicatePlugin, removePlugin });
            break;
        }

        case controllersMenu: addCommands (menu, { controllerSetup, controllerMapping }); break;

        case viewMenu:
        {
            juce::PopupMenu editors;
            addCommands (editors, { audioRoutingPanel, midiPanel, snapshotPanel, presetPanel });
            menu.addSubMenu ("Plugin Editors", editors);
            addCommands (menu, { navigatorPanel, globalSnapshotsPanel, cueListPanel, transportPanel, workspacePanel, 0,
                                 chainsView, patchView, AppCommands::wireView, liveCueListView, 0, fullScreen });
            break;
        }

        case optionsMenu:
            addCommands (menu, { audioMidiOptions, pluginManager, programOptions, projectOptions, keyboardShortcuts });
            break;

        case helpMenu:
            menu.addItem (aboutItem, "About");
            break;

        default: break;
    }

    return menu;
}

void UiComponent::menuItemSelected (int menuItemID, int topLevelMenuIndex)
{
    if (topLevelMenuIndex == projectMenu)
    {
        // Both ends belong to the range, as in the loop that hands out the ids.
        if (menuItemID >= firstRecentProjectItem && menuItemID <= lastRecentProjectItem)
            dataModule->getProject()->openRecentProject (menuItemID - firstRecentProjectItem);
    }
    else if (topLevelMenuIndex == pluginsMenu)
    {
        if (menuItemID == addPluginItem || menuItemID == addPluginBeforeItem || menuItemID == addPluginAfterItem)
            addPluginFromMenu (menuItemID);
    }
    else if (topLevelMenuIndex == helpMenu)
    {
        if (menuItemID == aboutItem)
            showAbout();
    }
}

void UiComponent::showAbout()
{
    // The one dialog with the system's own title bar.
    DialogLauncher::launch ({ "About", this, true }, std::make_unique<AboutBox>());
}

juce::Rectangle<int> UiComponent::getAddPluginAnchor() const
{
    // Below the "Plugins" title in the window's title bar.
    const juce::Rectangle<int> area (119, 11, 13, 20);

    // The rectangle is in the parent's coordinates, 119 to 132 across and 11 to 31 down; with no
    // parent it is taken in this component's own.
    if (auto* window = getParentComponent())
        return window->localAreaToGlobal (area);

    return localAreaToGlobal (area);
}

void UiComponent::addPluginFromMenu (int itemId)
{
    // Kept by id: the chooser's modal loop may see the selected plug-in go.
    auto selectedId = 0;

    // A plain add leaves selectedId at 0, which further down means there is no neighbour to wire
    // to.
    if (itemId != addPluginItem)
    {
        auto* selected = getSelectedPlugin();

        // The same condition under which the menu offers these two items, checked again before the
        // chooser opens.
        if (selected == nullptr || selected->isInsideChain())
            return;

        selectedId = selected->getProcessorId();
    }

    std::shared_ptr<PluginContainer> added;
    // The plug-in is added on its own first; only the steps below place it beside another.
    dataModule->choosePluginAndAddAt (added, getAddPluginAnchor(), nullptr);

    if (added == nullptr || selectedId == 0)
        return;

    // Looked up afresh, since a pointer from before the chooser could dangle. If the plug-in has
    // gone, the new one stays as it was added.
    auto* selected = dataModule->getProcessorById (selectedId);

    if (selected == nullptr)
        return;

    // Only the before and after items get this far, so anything else here means after.
    if (itemId == addPluginBeforeItem)
        dataModule->insertPluginBefore (selected, added);
    else
        dataModule->insertPluginAfter (selected, added);
}
