#pragma once

#include <juce_data_structures/juce_data_structures.h>
#include <juce_gui_basics/juce_gui_basics.h>

class ControllerMap;
class KsController;
class KsControllable;

// How the controls of one controller are assigned to the parameters of one
// kind of controllable (every instance of a plug-in, or every chain), so that
// the layout can be put on any controllable of that kind.
//
// Message thread only.
class ControllerMapPreset
{
public:
    ControllerMapPreset() = default;

    // Takes the map's assignments of the controllable, with its type and
    // "Only If Selected" flag, as this preset's content.
    void capture (KsController& controller, ControllerMap& map, KsControllable& controllable);

    // "Name", "TypeId", "ControllerId", then the captured tree as a child.
    void saveToTree (juce::ValueTree tree) const;
    void loadFromTree (const juce::ValueTree& tree);

    // The captured "Assignments"; invalid before a capture or load.
    juce::ValueTree getAssignmentsTree() const;

    // Points every captured assignment at the controller with that uID.
    void setParentControllerId (juce::uint32 uid);

    const juce::String& getName() const noexcept { return name; }
    void setName (const juce::String& newName) { name = newName; }
    const juce::String& getTypeId() const noexcept { return typeId; }
    juce::uint32 getControllerId() const noexcept { return controllerId; }

private:
    juce::ValueTree data;
    juce::uint32 controllerId = 0;
    juce::String typeId;
    juce::String name;

    JUCE_DECLARE_NON_COPYABLE (ControllerMapPreset)
};

// The map presets that one controller owns, stored in its controller tree and
// controller file under "MapPresets" > "Presets". As the model of the map
// editor's preset list it shows every preset, those of another type than the
// controllable it is used for greyed, and applies the double-clicked one.
//
// Message thread only.
class ControllerMapPresetList : public juce::ListBoxModel
{
public:
    explicit ControllerMapPresetList (KsController* owner);

    void saveToTree (juce::ValueTree mapPresetsTree) const;

    // Replaces every preset by those of the tree.
    void loadFromTree (const juce::ValueTree& mapPresetsTree);

    // Every stored assignment of every preset names the controller with uid.
    void setParentControllerId (juce::uint32 uid);

    int getNumPresets() const noexcept { return presets.size(); }
    ControllerMapPreset* getPreset (int index) const noexcept { return presets[index]; }
    ControllerMapPreset* newPreset();

    // The first preset of that name and type, or -1: saving under a name that
    // a preset of another type has adds a preset rather than overwriting it.
    int findPresetByName (const juce::String& name, const juce::String& typeId) const;

    // The controllable the list is used for; an id that names no controllable
    // leaves no type, so every preset with a type is greyed.
    void setCurrentControllable (const juce::String& controllableId);
    const juce::String& getCurrentControllableId() const noexcept { return currentControllableId; }
    const juce::String& getCurrentTypeId() const noexcept { return currentTypeId; }

    // Whether the preset at index was made for the current controllable's
    // type; the list shows the others grey, and applying them changes nothing.
    bool isPresetForCurrentType (int index) const;

    // Applies the preset at index to the current controllable in the active
    // map; nothing without an active map.
    void applyPresetToCurrentControllable (int index);

    KsController* getOwner() const noexcept { return owner; }

    int getNumRows() override { return presets.size(); }
    void paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool rowIsSelected) override;
    void listBoxItemDoubleClicked (int row, const juce::MouseEvent&) override;

    static constexpr juce::uint32 otherTypeTextColour = 0xff555555;

private:
    juce::OwnedArray<ControllerMapPreset> presets;
    KsController* owner;
    juce::String currentControllableId;
    juce::String currentTypeId;

    JUCE_DECLARE_NON_COPYABLE (ControllerMapPresetList)
};
