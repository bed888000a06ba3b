#pragma once

#include <juce_data_structures/juce_data_structures.h>
#include <juce_events/juce_events.h>

class ControlAssignment;
class ControllerManager;
class ControllerMapPreset;
class DataModule;
class KsControl;
class KsControllable;

// A named set of control assignments: which control drives which parameter of
// which controllable, through which transformation. Only the active map's
// assignments are attached to controls and controllables. The map also keeps,
// per controllable, the "Only If Selected" flag, and offers the map editor's
// two bulk operations: "Apply to all" and applying a map preset.
//
// Message thread only.
class ControllerMap : public juce::ChangeBroadcaster
{
public:
    explicit ControllerMap (DataModule* data);
    ~ControllerMap() override;

    // "Name", "mapId", then "Assignments" with one "Assignment" per assignment
    // in map order, followed by those kept for missing controllables.
    virtual void saveState (juce::ValueTree tree);

    // Adds the stored assignments whose control and controllable still exist.
    // Those of a controllable that is not here (a plug-in not installed) are
    // kept as stored and saved again; those of a missing control are dropped
    // silently. withNameAndId false keeps this map's own name and id (a
    // duplicate). An invalid tree does nothing.
    virtual void loadState (const juce::ValueTree& tree, bool withNameAndId);

    // An existing assignment of the same control, id text and parameter is
    // returned as it is (after resending its value). Otherwise one is created
    // and a change message sent; null when no controllable has that id. Only
    // the active map's new assignments stay attached.
    ControlAssignment* addAssignment (juce::WeakReference<KsControl> control, const juce::String& controllableId,
                                      juce::int32 parameterId);

    // The first match only, with a change message; nothing when none matches.
    void removeAssignment (juce::WeakReference<KsControl> control, const juce::String& controllableId,
                           juce::int32 parameterId);

    // Every assignment of the control; without a change message (learning
    // reassigns the control right after), or with one per removal.
    void removeAssignmentsOfControl (juce::WeakReference<KsControl> control);
    void removeAssignmentsOfControlNotifying (juce::WeakReference<KsControl> control);

    // Removes and deletes every assignment of that id (each detaches itself),
    // then sends one change message, also when none was removed.
    void removeAssignmentsOfControllable (const juce::String& controllableId);

    // Every assignment that drives this very object, with one change message.
    void removeAssignmentsOf (const KsControllable* controllable);

    ControlAssignment* findAssignment (KsControl* control, const juce::String& controllableId, juce::int32 parameterId) const;
    bool hasAssignment (juce::WeakReference<KsControl> control, const juce::String& controllableId, juce::int32 parameterId) const;
    bool hasParameterAssignment (const juce::String& controllableId, juce::int32 parameterId) const;
    int countAssignmentsOfControl (juce::WeakReference<KsControl> control) const;
    juce::Array<ControlAssignment*> getAssignmentsOfControllable (const juce::String& controllableId) const;
    int getNumAssignments() const noexcept { return assignments.size(); }
    ControlAssignment* getAssignment (int index) const noexcept { return assignments[index]; }

    // The first assignment of controllableId to Touch'n Turn (0x201401).
    ControlAssignment* getTouchAndTurnAssignment (const juce::String& controllableId) const;

    // "Only If Selected" per controllable; an unknown id reads as false. With
    // applyToAssignments the flag also goes into the transformation of every
    // assignment of that id. No change message.
    bool getSelectMode (const juce::String& controllableId) const;
    void setSelectMode (const juce::String& controllableId, bool on, bool applyToAssignments);

    // "Apply to all": the controls and parameter ids of this controllable's
    // assignments are given to every other controllable of its type (every
    // chain, or every plug-in of the same type), replacing their own, and all
    // of them become "Only If Selected". Transformation settings are not
    // copied.
    void applyToAllOfSameType (const juce::String& controllableId);

    // Replaces the controllable's assignments by the preset's. A preset of
    // another type than the controllable changes nothing.
    void applyMapPreset (ControllerMapPreset* preset, const juce::String& controllableId);

    // Every assignment with that id, in map order, sends its parameter's
    // present value to its control with no source.
    void refreshFeedback (const juce::String& controllableId);

    void detachAll();
    void attachAll();

    const juce::String& getName() const noexcept { return name; }
    void setName (const juce::String& newName);
    juce::int32 getMapId() const noexcept { return mapId; }

private:
    ControllerManager* getManager() const;
    void markProjectChanged() const;
    bool isActive() const;
    KsControllable* findControllable (const juce::String& controllableId) const;
    void removeAssignmentsWhere (const std::function<bool (ControlAssignment&)>& matches, bool notifyEach);

    juce::OwnedArray<ControlAssignment> assignments;
    // Stored assignments of controllables that are not here (a plug-in that
    // is not installed on this machine): kept as read and saved again, as
    // global snapshots keep the entries of such plug-ins.
    juce::Array<juce::ValueTree> assignmentsOfMissingControllables;
    juce::HashMap<juce::String, bool> selectModes;
    juce::int32 mapId;
    juce::String name;
    DataModule* dataModule;

    JUCE_DECLARE_WEAK_REFERENCEABLE (ControllerMap)
    JUCE_DECLARE_NON_COPYABLE (ControllerMap)
};
