/*
 * Passes the steps of a workspace capture or recall on to the main component and the managers it
 * owns, keeping no layout of its own. The managers are fetched at each call, and while there is no
 * panel or cue list manager the steps that need it do nothing.
 */
#include "app/main/UiWorkspaceHost.h"
#include "app/main/AppServices.h"
#include "app/panels/KSPanelManager.h"
#include "app/main/UiComponent.h"
#include "ui/cues/CueListWindowManager.h"
#include "ui/plugins/PluginWindowManager.h"

UiWorkspaceHost::UiWorkspaceHost (UiComponent& component)
    : ui (component), registration (&component, *this)
{
}

int UiWorkspaceHost::getViewMode() const
{
    return ui.getViewMode();
}

void UiWorkspaceHost::setViewMode (int mode)
{
    // UiComponent would store a mode outside 1 to 4 without changing the view, so it stops here:
    // with mode 2 showing, a 0 leaves 2 both stored and shown.
    if (mode >= 1 && mode <= 4)
        ui.setViewMode (mode);
}

void UiWorkspaceHost::saveDockLayout (juce::ValueTree& tree) const
{
    if (auto* panels = ui.getPanelManager())
        panels->saveLayout (tree);
}

void UiWorkspaceHost::restoreDockLayout (const juce::ValueTree& tree)
{
    if (auto* panels = ui.getPanelManager())
        panels->restoreLayout (tree);
}

bool UiWorkspaceHost::saveCueListWindows (juce::ValueTree& tree) const
{
    auto* windows = ui.getCueListWindowManager();

    if (windows != nullptr)
        windows->saveToWorkspace (tree);

    return windows != nullptr;
}

void UiWorkspaceHost::restoreCueListWindows (const juce::ValueTree& tree)
{
    if (auto* windows = ui.getCueListWindowManager())
        windows->restoreFromWorkspace (tree);
}

int UiWorkspaceHost::getActiveViewSetId() const
{
    return ui.getPluginWindowManager()->getActiveViewSetId();
}

void UiWorkspaceHost::saveActiveViewSet (juce::ValueTree& tree) const
{
    if (auto* active = ui.getPluginWindowManager()->getActiveViewSet())
        active->saveToValueTree (tree);
}

void UiWorkspaceHost::loadIntoActiveViewSet (const juce::ValueTree& tree)
{
    if (auto* active = ui.getPluginWindowManager()->getActiveViewSet())
        active->loadFromValueTree (tree, true, true);
}

void UiWorkspaceHost::recallViewSetById (int id)
{
    ui.getPluginWindowManager()->recallViewSetById (id);
}

void UiWorkspaceHost::sendViewSetsChanged()
{
    // Listeners hear of this later, from the message loop, and several sends before then reach
    // them as one.
    ui.getPluginWindowManager()->sendChangeMessage();
}

void UiWorkspaceHost::layoutRecalled()
{
    // Menus and buttons then ask again for the state of their commands.
    if (commandManager != nullptr)
        commandManager->commandStatusChanged();
}

WorkspaceManager* UiWorkspaceHost::getWorkspaceManager() const
{
    return ui.getWorkspaceManager();
}
