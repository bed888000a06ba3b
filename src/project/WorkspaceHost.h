#pragma once

#include <juce_data_structures/juce_data_structures.h>

class UiComponent;
class WorkspaceManager;

// What a workspace captures and recalls of the main user interface: its view
// mode, the dock layout of its panels, its cue list windows and the active
// view set. The main component registers one for itself while it exists
// (Registration); the model finds it by the component a workspace, a global
// snapshot or the data module knows. Without one (the model alone, or before
// the main component stands) captures find nothing and recalls do nothing, so
// the model keeps no display of its own.
//
// Message thread only.
class WorkspaceHost
{
public:
    virtual ~WorkspaceHost() = default;

    // 1 chains, 2 live cue list, 3 patch grid, 4 wire view.
    virtual int getViewMode() const = 0;
    virtual void setViewMode (int mode) = 0;

    // A "DockablePanelLayout" tree of the panel manager.
    virtual void saveDockLayout (juce::ValueTree&) const = 0;
    virtual void restoreDockLayout (const juce::ValueTree&) = 0;

    // The cue list windows; false while there are none, and a workspace then
    // keeps the tree it holds.
    virtual bool saveCueListWindows (juce::ValueTree&) const { return false; }
    virtual void restoreCueListWindows (const juce::ValueTree&) {}

    // The active view set: its id (-1 when none), its stored form, and
    // loading a stored form into it (its windows open).
    virtual int getActiveViewSetId() const = 0;
    virtual void saveActiveViewSet (juce::ValueTree&) const = 0;
    virtual void loadIntoActiveViewSet (const juce::ValueTree&) = 0;
    virtual void recallViewSetById (int id) = 0;
    // Tells the view sets' listeners that the window layout changed.
    virtual void sendViewSetsChanged() = 0;

    // Menus and command states show the layout just recalled.
    virtual void layoutRecalled() = 0;

    // The workspaces of the project, kept by the main component.
    virtual WorkspaceManager* getWorkspaceManager() const = 0;

    // The host registered for a main component; null for none.
    static WorkspaceHost* of (const UiComponent*);

    // Registers a host for a main component for as long as it lives.
    class Registration
    {
    public:
        Registration (const UiComponent*, WorkspaceHost&);
        ~Registration();

    private:
        const UiComponent* component;
        JUCE_DECLARE_NON_COPYABLE (Registration)
    };
};

// The workspace manager of a main component; null while it has no host.
WorkspaceManager* getWorkspaceManagerOf (const UiComponent*);
