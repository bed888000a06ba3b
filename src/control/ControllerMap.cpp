/*
 * Everything here works on one owned array of assignments, filtered by controllable id or taken
 * whole for attaching and detaching. Values and connections are left to the assignments
 * themselves; the map reports only removals and renames to its change listeners.
 */
#include "ControllerMap.h"
#include "ControlAssignment.h"
#include "ObjectIds.h"

namespace
{
    constexpr juce::int32 touchAndTurnParameterId = 0x201401;
}

ControllerMap::ControllerMap (DataModule* data)
    : mapId (objectIds::newMapId()), dataModule (data)
{
}

ControllerMap::~ControllerMap()
{
    // The assignments are deleted while weak references to this map still resolve; after the next
    // step those references read null.
    assignments.clear();
    masterReference.clear();
}

void ControllerMap::removeAssignmentsOfControllable (const juce::String& controllableId)
{
    // Removing shifts later entries down, so the walk starts at the end: after removing index 1 of
    // 3, old index 2 moves to 1 and has already been checked.
    for (int i = assignments.size(); --i >= 0;)
        if (auto* assignment = assignments[i]; assignment != nullptr && assignment->isControllable (controllableId))
            assignments.remove (i);

    sendChangeMessage();
}

ControlAssignment* ControllerMap::getTouchAndTurnAssignment (const juce::String& controllableId) const
{
    for (auto* assignment : assignments)
        if (assignment->matchesParameter (controllableId, touchAndTurnParameterId))
            return assignment;

    return nullptr;
}

void ControllerMap::refreshFeedback (const juce::String& controllableId)
{
    // Indexed, and checked each step: feedback callbacks may change the map.
    for (int i = 0; i < assignments.size(); ++i)
        if (auto* assignment = assignments[i]; assignment->isControllable (controllableId))
            assignment->sendCurrentValue (nullptr);
}

void ControllerMap::detachAll()
{
    for (auto* assignment : assignments)
        assignment->detach();
}

void ControllerMap::attachAll()
{
    for (int i = 0; i < assignments.size(); ++i)
        assignments[i]->attach();
}

void ControllerMap::setName (const juce::String& newName)
{
    name = newName;
    sendChangeMessage();
}
