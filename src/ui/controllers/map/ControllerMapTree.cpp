/*
 * Builds the rows of the tree from the manager's parameter tree and answers the rows' questions
 * and clicks against the manager's active map. The active map is fetched afresh on each call and
 * the current control is held by weak reference, so the methods check for null before using either
 * and then do nothing, or answer false or null. Rows keep no assignment state: they ask again
 * whenever they paint, so a repaint is enough after the current control changes. A change message
 * from the manager goes further and rebuilds the rows through refresh().
 */
#include "ui/controllers/map/ControllerMapTree.h"

#include "control/ControllerManager.h"
#include "control/KsControl.h"
#include "control/KsController.h"
#include "control/maps/ControlAssignment.h"
#include "control/maps/ControllerMap.h"
#include "control/maps/ControllerMapPreset.h"
#include "ui/controllers/map/ControlTransformationEditor.h"
#include "ui/controllers/map/ControllerMapPresetListBox.h"
#include "ui/controllers/map/ControllerMapTreeItem.h"

// The manager may be null, and the tree then stays empty. The hidden root has to be open, because
// its children are shown only under an open item. Listening starts last, when the rows are already
// built.
ControllerMapTree::ControllerMapTree (ControllerManager* controllerManager)
    : juce::TreeView ("mapTree"), manager (controllerManager), rootItem (std::make_unique<ControllerMapTreeItem> (*this))
{
    setRootItemVisible (false);
    setOpenCloseButtonsVisible (false);
    setIndentSize (10);
    setRootItem (rootItem.get());
    rootItem->setOpen (true);
    refresh();

    if (manager != nullptr)
        manager->addChangeListener (this);
}

// TreeView holds a plain pointer to the root item, and its own destructor runs after this class's
// members are gone. The root is therefore detached before it is deleted.
ControllerMapTree::~ControllerMapTree()
{
    if (manager != nullptr)
        manager->removeChangeListener (this);

    setRootItem (nullptr);
    rootItem.reset();
}

void ControllerMapTree::refresh()
{
    // Has to be read before the rows are deleted. The true adds the scroll position, and rows are
    // matched again by getUniqueName(), since the rebuilt items are new objects.
    const auto openness = getOpennessState (true);
    rootItem->clearSubItems();

    if (manager != nullptr)
        for (const auto& child : manager->createParameterTree())
            rootItem->addSubItem (buildItem (child).release());

    // The false leaves the selection out of what is restored.
    if (openness != nullptr)
        restoreOpennessState (*openness, false);

    repaint();
}

// Builds the row for a node and, by recursion, the rows below it. addSubItem() takes ownership of
// a plain pointer, hence release(). A node without children gives a row without sub-items, which
// the item class treats as a parameter and not as a group.
std::unique_ptr<ControllerMapTreeItem> ControllerMapTree::buildItem (const juce::ValueTree& node)
{
    auto item = std::make_unique<ControllerMapTreeItem> (*this);
    item->setNode (node);

    for (const auto& child : node)
        item->addSubItem (buildItem (child).release());

    return item;
}

void ControllerMapTree::setCurrentControl (KsControl* control)
{
    currentControl = control;
    repaint();
}

KsControl* ControllerMapTree::getCurrentControl() const
{
    return currentControl.get();
}

void ControllerMapTree::toggleAssignment (const juce::String& controllableId, int parameterId, bool exclusive)
{
    auto* control = currentControl.get();
    auto* map = manager != nullptr ? manager->getActiveMap() : nullptr;

    // The row's click handler passes its ids on unchecked, so rows that cannot be mapped are
    // turned away here. The test on the ids is the reverse of ControllerMapTreeItem::isMappable().
    if (control == nullptr || map == nullptr || controllableId == "unknown" || parameterId < 0)
        return;

    // Tested before the exclusive case, so a plain click on an assigned parameter removes that one
    // assignment and leaves the control's others. With a control on parameters 3 and 5, clicking 3
    // leaves 5. Clicking 7 instead leaves just 7, or 3, 5 and 7 if the click was not exclusive.
    if (isAssignedToCurrentControl (controllableId, parameterId))
    {
        map->removeAssignment (control, controllableId, parameterId);
        return;
    }

    // A plain click moves the control to the new parameter; a control of an
    // "Only If Selected" processor drives whichever of them is selected, so
    // it keeps its other assignments.
    if (exclusive && ! map->getSelectMode (controllableId))
        clearCurrentControlMappings();

    map->addAssignment (control, controllableId, parameterId);
}

bool ControllerMapTree::isAssignedToCurrentControl (const juce::String& controllableId, int parameterId) const
{
    auto* map = manager != nullptr ? manager->getActiveMap() : nullptr;
    auto* control = currentControl.get();
    return map != nullptr && control != nullptr && map->hasAssignment (control, controllableId, parameterId);
}

bool ControllerMapTree::isAssignedToAnyControl (const juce::String& controllableId, int parameterId) const
{
    auto* map = manager != nullptr ? manager->getActiveMap() : nullptr;
    return map != nullptr && map->hasParameterAssignment (controllableId, parameterId);
}

// Without an active map the answer is false, so the row's button shows as off.
bool ControllerMapTree::getSelectMode (const juce::String& controllableId) const
{
    auto* map = manager != nullptr ? manager->getActiveMap() : nullptr;
    return map != nullptr && map->getSelectMode (controllableId);
}

void ControllerMapTree::toggleSelectMode (const juce::String& controllableId)
{
    if (auto* map = manager != nullptr ? manager->getActiveMap() : nullptr)
        map->setSelectMode (controllableId, ! map->getSelectMode (controllableId), true);
}

void ControllerMapTree::applyToAll (const juce::String& controllableId)
{
    if (auto* map = manager != nullptr ? manager->getActiveMap() : nullptr)
        map->applyToAllOfSameType (controllableId);
}

// The preset is saved through the controller that the current control belongs to, so without a
// current control nothing happens. The map handed over is null when there is no manager or no
// active map.
void ControllerMapTree::saveMapPreset (const juce::String& controllableId)
{
    auto* control = currentControl.get();

    if (auto* controller = control != nullptr ? control->getController() : nullptr)
        controller->saveMapPreset (controllableId, manager != nullptr ? manager->getActiveMap() : nullptr);
}

void ControllerMapTree::showMapPresets (const juce::String& controllableId, juce::Component& button)
{
    auto* control = currentControl.get();
    auto* controller = control != nullptr ? control->getController() : nullptr;

    if (controller == nullptr || controller->getMapPresetList() == nullptr)
        return;

    // The preset list is told which controllable it is for before the list box is built on the
    // same controller.
    controller->getMapPresetList()->setCurrentControllable (controllableId);
    // The call-out takes ownership of the list box and this call returns at once. With no parent
    // component given, the area has to be in screen coordinates.
    juce::CallOutBox::launchAsynchronously (std::make_unique<ControllerMapPresetListBox> (*controller, controllableId),
                                            button.getScreenBounds(), nullptr);
}

// Null when there is no active map, no current control or no assignment between the control and
// this parameter. showTransformEditor() relies on that to ignore clicks on unassigned rows.
ControllerTransformOptions* ControllerMapTree::getAssignmentTransform (const juce::String& controllableId, int parameterId) const
{
    auto* map = manager != nullptr ? manager->getActiveMap() : nullptr;
    auto* control = currentControl.get();

    if (map == nullptr || control == nullptr)
        return nullptr;

    auto* assignment = map->findAssignment (control, controllableId, parameterId);
    return assignment != nullptr ? assignment->getTransform() : nullptr;
}

void ControllerMapTree::clearCurrentControlMappings()
{
    auto* map = manager != nullptr ? manager->getActiveMap() : nullptr;

    if (auto* control = currentControl.get(); control != nullptr && map != nullptr)
        map->removeAssignmentsOfControl (control);
}

void ControllerMapTree::showTransformEditor (const juce::String& controllableId, int parameterId, juce::Rectangle<int> screenArea)
{
    auto* transform = getAssignmentTransform (controllableId, parameterId);

    if (transform == nullptr)
        return;

    auto editor = std::make_unique<ControlTransformationEditor>();
    editor->setTransform (transform);
    // The call-out stays open after this method returns, and the assignment can be removed in the
    // meantime.
    editor->closeWhenTransformIsGone();
    // The callback holds the manager weakly and does not capture the tree, because the editor may
    // still be open when either of them is gone.
    editor->onEdit = [weakManager = juce::WeakReference<ControllerManager> (manager)] {
        if (auto* m = weakManager.get())
            m->markProjectChanged();
    };

    juce::CallOutBox::launchAsynchronously (std::move (editor), screenArea, nullptr);
}
