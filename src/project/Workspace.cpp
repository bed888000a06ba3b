/*
 * Moves a window layout between the live user interface and a few value trees, and between those
 * trees and a project's tree. capture pulls the layout from the host registered for the owner and
 * recall pushes it back; each looks the host up anew, so it may appear or go between calls. Saving
 * and loading touch only the stored members and need no host: what was loaded reaches the screen
 * at the next recall.
 */
#include "project/Workspace.h"
#include "project/WorkspaceHost.h"

namespace
{
    const juce::Identifier workspaceIdKey ("WorkspaceId");
    const juce::Identifier workspaceNameKey ("WorkspaceName");
    const juce::Identifier storedViewSetIdKey ("storedViewSetId");
    const juce::Identifier viewModeKey ("ViewMode");
    const juce::Identifier dockLayoutType ("DockablePanelLayout");
    const juce::Identifier cueListWindowsType ("CueListWindows");
    const juce::Identifier storedViewSetType ("storedViewSet");

    // The unsigned step stops sign extension: -1 is stored as 4294967295, and readWorkspaceId cuts
    // that back to the same 32 bits, -1. A missing key reads as 0.
    juce::var storeId (int id) { return (juce::int64) (juce::uint32) id; }
    int readWorkspaceId (const juce::ValueTree& tree, const juce::Identifier& key)
    {
        return (int) (juce::uint32) (juce::int64) tree.getProperty (key, 0);
    }
}

Workspace::Workspace (UiComponent* ownerComponent)
    : owner (ownerComponent),
      id (juce::Random::getSystemRandom().nextInt()),
      dockLayout (dockLayoutType),
      cueListWindows (cueListWindowsType),
      storedViewSet (storedViewSetType)
{
}

Workspace::~Workspace()
{
    // Weak references to this workspace turn null before its members are destroyed.
    masterReference.clear();
}

void Workspace::capture()
{
    auto* host = WorkspaceHost::of (owner);

    if (host == nullptr)
    {
        // Only the id is reset; the trees and the view mode keep what they held.
        storedViewSetId = -1;
        return;
    }

    storedViewSetId = host->getActiveViewSetId();
    viewMode = host->getViewMode();

    // A workspace loaded without one of its trees gets a fresh one to write into.
    if (! dockLayout.isValid())
        dockLayout = juce::ValueTree (dockLayoutType);

    host->saveDockLayout (dockLayout);

    // With no active set, the tree of an earlier capture or load stays and is still saved.
    if (storedViewSetId != -1)
    {
        if (! storedViewSet.isValid())
            storedViewSet = juce::ValueTree (storedViewSetType);

        host->saveActiveViewSet (storedViewSet);
    }

    if (! cueListWindows.isValid())
        cueListWindows = juce::ValueTree (cueListWindowsType);

    host->saveCueListWindows (cueListWindows);
}

void Workspace::recall (bool shouldRecallViewSet)
{
    auto* host = WorkspaceHost::of (owner);

    if (host == nullptr)
        return;

    if (shouldRecallViewSet)
    {
        host->recallViewSetById (storedViewSetId);

        // The stored arrangement goes only into the set it was taken from:
        // loaded into another one it would hand that set the stored name and
        // id, and two sets would answer to one id.
        if (storedViewSet.isValid() && host->getActiveViewSetId() == storedViewSetId)
            host->loadIntoActiveViewSet (storedViewSet);

        host->sendViewSetsChanged();
    }

    // Applied whether or not the view set was recalled; layoutRecalled comes last, once every part
    // has its state.
    host->setViewMode (viewMode);
    host->restoreDockLayout (dockLayout);
    host->restoreCueListWindows (cueListWindows);
    host->layoutRecalled();
}

void Workspace::recallViewSet()
{
    if (auto* host = WorkspaceHost::of (owner))
        host->recallViewSetById (storedViewSetId);
}

void Workspace::saveToValueTree (juce::ValueTree& workspaceTree) const
{
    workspaceTree.setProperty (workspaceIdKey, storeId (id), nullptr);
    workspaceTree.setProperty (workspaceNameKey, name, nullptr);
    workspaceTree.setProperty (storedViewSetIdKey, storeId (storedViewSetId), nullptr);
    workspaceTree.setProperty (viewModeKey, viewMode, nullptr);

    // Copies, because a ValueTree handle shares its node and a node has one parent: appended
    // directly, the members would become part of the caller's tree.
    for (auto* child : { &dockLayout, &cueListWindows, &storedViewSet })
        if (child->isValid())
            workspaceTree.appendChild (child->createCopy(), nullptr);
}

void Workspace::loadFromValueTree (const juce::ValueTree& workspaceTree)
{
    id = readWorkspaceId (workspaceTree, workspaceIdKey);
    name = workspaceTree.getProperty (workspaceNameKey, "").toString();
    storedViewSetId = readWorkspaceId (workspaceTree, storedViewSetIdKey);
    viewMode = (int) workspaceTree.getProperty (viewModeKey, 0);

    auto copyOf = [&workspaceTree] (const juce::Identifier& type)
    {
        // Copied so that a later capture does not write into the loaded tree. An absent child
        // gives an invalid tree, which saving skips.
        auto child = workspaceTree.getChildWithName (type);
        return child.isValid() ? child.createCopy() : juce::ValueTree();
    };

    dockLayout = copyOf (dockLayoutType);
    cueListWindows = copyOf (cueListWindowsType);
    storedViewSet = copyOf (storedViewSetType);
}
