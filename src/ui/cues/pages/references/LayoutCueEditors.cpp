/*
 * Lets the user pick, by name, the view set or workspace that a cue recalls. The base page owns
 * the combo and does the filling and the index arithmetic; the two derived pages supply the items,
 * the stored id and the setter. Positions link these parts: getItems, the combo ids and choose
 * must all count in the order of the source. Each derived constructor ends with its own refresh,
 * once its overrides can be called.
 */
#include "ui/cues/pages/references/LayoutCueEditors.h"

#include "cues/LayoutCues.h"
#include "project/DataModule.h"
#include "project/Workspace.h"
#include "project/WorkspaceHost.h"
#include "project/WorkspaceManager.h"
#include "ui/cues/pages/CuePageWidgets.h"
#include "ui/plugins/PluginWindowManager.h"

LayoutCueEditor::LayoutCueEditor (Cue* editedCue, DataModule* data, const juce::String& labelText,
                                  juce::Rectangle<int> comboBounds)
    : CueEditorContentBase (editedCue, data)
{
    cmbWorkspace = cuepages::makeCombo ("cmbWorkspace");
    cmbWorkspace->addListener (this);
    cuepages::addAt (*this, *cmbWorkspace, comboBounds);

    label = cuepages::makeLabel (labelText);
    cuepages::addAt (*this, *label, { 2, 5, 150, 24 });

    setSize (600, 400);
    // The derived page's sources exist only once its constructor has run: it
    // calls refresh itself.
}

LayoutCueEditor::~LayoutCueEditor()
{
    cmbWorkspace = nullptr;
    label = nullptr;
}

void LayoutCueEditor::refresh()
{
    cmbWorkspace->clear (juce::dontSendNotification);
    const auto items = getItems();

    for (int i = 0; i < (int) items.size(); ++i)
    {
        // An unnamed item is left out of the combo but still counts. If the second of three has no
        // name, the ids are 1 and 3, and id 3 still leads to index 2.
        if (items[(size_t) i].name.isNotEmpty())
            cmbWorkspace->addItem (items[(size_t) i].name, i + 1);

        if (items[(size_t) i].id == getStoredId())
            cmbWorkspace->setSelectedId (i + 1, juce::dontSendNotification);
    }
}

void LayoutCueEditor::comboBoxChanged (juce::ComboBox*)
{
    if (dataModule == nullptr || dataModule->getUiComponent() == nullptr)
        return;

    const auto index = cmbWorkspace->getSelectedId() - 1;

    // The items are read again, as the source may have shrunk since the combo was filled. With two
    // items left, id 3 gives index 2, which is out of range and becomes -1; no selection gives 0 -
    // 1 = -1 as well.
    if (choose (juce::isPositiveAndBelow (index, (int) getItems().size()) ? index : -1))
        markProjectChanged();
}

//==============================================================================
namespace
{
PluginWindowManager* viewSetsOf (DataModule* data)
{
    if (data == nullptr || data->getUiComponent() == nullptr)
        return nullptr;

    // The cast gives null when the plug-in windows are of another class, and the page then has no
    // items.
    return dynamic_cast<PluginWindowManager*> (data->getPluginWindows());
}

WorkspaceManager* workspacesOf (DataModule* data)
{
    return data != nullptr ? getWorkspaceManagerOf (data->getUiComponent()) : nullptr;
}
} // namespace

ViewSetCueEditor::ViewSetCueEditor (Cue* editedCue, DataModule* data)
    : LayoutCueEditor (editedCue, data, "View Set to recall:", { 2, 31, 283, 24 })
{
    // During the base constructor a virtual call would not reach this class, and getItems is pure
    // there.
    refresh();
}

std::vector<LayoutCueEditor::Item> ViewSetCueEditor::getItems() const
{
    std::vector<Item> items;
    auto* windows = viewSetsOf (dataModule);

    if (windows == nullptr || getCueAs<ViewSetCue>() == nullptr)
        return items;

    // Unnamed view sets must be kept in the result: dropping one here would shift the indexes that
    // choose passes to getViewSet.
    for (int i = 0; i < windows->getNumViewSets(); ++i)
        items.push_back ({ windows->getViewSet (i)->getName(), windows->getViewSet (i)->getId() });

    return items;
}

int ViewSetCueEditor::getStoredId() const
{
    auto* viewSetCue = getCueAs<ViewSetCue>();
    // The 0 is never compared with an item, since getItems is empty when the cue is of another
    // type.
    return viewSetCue != nullptr ? viewSetCue->getViewSetId() : 0;
}

bool ViewSetCueEditor::choose (int index)
{
    auto* windows = viewSetsOf (dataModule);
    auto* viewSetCue = getCueAs<ViewSetCue>();

    if (viewSetCue == nullptr || windows == nullptr)
        return false;

    viewSetCue->setViewSet (windows->getViewSet (index));
    return true;
}

WorkspaceCueEditor::WorkspaceCueEditor (Cue* editedCue, DataModule* data)
    : LayoutCueEditor (editedCue, data, "Workspace to recall:", { 5, 28, 283, 24 })
{
    refresh();
}

std::vector<LayoutCueEditor::Item> WorkspaceCueEditor::getItems() const
{
    std::vector<Item> items;
    auto* workspaces = workspacesOf (dataModule);

    if (workspaces == nullptr || getCueAs<WorkspaceCue>() == nullptr)
        return items;

    for (int i = 0; i < workspaces->getNumWorkspaces(); ++i)
        items.push_back ({ workspaces->getWorkspace (i)->getName(), workspaces->getWorkspace (i)->getId() });

    return items;
}

int WorkspaceCueEditor::getStoredId() const
{
    auto* workspaceCue = getCueAs<WorkspaceCue>();
    return workspaceCue != nullptr ? workspaceCue->getWorkspaceId() : 0;
}

bool WorkspaceCueEditor::choose (int index)
{
    auto* workspaces = workspacesOf (dataModule);
    auto* workspaceCue = getCueAs<WorkspaceCue>();

    if (workspaceCue == nullptr || workspaces == nullptr)
        return false;

    // An index of -1 hands the cue a null workspace. That still returns true, so the project is
    // marked as changed.
    workspaceCue->setWorkspace (index >= 0 ? workspaces->getWorkspace (index) : nullptr);
    return true;
}
