#pragma once

#include "ui/dock/DockManager.h"

class CueListWindowManager;
class DataModule;
class DockablePanelComponent;
class PluginWindowManager;
class WorkspaceManager;

// The main window's docking frame: the program's side panels around the
// centre, which shows the current main view. Every panel has a fixed id (its
// identity in stored layouts and for the panel commands), a title, an icon, a
// column and a start state; moving, rolling up, floating, hiding and
// remembering them is the DockManager's. The layout made here is only the
// start: workspaces and the full-screen switch restore stored ones. Message
// thread.
class KSPanelManager : public DockManager
{
public:
    KSPanelManager (PluginWindowManager&, DataModule&, WorkspaceManager&, CueListWindowManager&);
    ~KSPanelManager() override;

    // The panel that a panel command shows and hides, or null for any other
    // command and while that panel is not part of the program.
    DockablePanelComponent* getPanelForCommand (juce::CommandID) const;

    // Owned by the DockManager base; null while a panel's content is not part
    // of the program.
    DockablePanelComponent* audioPanel = nullptr;           // 100
    DockablePanelComponent* midiPanel = nullptr;            // 110
    DockablePanelComponent* pluginSnapshotsPanel = nullptr; // 120
    DockablePanelComponent* pluginPresetsPanel = nullptr;   // 140
    DockablePanelComponent* navigatorPanel = nullptr;       // 600
    DockablePanelComponent* cueListsPanel = nullptr;        // 610
    DockablePanelComponent* globalSnapshotsPanel = nullptr; // 620
    DockablePanelComponent* transportPanel = nullptr;       // 640
    DockablePanelComponent* workspacesPanel = nullptr;      // 650

private:
    enum Side
    {
        left = 0,
        right = 1
    };

    // Makes the panel around the content (owned by the panel from here on),
    // docks it at the bottom of its column and, when asked, rolls it up to its
    // title bar.
    DockablePanelComponent* addDockedPanel (juce::Component* content, const juce::String& iconName, int panelId,
                                            const juce::String& title, Side side, bool rolledUp);

    PluginWindowManager& pluginWindowManager; // passed to the panel contents
    DataModule& dataModule;

    JUCE_DECLARE_NON_COPYABLE (KSPanelManager)
};
