#include "project/Workspace.h"

namespace
{
    const juce::Identifier workspaceIdKey ("WorkspaceId");
    const juce::Identifier workspaceNameKey ("WorkspaceName");
    const juce::Identifier storedViewSetIdKey ("storedViewSetId");
    const juce::Identifier viewModeKey ("ViewMode");
    const juce::Identifier dockLayoutType ("DockablePanelLayout");
    const juce::Identifier cueListWindowsType ("CueListWindows");
    const juce::Identifier storedViewSetType ("storedViewSet");

    juce::var storeId (int id) { return (juce::int64) (juce::uint32) id; }
    int readId (const juce::ValueTree& tree, const juce::Identifier& key)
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
    masterReference.clear();
}

void Workspace::capture()
{
    // No plug-in window manager holds view sets yet, so none is active; the
    // view mode, dock layout and cue list windows are written by their owners
    // once the main component stands.
    storedViewSetId = -1;
}

void Workspace::recall (bool shouldRecallViewSet)
{
    if (shouldRecallViewSet)
        recallViewSet();

    // The view mode, dock layout and cue list windows are applied by the main
    // component's parts once they stand.
}

void Workspace::recallViewSet()
{
    // The plug-in window manager recalls the view set with storedViewSetId
    // once it holds view sets.
}

void Workspace::saveToValueTree (juce::ValueTree& workspaceTree) const
{
    workspaceTree.setProperty (workspaceIdKey, storeId (id), nullptr);
    workspaceTree.setProperty (workspaceNameKey, name, nullptr);
    workspaceTree.setProperty (storedViewSetIdKey, storeId (storedViewSetId), nullptr);
    workspaceTree.setProperty (viewModeKey, viewMode, nullptr);

    for (auto* child : { &dockLayout, &cueListWindows, &storedViewSet })
        if (child->isValid())
            workspaceTree.appendChild (child->createCopy(), nullptr);
}

void Workspace::loadFromValueTree (const juce::ValueTree& workspaceTree)
{
    id = readId (workspaceTree, workspaceIdKey);
    name = workspaceTree.getProperty (workspaceNameKey, "").toString();
    storedViewSetId = readId (workspaceTree, storedViewSetIdKey);
    viewMode = (int) workspaceTree.getProperty (viewModeKey, 0);

    auto copyOf = [&workspaceTree] (const juce::Identifier& type)
    {
        auto child = workspaceTree.getChildWithName (type);
        return child.isValid() ? child.createCopy() : juce::ValueTree();
    };

    dockLayout = copyOf (dockLayoutType);
    cueListWindows = copyOf (cueListWindowsType);
    storedViewSet = copyOf (storedViewSetType);
}
