// The filter presets of the global snapshot filter editor and the default
// filter of new snapshots, kept in "filterPresets.xml".
#include "ui/panels/snapshots/GlobalSnapshotFilterEditor.h"
#include "storage/SettingsWrites.h"

#include "storage/AppSettings.h"
#include "processors/snapshots/GlobalSnapshot.h"
#include "processors/snapshots/GlobalSnapshotList.h"
#include "project/DataModule.h"
#include "storage/RefusedFile.h"
#include "storage/SafeXmlFile.h"

namespace
{
// Node types written to the file. Reading goes by the position of the children: the default filter
// first, then the presets in list order.
const juce::Identifier presetsType ("GlobalSnapshotFilterPresets");
const juce::Identifier filterType ("GlobalSnapshotFilter");
} // namespace

juce::File GlobalSnapshotFilterEditor::getPresetsFile()
{
    return getSettingsFolderFile ("filterPresets.xml");
}

// Child 0 goes into the list's default filter and each later child becomes a preset, so three
// children give the default and two presets. Presets are appended without clearing the array, so a
// second call on the same editor would double them.
void GlobalSnapshotFilterEditor::readPresets()
{
    const auto file = getPresetsFile();

    if (! file.exists())
        return;

    // A damaged or hostile file changes nothing: no presets, the default
    // filter as it was. It is kept aside, as the next preset saved would
    // otherwise replace it.
    juce::String error;
    const auto tree = SafeXmlFile::readValueTree (file, error);

    if (! tree.isValid())
    {
        RefusedFile::setAside (file, "the filter presets were not read (" + error + ")");
        return;
    }

    auto* list = dataModule->getGlobalSnapshotList();

    for (int i = 0; i < tree.getNumChildren(); ++i)
    {
        if (i == 0)
        {
            // Without a list the first child is still skipped, so that it does not turn up among
            // the presets.
            if (list != nullptr)
                list->getDefaultFilter().loadFromValueTree (tree.getChild (0));

            continue;
        }

        auto* preset = presets.add (new GlobalSnapshotFilter());
        preset->loadFromValueTree (tree.getChild (i));
    }
}

bool GlobalSnapshotFilterEditor::writePresets()
{
    juce::ValueTree tree (presetsType);

    auto add = [&tree] (const GlobalSnapshotFilter& filter) {
        juce::ValueTree child (filterType);
        filter.saveToValueTree (child);
        tree.appendChild (child, nullptr);
    };

    if (auto* list = dataModule->getGlobalSnapshotList())
        add (list->getDefaultFilter());

    for (auto* preset : presets)
        add (*preset);

    juce::String error;

    // The tree was made with a type, so createXml returns an element that can be dereferenced
    // here.
    if (const auto xml = tree.createXml(); SettingsWrites::write (*xml, getPresetsFile(), error))
        return true;

    juce::Logger::writeToLog ("The filter presets were not saved: " + error);
    return false;
}

void GlobalSnapshotFilterEditor::useAsDefaultFilter()
{
    auto* list = dataModule->getGlobalSnapshotList();

    if (snapshot == nullptr || list == nullptr)
        return;

    list->setDefaultFilter (&snapshot->getFilter());
    writePresets();
}

void GlobalSnapshotFilterEditor::saveNewPreset()
{
    auto* list = dataModule->getGlobalSnapshotList();

    if (snapshot == nullptr || list == nullptr || list->askForName == nullptr)
        return;

    auto preset = std::make_unique<GlobalSnapshotFilter>();
    // The filter is copied before the name is asked for, so the preset holds the state at the time
    // of the request even if the filter or the snapshot changes while the dialog is open.
    preset->copyFrom (snapshot->getFilter());
    juce::String name ("Preset");

    // A false answer leaves both the list and the file as they were, and the unique_ptr frees the
    // copy.
    if (! list->askForName ("Filter Preset", "Name of preset", name))
        return;

    // The dialog may have outlived the snapshot.
    if (snapshot == nullptr)
        return;

    preset->setName (name);
    presets.add (preset.release());
    writePresets();
}

void GlobalSnapshotFilterEditor::loadPreset (int index)
{
    if (snapshot == nullptr || ! juce::isPositiveAndBelow (index, presets.size()))
        return;

    // The preset is copied into the live filter, so later edits to the snapshot do not alter the
    // preset. Nothing is written to the presets file.
    snapshot->getFilter().copyFrom (*presets[index]);
    repaintTrees();
}

void GlobalSnapshotFilterEditor::deletePreset (int index)
{
    if (snapshot == nullptr)
        return;

    // The OwnedArray deletes the preset and ignores an index outside its range. Later presets move
    // down by one, so ids from a menu built earlier no longer match; the menu is built afresh for
    // each opening.
    presets.remove (index);
    writePresets();
}

juce::PopupMenu GlobalSnapshotFilterEditor::createPresetsMenu() const
{
    juce::PopupMenu load, remove;
    // The cap keeps the last load id at 0x1fffff, one below the first delete id.
    const auto shown = juce::jmin (presets.size(), (int) maxPresetsInMenu);

    for (int i = 0; i < shown; ++i)
    {
        // The id carries the preset's index: preset 2 is loaded by 0x100002 and deleted by
        // 0x200002.
        load.addItem (firstLoadPresetId + i, presets[i]->getName());
        remove.addItem (firstDeletePresetId + i, presets[i]->getName());
    }

    juce::PopupMenu menu;
    menu.addItem (useAsDefaultId, "Use as Default Filter");
    menu.addItem (saveNewPresetId, "Save New Preset");
    menu.addSubMenu ("Load Preset", load);
    menu.addSubMenu ("Delete Preset", remove);
    return menu;
}

// Subtracting the start of the range gives the index back. A menu dismissed without a choice
// reports 0, which matches no branch.
void GlobalSnapshotFilterEditor::presetsMenuItemChosen (int itemId)
{
    if (itemId == useAsDefaultId)
        useAsDefaultFilter();
    else if (itemId == saveNewPresetId)
        saveNewPreset();
    else if (itemId >= firstLoadPresetId && itemId < firstLoadPresetId + maxPresetsInMenu)
        loadPreset (itemId - firstLoadPresetId);
    else if (itemId >= firstDeletePresetId && itemId < firstDeletePresetId + maxPresetsInMenu)
        deletePreset (itemId - firstDeletePresetId);
}
