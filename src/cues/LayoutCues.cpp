/*
 * Runs the cues that change the controller map, the view set or the workspace, all built on one
 * stored target id. Choosing a target goes through setTargetId, which tells the listeners. A tick
 * resolves the id through managers reached from the data module, passes over a manager that is
 * null, and returns true, so the cue is done in its first step.
 */
#include "cues/LayoutCues.h"
#include "control/ControllerManager.h"
#include "storage/ObjectIds.h"
#include "project/DataModule.h"
#include "project/PluginWindowHost.h"
#include "project/Workspace.h"
#include "project/WorkspaceHost.h"
#include "project/WorkspaceManager.h"

TargetIdCue::TargetIdCue (int typeId, const char* key)
    : CueAction (typeId), idKey (key)
{
}

void TargetIdCue::saveState (juce::ValueTree tree) const
{
    CueAction::saveState (tree);
    // The key is the subclass's own, such as "mapId"; after renaming one, cues stored earlier
    // would load with id 0.
    tree.setProperty (idKey, objectIds::toStored (targetId), nullptr);
}

void TargetIdCue::loadState (juce::ValueTree tree, bool makeNewId)
{
    CueAction::loadState (tree, makeNewId);
    // Assigned directly, not through setTargetId, so this line sends no change message.
    targetId = objectIds::fromStored (tree.getProperty (idKey, 0), 0);
}

void TargetIdCue::setTargetId (juce::int32 id)
{
    targetId = id;
    sendChangeMessage();
}

//==============================================================================
ControllerMapCue::ControllerMapCue()
    : TargetIdCue (typeIdValue, "mapId")
{
    // Called here because a virtual call made in the base constructor would not reach this class's
    // override.
    updateDefaultName();
}

void ControllerMapCue::updateDefaultName()
{
    setDefaultName ("Change Controller Map");
}

Cue* ControllerMapCue::clone() const { return cloneAs<ControllerMapCue>(); }

bool ControllerMapCue::tick (CueListManager* manager, DataModule* dataModule)
{
    CueAction::tick (manager, dataModule); // counts the step for the list's repaint

    // No map with the id: setActiveMap ignores null and the map stays.
    if (auto* controllers = dataModule != nullptr ? dataModule->getControllerManager() : nullptr)
        controllers->setActiveMap (controllers->getMapById (targetId));

    return true;
}

//==============================================================================
ViewSetCue::ViewSetCue()
    : TargetIdCue (typeIdValue, "viewSetId")
{
    updateDefaultName();
}

void ViewSetCue::updateDefaultName()
{
    setDefaultName ("Recall View Set");
}

Cue* ViewSetCue::clone() const { return cloneAs<ViewSetCue>(); }

void ViewSetCue::setViewSet (const ViewSetIdentity* chosen)
{
    // Named before setTargetId announces the change, so name and id are both new when listeners
    // hear of it.
    if (chosen != nullptr)
        setDefaultName ("Recall View Set: " + chosen->getName());

    setTargetId (chosen != nullptr ? chosen->getId() : 0);
}

bool ViewSetCue::tick (CueListManager* manager, DataModule* dataModule)
{
    CueAction::tick (manager, dataModule);

    // True ends the cue at once instead of leaving it to wait for an interface to appear.
    if (dataModule == nullptr || dataModule->getUiComponent() == nullptr)
        return true;

    if (auto* windows = dataModule->getPluginWindows())
        windows->recallViewSetById (targetId);

    return true;
}

//==============================================================================
WorkspaceCue::WorkspaceCue()
    : TargetIdCue (typeIdValue, "workspaceId")
{
    updateDefaultName();
}

void WorkspaceCue::updateDefaultName()
{
    setDefaultName ("Recall Workspace");
}

Cue* WorkspaceCue::clone() const { return cloneAs<WorkspaceCue>(); }

void WorkspaceCue::setWorkspace (Workspace* chosen)
{
    // A null choice skips this and stores 0 below, so the cue keeps the name of its former
    // workspace.
    if (chosen != nullptr)
        setDefaultName ("Recall Workspace " + chosen->getName());

    setTargetId (chosen != nullptr ? chosen->getId() : 0);
}

bool WorkspaceCue::tick (CueListManager* manager, DataModule* dataModule)
{
    CueAction::tick (manager, dataModule);

    // Windows open, move and close: the message thread's work, under its lock.
    const juce::MessageManagerLock lock;

    // The lock is held from before this lookup until the return, so the message thread cannot take
    // the interface down between finding the workspace manager and using it.
    if (auto* workspaces = dataModule != nullptr ? getWorkspaceManagerOf (dataModule->getUiComponent()) : nullptr)
        workspaces->recallWorkspaceById (targetId);

    return true;
}
