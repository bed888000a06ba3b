/*
 * Keeps the list of workspaces, maps the command ids onto it, and stores it as value trees. A call
 * with an index outside the list gets null from getWorkspace and ends quietly. Adding, updating,
 * deleting and giving a different name mark the project as changed; recalling and loading do not.
 * Except after an update, listeners get the change message as the last step, when the list and the
 * active workspace are settled. The list owns the workspaces, while the active one is held by a
 * weak reference.
 */
#include "project/WorkspaceManager.h"
#include "project/DataModule.h"
#include "project/KsProject.h"
#include "project/ProjectDialogs.h"

namespace
{
    const juce::Identifier workspacesType ("Workspaces");
    const juce::Identifier managerWorkspaceType ("Workspace");
} // namespace

WorkspaceManager::WorkspaceManager (DataModule* data, UiComponent* owner)
    : dataModule (data), mainComponent (owner)
{
}

WorkspaceManager::~WorkspaceManager() = default;

// The workspaces are the project's "Workspaces" section: adding, updating,
// renaming or deleting one is an edit. Recalling one is not.
void WorkspaceManager::markProjectChanged()
{
    // Without a data module or a loaded project there is nothing to mark, and the edit itself
    // still stands.
    if (dataModule != nullptr)
        if (auto* project = dataModule->getProject())
            project->setChanged();
}

void WorkspaceManager::addWorkspace()
{
    auto* workspace = workspaces.add (new Workspace (mainComponent));
    // The workspace is already in the list, so the size counts it: with two present, the new one
    // becomes "Workspace 3".
    workspace->setName ("Workspace " + juce::String (workspaces.size()));
    active = workspace;
    workspace->capture();
    markProjectChanged();
    sendChangeMessage();
}

void WorkspaceManager::updateActiveWorkspace()
{
    if (auto* workspace = getActiveWorkspace())
    {
        workspace->capture();
        markProjectChanged();
    }
}

void WorkspaceManager::updateWorkspace (int index)
{
    if (auto* workspace = getWorkspace (index))
    {
        workspace->capture();
        markProjectChanged();
    }
}

void WorkspaceManager::recallWorkspace (int index)
{
    auto* workspace = getWorkspace (index);

    if (workspace == nullptr)
        return;

    // Set before the recall, so getActiveWorkspace() already answers with this workspace while the
    // layout is being restored.
    active = workspace;
    workspace->recall (true);
    sendChangeMessage();
}

void WorkspaceManager::recallWorkspaceById (int id)
{
    for (int i = 0; i < workspaces.size(); ++i)
    {
        if (workspaces[i]->getId() == id)
        {
            recallWorkspace (i);
            return;
        }
    }
}

void WorkspaceManager::renameWorkspace (int index, juce::String name)
{
    auto* workspace = getWorkspace (index);

    if (workspace == nullptr)
        return;

    if (name.isEmpty())
    {
        name = workspace->getName();

        // A cancelled question puts the current name back, so the comparison below finds no
        // difference and the project stays unmarked.
        if (! ProjectDialogs::askName ("Rename Workspace", "Workspace Name:", name))
            name = workspace->getName();
    }

    // Compared before setName, since afterwards the two names would always match.
    if (workspace->getName() != name)
        markProjectChanged();

    workspace->setName (name);
    sendChangeMessage();
}

void WorkspaceManager::deleteWorkspace (int index)
{
    auto* workspace = getWorkspace (index);

    if (workspace == nullptr)
        return;

    if (workspace == getActiveWorkspace())
        active = nullptr;

    // The question runs a modal loop, in which a project load may replace the list.
    juce::WeakReference<Workspace> asked (workspace);

    // The order of the two tests matters: the weak reference is looked at after the question has
    // returned, when the workspace may be gone.
    if (! ProjectDialogs::confirm ("Delete Workspace", "Do you want to delete the workspace " + workspace->getName() + "?")
        || asked == nullptr)
        return;

    // Deletes the workspace too, as the array owns its objects.
    workspaces.removeObject (asked.get());
    markProjectChanged();
    sendChangeMessage();
}

void WorkspaceManager::saveToValueTree (juce::ValueTree workspacesTree) const
{
    for (auto* workspace : workspaces)
    {
        // A ValueTree is a handle to shared data, so children appended to the by-value parameter
        // arrive in the caller's tree.
        juce::ValueTree tree (managerWorkspaceType);
        workspace->saveToValueTree (tree);
        workspacesTree.appendChild (tree, nullptr);
    }
}

void WorkspaceManager::loadFromValueTree (const juce::ValueTree& workspacesTree)
{
    // A "Workspaces" tree without children passes this test and empties the list.
    if (! workspacesTree.hasType (workspacesType))
        return;

    // Deleting the old workspaces also clears the weak active reference.
    for (int i = workspaces.size(); --i >= 0;)
        workspaces.remove (i);

    for (const auto& child : workspacesTree)
    {
        if (! child.hasType (managerWorkspaceType))
            continue;

        workspaces.add (new Workspace (mainComponent))->loadFromValueTree (child);
    }

    sendChangeMessage();
}

//==============================================================================
void WorkspaceManager::getAllCommands (juce::Array<juce::CommandID>& commands)
{
    commands.add (addNewWorkspace);
    commands.add (updateActiveWorkspaceCommand);

    // All ten are offered however many workspaces exist, so a command keeps its id as the list
    // grows or shrinks.
    for (int k = 0; k < numRecallCommands; ++k)
        commands.add (recallFirstWorkspace + k);
}

void WorkspaceManager::getCommandInfo (juce::CommandID id, juce::ApplicationCommandInfo& info)
{
    const juce::String category ("Workspaces");

    if (id == addNewWorkspace)
    {
        info.setInfo ("Add New Workspace", "Create a new workspace to save the current window layout", category, 0);
    }
    else if (id == updateActiveWorkspaceCommand)
    {
        info.setInfo ("Update Active Workspace", "Update the active workspace with the current window layout", category, 0);
    }
    else if (id >= recallFirstWorkspace && id < recallFirstWorkspace + numRecallCommands)
    {
        // Turns the id into the number shown to the user: 0x100574 - 0x100572 + 1 is workspace 3.
        const auto number = (int) (id - recallFirstWorkspace) + 1;
        info.setInfo ("Recall Workspace " + juce::String (number), "Recall the layout of workspace number " + juce::String (number),
                      category, 0);
        // The remainder gives workspace 10 the 0 key: Alt+1 to Alt+9, then Alt+0.
        info.addDefaultKeypress ('0' + number % 10, juce::ModifierKeys::altModifier);
    }
}

bool WorkspaceManager::perform (const InvocationInfo& invocation)
{
    const auto id = invocation.commandID;

    if (id == addNewWorkspace)
        addWorkspace();
    else if (id == updateActiveWorkspaceCommand)
        updateActiveWorkspace();
    else if (id >= recallFirstWorkspace && id < recallFirstWorkspace + numRecallCommands)
        recallWorkspace ((int) (id - recallFirstWorkspace)); // a number beyond the list does nothing
    else
        return false;

    return true;
}
