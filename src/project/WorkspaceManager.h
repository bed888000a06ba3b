#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "project/Workspace.h"

class DataModule;
class UiComponent;

// The project's workspaces in list order (number i + 1 of the recall
// commands is index i) and the active one: the workspace last added or
// recalled. It answers the workspace commands on the main component's
// behalf and is saved with the project as its "Workspaces" section. Its
// change message says that the list, a name or the active workspace changed;
// capturing sends none. Questions go through ProjectDialogs. Message thread.
class WorkspaceManager : public juce::ChangeBroadcaster,
                         public juce::ApplicationCommandTarget
{
public:
    WorkspaceManager (DataModule*, UiComponent*);
    ~WorkspaceManager() override;

    // Appends "Workspace " + the new count, makes it active and captures it.
    void addWorkspace();
    void updateActiveWorkspace();
    void updateWorkspace (int index);
    void recallWorkspace (int index);
    // The first workspace with that id; ids are drawn at random and may repeat.
    void recallWorkspaceById (int id);
    // An empty name asks the user, starting from the current one.
    void renameWorkspace (int index, juce::String name);
    // Asks first; the active reference is dropped before the question, so it
    // stays dropped when the user cancels.
    void deleteWorkspace (int index);

    Workspace* getActiveWorkspace() const noexcept { return active.get(); }
    Workspace* getWorkspace (int index) const noexcept { return workspaces[index]; }
    int getNumWorkspaces() const noexcept { return workspaces.size(); }

    // One "Workspace" child per workspace, in list order.
    void saveToValueTree (juce::ValueTree workspacesTree) const;
    // Replaces the list with the "Workspace" children of a "Workspaces" tree;
    // anything else leaves it as it is. None becomes active.
    void loadFromValueTree (const juce::ValueTree& workspacesTree);

    enum CommandIds : juce::CommandID
    {
        addNewWorkspace = 0x100570,
        updateActiveWorkspaceCommand = 0x100571,
        recallFirstWorkspace = 0x100572, // to 0x10057B for workspace 10
        numRecallCommands = 10
    };

    juce::ApplicationCommandTarget* getNextCommandTarget() override { return nullptr; }
    void getAllCommands (juce::Array<juce::CommandID>&) override;
    void getCommandInfo (juce::CommandID, juce::ApplicationCommandInfo&) override;
    bool perform (const InvocationInfo&) override;

private:
    void markProjectChanged();

    juce::OwnedArray<Workspace> workspaces;
    DataModule* dataModule;
    UiComponent* mainComponent;
    juce::WeakReference<Workspace> active;

    JUCE_DECLARE_NON_COPYABLE (WorkspaceManager)
};
