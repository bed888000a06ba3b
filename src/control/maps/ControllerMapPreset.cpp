/*
 * Captures the assignments a controller's map holds for one controllable as a detached ValueTree,
 * stores and reloads such snapshots, and shows them as rows of a list box. The list owns the
 * presets, and a preset's type id decides which controllables it fits. setCurrentControllable has
 * to run before the list is used, because greying and applying both work from the ids it stores. A
 * double click leads to applyMapPreset of the owner's active map, which gets the preset and the
 * current controllable's id.
 */
#include "control/maps/ControllerMapPreset.h"
#include "control/maps/ControlAssignment.h"
#include "control/maps/ControllerMap.h"
#include "control/KsControllable.h"
#include "control/KsController.h"
#include "storage/ObjectIds.h"
#include "storage/StoredList.h"

namespace
{
    // These strings are the stored format, so changing one makes the matching part of existing
    // data unreadable.
    const juce::Identifier presetsType ("Presets");
    const juce::Identifier mapPresetType ("MapPreset");
    const juce::Identifier dataType ("ControllerMapPreset");
    const juce::Identifier presetAssignmentsType ("Assignments");
    const juce::Identifier presetAssignmentType ("Assignment");
    const juce::Identifier presetNameKey ("Name");
    const juce::Identifier typeIdKey ("TypeId");
    const juce::Identifier presetControllerIdKey ("ControllerId");
    const juce::Identifier presetSelectModeKey ("SelectMode");
    const juce::Identifier presetParentControllerIdKey ("ParentControllerId");
}

void ControllerMapPreset::capture (KsController& controller, ControllerMap& map, KsControllable& controllable)
{
    typeId = controllable.getTypeId();
    controllerId = controller.getUid();
    const auto controllableId = controllable.getControllableId();

    // Starts a new tree instead of emptying the old one: a ValueTree is a shared handle, so a tree
    // handed out earlier by getAssignmentsTree keeps the former capture.
    data = juce::ValueTree (dataType);
    data.setProperty (typeIdKey, typeId, nullptr);
    // Widened to 64 bits so that large ids stay positive: 0xffffffff is stored as 4294967295, not
    // -1.
    data.setProperty (presetControllerIdKey, (juce::int64) controllerId, nullptr);
    // This copy of the name is the one at the time of the capture. A later setName does not reach
    // it, and loadFromTree takes the name from the outer tree.
    data.setProperty (presetNameKey, name, nullptr);
    data.setProperty (presetSelectModeKey, map.getSelectMode (controllableId), nullptr);

    data.appendChild (makeStoredList (presetAssignmentsType, presetAssignmentType, map.getAssignmentsOfControllable (controllableId),
                                      [] (ControlAssignment& a, juce::ValueTree& stored) { a.saveState (stored); }),
                      nullptr);
}

// The tree is taken by value, but it is a reference-counted handle, so the properties land in the
// caller's tree.
void ControllerMapPreset::saveToTree (juce::ValueTree tree) const
{
    tree.setProperty (presetNameKey, name, nullptr);
    tree.setProperty (typeIdKey, typeId, nullptr);
    tree.setProperty (presetControllerIdKey, (juce::int64) controllerId, nullptr);

    // A node can have only one parent, so a copy is appended and data stays with the preset. A
    // preset that has captured nothing is stored without the child.
    if (data.isValid())
        tree.appendChild (data.createCopy(), nullptr);
}

void ControllerMapPreset::loadFromTree (const juce::ValueTree& tree)
{
    // The present values serve as fallbacks, so a missing property leaves its field as it was.
    name = tree.getProperty (presetNameKey, name).toString();
    typeId = tree.getProperty (typeIdKey, typeId).toString();
    controllerId = (juce::uint32) objectIds::fromStored (tree.getProperty (presetControllerIdKey), (juce::int32) controllerId);

    const auto stored = tree.getChildWithName (dataType);
    // Copied so that a later setParentControllerId does not write into the tree that was loaded. A
    // tree without captured data also drops what the preset held before.
    data = stored.isValid() ? stored.createCopy() : juce::ValueTree();
}

// The result shares its nodes with data, so changing it changes the preset.
juce::ValueTree ControllerMapPreset::getAssignmentsTree() const
{
    return data.getChildWithName (presetAssignmentsType);
}

void ControllerMapPreset::setParentControllerId (juce::uint32 uid)
{
    // The loop variable copies the handle, not the node, so the property is set inside data.
    // Without a capture the tree is invalid and the loop does nothing. getControllerId still
    // reports the id from the capture or load.
    for (auto stored : getAssignmentsTree())
        stored.setProperty (presetParentControllerIdKey, (juce::int64) uid, nullptr);
}

//==============================================================================
ControllerMapPresetList::ControllerMapPresetList (KsController* ownerController)
    : owner (ownerController)
{
}

// Appends a list without looking for an existing one, while loadFromTree reads only the first, so
// the tree must come in without a "Presets" child.
void ControllerMapPresetList::saveToTree (juce::ValueTree mapPresetsTree) const
{
    mapPresetsTree.appendChild (makeStoredList (presetsType, mapPresetType, presets,
                                                [] (ControllerMapPreset& p, juce::ValueTree& stored) { p.saveToTree (stored); }),
                                nullptr);
}

void ControllerMapPresetList::loadFromTree (const juce::ValueTree& mapPresetsTree)
{
    // Deletes the presets, so pointers obtained from getPreset or newPreset end here. If the tree
    // has no "Presets" child, the list stays empty.
    presets.clear();

    for (const auto& stored : mapPresetsTree.getChildWithName (presetsType))
        newPreset()->loadFromTree (stored);
}

void ControllerMapPresetList::setParentControllerId (juce::uint32 uid)
{
    for (auto* preset : presets)
        preset->setParentControllerId (uid);
}

// The list owns the new preset, which has no name, type or data until the caller fills it.
ControllerMapPreset* ControllerMapPresetList::newPreset()
{
    return presets.add (new ControllerMapPreset());
}

// The comparison is case-sensitive: "Pad" and "pad" are two presets.
int ControllerMapPresetList::findPresetByName (const juce::String& name, const juce::String& typeId) const
{
    for (int i = 0; i < presets.size(); ++i)
        if (presets[i]->getName() == name && presets[i]->getTypeId() == typeId)
            return i;

    return -1;
}

// The type is looked up once, here, and is not followed afterwards; call this again when the
// controllable changes. The id is kept even if no controllable is found.
void ControllerMapPresetList::setCurrentControllable (const juce::String& controllableId)
{
    currentControllableId = controllableId;
    auto* controllable = owner != nullptr ? owner->findControllable (controllableId) : nullptr;
    currentTypeId = controllable != nullptr ? controllable->getTypeId() : juce::String();
}

bool ControllerMapPresetList::isPresetForCurrentType (int index) const
{
    auto* preset = getPreset (index);
    return preset != nullptr && preset->getTypeId() == currentTypeId;
}

void ControllerMapPresetList::applyPresetToCurrentControllable (int index)
{
    // The type is not tested here, so the map also receives presets of another type; the rule that
    // those change nothing rests with applyMapPreset.
    if (auto* map = owner != nullptr ? owner->getActiveMap() : nullptr)
        map->applyMapPreset (getPreset (index), currentControllableId);
}

void ControllerMapPresetList::paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool rowIsSelected)
{
    // A list box also paints the empty rows below its last item; for those the array gives null.
    auto* preset = getPreset (row);

    if (preset == nullptr)
        return;

    auto& lookAndFeel = juce::LookAndFeel::getDefaultLookAndFeel();

    if (rowIsSelected)
        g.fillAll (lookAndFeel.findColour (juce::TextEditor::highlightColourId));

    g.setColour (isPresetForCurrentType (row) ? lookAndFeel.findColour (juce::ListBox::textColourId)
                                              : juce::Colour (otherTypeTextColour));
    // The text scales with the row: a height of 20 gives a font height of 14.
    g.setFont ((float) height * 0.7f);
    g.drawText (preset->getName(), 3, 0, width - 3, height, juce::Justification::centredLeft, true);
}

void ControllerMapPresetList::listBoxItemDoubleClicked (int row, const juce::MouseEvent&)
{
    applyPresetToCurrentControllable (row);
}
