#pragma once

#include <juce_data_structures/juce_data_structures.h>

class DataModule;
class GlobalSnapshot;

// Which parts of a global snapshot a recall leaves alone: one boolean item per
// aspect of the rig (gains, mutes, routing, tempo, window layout, ...) and one
// per processor. A set item means "leave this alone"; an absent or false item
// means "recall it", so a new filter recalls everything.
//
// State tree: "SnapshotFilter" with the children "GlobalFilter" (aspect keys)
// and "PluginFilter" (processor ids as unsigned decimal property names). The
// keys keep their stored spellings ("midiModifers" included): project files
// and filter presets rely on them.
//
// Message thread only.
class GlobalSnapshotFilter
{
public:
    // The eighteen aspect keys, in the order selectAll and deselectAll write them.
    struct Keys
    {
        static const juce::Identifier pluginSettings, chainSettings, chainOrder, chainEffectType,
                                      bypassProcessing, pluginGain, midiMute, audioMute, midiPatch,
                                      audioPatch, midiModifers, midiFilter, midiKeyZone, controllerMap,
                                      workspace, viewSet, tempoSync, pluginProgramChunk;

        static const juce::Array<juce::Identifier>& all();
    };

    GlobalSnapshotFilter();
    ~GlobalSnapshotFilter();

    bool isFiltered (const juce::Identifier& key) const;
    void setFiltered (const juce::Identifier& key, bool shouldBeFiltered);

    bool isProcessorFiltered (int processorId) const;
    void setProcessorFiltered (int processorId, bool shouldBeFiltered);

    // Groups of the filter editor: 0 none, 1 some, 2 all of the group's keys
    // set. "Controllermaps" counts no keys (it is always 0), but setting it
    // sets "controllerMap".
    int getGroupState (const juce::String& groupName) const;
    void setGroupState (const juce::String& groupName, bool shouldBeFiltered);

    // Every aspect key, then every plug-in and every chain present now.
    void selectAll (DataModule&);
    void deselectAll (DataModule&);

    // Takes the other filter's state; name and owner stay.
    void copyFrom (const GlobalSnapshotFilter& other);

    const juce::String& getName() const noexcept { return name; }
    void setName (const juce::String& newName) { name = newName; }

    void setOwner (GlobalSnapshot* snapshot);

    // Stored form: property "name" on the target and the state tree as its
    // first child. A filter without state tree adds no child.
    void saveToValueTree (juce::ValueTree& target) const;
    void loadFromValueTree (const juce::ValueTree& stored);

    const juce::ValueTree& getState() const noexcept { return tree; }

private:
    void setAll (DataModule&, bool shouldBeFiltered);
    void notifyOwner();
    static juce::Identifier processorKey (int processorId);

    juce::WeakReference<GlobalSnapshot> owner;
    juce::ValueTree tree;
    juce::String name;
};
