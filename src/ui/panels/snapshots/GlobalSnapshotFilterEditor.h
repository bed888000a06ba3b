#pragma once

#include "processors/snapshots/GlobalSnapshotFilter.h"
#include "ui/panels/snapshots/GSFilterProcessorsTree.h"
#include "ui/panels/snapshots/GsFilterTree.h"
#include "ui/toolkit/buttons/IconButton.h"

#include <juce_gui_basics/juce_gui_basics.h>

class DataModule;
class GlobalSnapshot;

// Shows and edits the filter of one global snapshot, live: the aspects on the
// left, the chains and plug-ins on the right, "All" and "None", and the
// presets menu. Every click changes the snapshot's filter at once. It keeps
// only a weak reference: once the snapshot is gone the trees draw no states
// and the buttons do nothing.
//
// The filter presets and the list's default filter live in the settings
// folder's "filterPresets.xml", read once when the editor is made and written
// whole (beside the file first, then renamed over it) after every change.
//
// Message thread only.
class GlobalSnapshotFilterEditor : public juce::Component,
                                   public juce::Button::Listener
{
public:
    GlobalSnapshotFilterEditor (GlobalSnapshot*, DataModule*);
    ~GlobalSnapshotFilterEditor() override;

    // Null disables the editor.
    void setSnapshot (GlobalSnapshot*);
    GlobalSnapshot* getSnapshot() const noexcept { return snapshot.get(); }

    void paint (juce::Graphics&) override;
    void resized() override;
    void buttonClicked (juce::Button*) override;

    // Presets.
    static juce::File getPresetsFile();
    void readPresets();
    // False (and logged) when the file could not be written; the list in
    // memory keeps the change all the same.
    bool writePresets();
    void useAsDefaultFilter();
    void saveNewPreset();
    void loadPreset (int index);
    void deletePreset (int index);
    const juce::OwnedArray<GlobalSnapshotFilter>& getPresets() const noexcept { return presets; }

    // The presets menu and what its items do. Loading and deleting use ids
    // of ranges that never meet, however many presets there are.
    enum PresetMenuIds
    {
        useAsDefaultId = 1,
        saveNewPresetId = 2,
        firstLoadPresetId = 0x100000,
        firstDeletePresetId = 0x200000,
        maxPresetsInMenu = 0x100000
    };
    juce::PopupMenu createPresetsMenu() const;
    void presetsMenuItemChosen (int itemId);

    juce::Label functionsLabel { "globalFilter", "Functions" };
    GSFilterProcessorsTree processorTree;
    juce::Label pluginsLabel { "pluginFilter", "Plugins" };
    GsFilterTree filterTree;
    juce::Label titleLabel { "new label", "Global Snapshot Filter:" };
    juce::Label recalledLabel { "new label", "Recalled" };
    juce::Label notRecalledLabel { "new label", "Not Recalled" };
    IconButton presetsButton { "Presets", "Filter Presets" };
    juce::TextButton allButton { "allButton" };
    juce::TextButton noneButton { "noneButton" };

private:
    void repaintTrees();

    juce::WeakReference<GlobalSnapshot> snapshot;
    DataModule* dataModule;
    juce::OwnedArray<GlobalSnapshotFilter> presets;

    JUCE_DECLARE_NON_COPYABLE (GlobalSnapshotFilterEditor)
};
