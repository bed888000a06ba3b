/*
 * Builds the side panels of the main window and docks them in a left and a right column. The
 * constructor creates the content components and passes them to addDockedPanel, which has the base
 * class wrap the content, appends the panel to its column and sets its start state. The pointers
 * that come back are kept in the public members for direct access, while getPanelForCommand finds
 * a panel through its id. The ids given here therefore have to match those that AppCommands
 * returns for the panel commands.
 */
#include "app/panels/KSPanelManager.h"
#include "app/commands/AppCommands.h"
#include "app/panels/TransportPanel.h"
#include "app/panels/WorkspacePanel.h"
#include "ui/cues/CueListPanel.h"
#include "ui/panels/snapshots/GlobalSnapshotsPanel.h"
#include "resources/Icons.h"
#include "ui/panels/PluginPresetComponent.h"
#include "ui/panels/edPluginAudioRouting.h"
#include "ui/panels/PluginSnapshotComp.h"
#include "ui/panels/edPluginMidiRouting.h"
#include "engine/AudioCore.h"
#include "project/DataModule.h"
#include "ui/plugins/PluginNavigator.h"
#include "ui/dock/DockAreaComponent.h"
#include "ui/dock/DockablePanelComponent.h"

KSPanelManager::KSPanelManager (PluginWindowManager& windowManager, DataModule& data, WorkspaceManager& workspaces,
                                CueListWindowManager& cueListWindows)
    : pluginWindowManager (windowManager), dataModule (data)
{
    // The panels in their order down each column; a panel's line goes at its
    // place here, so the columns keep this order whichever panel came first.
    audioPanel = addDockedPanel (new edPluginAudioRouting (&pluginWindowManager, &dataModule), "Audio", 100, "Audio", left, false);
    // The MIDI routing also needs the router of the audio core, so the data module must have its
    // audio core before this constructor runs.
    midiPanel = addDockedPanel (new edPluginMidiRouting (&pluginWindowManager, &dataModule, dataModule.getAudioCore()->getRouter()),
                                "Midi-Black", 110, "MIDI", left, true);
    pluginSnapshotsPanel = addDockedPanel (new PluginSnapshotComp (&pluginWindowManager, &dataModule), "Snapshot", 120,
                                           "Plugin Snapshots", left, false);
    pluginPresetsPanel = addDockedPanel (new PluginPresetComponent (&pluginWindowManager, &dataModule), "Presets", 140,
                                         "Plugin Presets", left, true);
    navigatorPanel = addDockedPanel (new PluginNavigator (&dataModule, &pluginWindowManager), "Navigator", 600, "Navigator", right, false);
    cueListsPanel = addDockedPanel (new CueListPanel (&dataModule, dataModule.getCueListManager(), &cueListWindows), "CueList", 610,
                                    "Cue Lists", right, false);
    globalSnapshotsPanel = addDockedPanel (new GlobalSnapshotsPanel (&dataModule), "GlobalSnapshot", 620, "Global Snapshots", right, false);
    transportPanel = addDockedPanel (new TransportPanel (&dataModule), "Play", 640, "Transport & Tempo", right, true);
    workspacesPanel = addDockedPanel (new WorkspacePanel (&dataModule, &workspaces), "Workspace", 650, "Workspaces", right, true);
}

KSPanelManager::~KSPanelManager() = default;

DockablePanelComponent* KSPanelManager::addDockedPanel (juce::Component* content, const juce::String& iconName, int panelId,
                                                        const juce::String& title, Side side, bool rolledUp)
{
    // The panel keeps its own copy of the icon.
    auto icon = Icons::create (iconName);
    // The content goes in as a raw pointer that the panel takes over, so callers pass a fresh
    // object and must not delete it.
    auto* panel = addPanel (content, icon.get(), panelId, title);
    (side == left ? getLeftArea() : getRightArea()).addPanel (panel);

    // Passing false leaves the panel as addPanel made it; nothing is unrolled here.
    if (rolledUp)
        panel->setRolledUp (true);

    // The panel already listens to the command keys (a DockablePanelComponent
    // does), so shortcuts work while the focus is anywhere inside it.
    return panel;
}

DockablePanelComponent* KSPanelManager::getPanelForCommand (juce::CommandID id) const
{
    // An id of 0 means that the command belongs to no panel, and the lookup is skipped. A command
    // mapped to 100, for example, finds the Audio panel.
    const auto panelId = AppCommands::getPanelIdOf (id);
    return panelId != 0 ? getPanelById (panelId) : nullptr;
}
