#pragma once

#include <juce_events/juce_events.h>

class ControlAssignment;
class DataModule;

// A named set of control assignments: which control drives which parameter of
// which controllable, through which transformation. Only the active map's
// assignments are attached to controls and controllables.
//
// Here it holds what controllables lean on: the assignments it owns, their
// removal when a controllable goes, feedback refresh, the Touch'n Turn lookup
// and attachment. Adding assignments, learning, the stored form, "Only If
// Selected", "Apply to all" and presets join it with the controller manager's
// lookups of controllables and controls.
//
// Message thread only.
class ControllerMap : public juce::ChangeBroadcaster
{
public:
    explicit ControllerMap (DataModule* data);
    ~ControllerMap() override;

    // Removes and deletes every assignment of that id (each detaches itself),
    // then sends one change message, also when none was removed.
    void removeAssignmentsOfControllable (const juce::String& controllableId);

    // The first assignment of controllableId to Touch'n Turn (0x201401).
    ControlAssignment* getTouchAndTurnAssignment (const juce::String& controllableId) const;

    // Every assignment with that id, in map order, sends its parameter's
    // present value to its control with no source.
    void refreshFeedback (const juce::String& controllableId);

    void detachAll();
    void attachAll();

    const juce::String& getName() const noexcept { return name; }
    void setName (const juce::String& newName);
    juce::int32 getMapId() const noexcept { return mapId; }

private:
    juce::OwnedArray<ControlAssignment> assignments;
    juce::int32 mapId;
    juce::String name;
    DataModule* dataModule;

    JUCE_DECLARE_WEAK_REFERENCEABLE (ControllerMap)
    JUCE_DECLARE_NON_COPYABLE (ControllerMap)
};
