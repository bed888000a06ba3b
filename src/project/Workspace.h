#pragma once

#include <juce_data_structures/juce_data_structures.h>

class UiComponent;

// A saved window layout: the main view mode, the dock layout, the open cue
// list windows and one view set. Workspaces of the workspace manager and the
// layout kept by every global snapshot are of this kind.
//
// The layout belongs to the user-interface parts (main component, dock
// manager, plug-in window manager, cue list windows), reached through the
// owner's WorkspaceHost; a workspace only stores their trees and hands them
// back. Without a host, capture finds no active view set and recall has
// nothing to apply. Trees a part cannot write yet (the cue list windows) are
// kept as loaded, so layouts in project files survive a load and save.
//
// Message thread only.
class Workspace
{
public:
    explicit Workspace (UiComponent* owner);
    ~Workspace();

    void capture();

    // Applies the stored layout; with recallViewSet the stored view set is
    // recalled by id first and, when it still exists, takes the stored
    // window places. A set that has gone leaves the active one untouched.
    void recall (bool recallViewSet);
    void recallViewSet();

    // A "Workspace" tree; ids are stored as their unsigned 32-bit pattern.
    void saveToValueTree (juce::ValueTree& workspaceTree) const;
    void loadFromValueTree (const juce::ValueTree& workspaceTree);

    juce::String getName() const { return name; }
    void setName (const juce::String& newName) { name = newName; }
    int getId() const noexcept { return id; }
    void setId (int newId) noexcept { id = newId; }
    int getStoredViewSetId() const noexcept { return storedViewSetId; }
    int getViewMode() const noexcept { return viewMode; }
    UiComponent* getOwner() const noexcept { return owner; }

private:
    UiComponent* owner;
    int id;
    juce::String name;
    juce::ValueTree dockLayout;
    juce::ValueTree cueListWindows;
    int storedViewSetId = -1; // no view set until one is captured or read
    int viewMode = 0;
    juce::ValueTree storedViewSet;

    JUCE_DECLARE_WEAK_REFERENCEABLE (Workspace)
    JUCE_DECLARE_NON_COPYABLE (Workspace)
};
