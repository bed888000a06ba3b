/*
 * Keeps the list of assignments and makes, finds, copies, stores and removes them. Loading,
 * presets and "Apply to all" go through addAssignment, which looks up the controllable through the
 * data module's ControllerManager and attaches the new assignment only if this is the active map.
 * Removal deletes from the owned array, and the assignment's destructor undoes the links. The
 * select flags live in a table of their own and are copied into a transform when its assignment is
 * made, so a flag is either set before that or applied to the assignments afterwards.
 */
#include "control/maps/ControllerMap.h"
#include "control/maps/ControlAssignment.h"
#include "control/ControllerManager.h"
#include "control/maps/ControllerMapPreset.h"
#include "control/KsControllable.h"
#include "control/KsController.h"
#include "storage/ObjectIds.h"
#include "storage/StoredList.h"
#include "storage/StoredValues.h"
#include "engine/AudioCore.h"
#include "processors/chains/ChainManager.h"
#include "processors/plugins/PluginContainer.h"
#include "processors/plugins/PluginManager.h"
#include "processors/chains/ProcessorChain.h"
#include "project/DataModule.h"

namespace
{
    const juce::Identifier mapNameKey ("Name");
    const juce::Identifier controllerMapIdKey ("mapId");
    const juce::Identifier assignmentsType ("Assignments");
    const juce::Identifier assignmentType ("Assignment");
    const juce::Identifier mapParentControllerIdKey ("ParentControllerId");
    const juce::Identifier mapControllerIdKey ("ControllerId");
    const juce::Identifier mapControllableIdKey ("ControllableId");
    const juce::Identifier mapParameterIdKey ("ParameterId");
    const juce::Identifier mapSelectModeKey ("selectMode");

    // The control a stored assignment or preset entry names by its controller's
    // uID and its own id.
    KsControl* findStoredControl (ControllerManager* manager, const juce::ValueTree& stored)
    {
        if (manager == nullptr)
            return nullptr;

        // An absent id is passed on as 0. Both callers skip the entry when no control comes back.
        const auto controlId = objectIds::fromStored (stored.getProperty (mapControllerIdKey), 0);
        const auto controllerUid = objectIds::fromStored (stored.getProperty (mapParentControllerIdKey), 0);
        return manager->findControl (controlId, controllerUid);
    }

    // Every other controllable that "Apply to all" copies to: every chain for
    // a chain, every plug-in of the same type for a plug-in.
    juce::Array<KsControllable*> controllablesOfType (DataModule* data, const juce::String& typeId)
    {
        // The controllable the copy starts from can be in this list too; applyToAllOfSameType
        // skips it.
        juce::Array<KsControllable*> result;

        if (data == nullptr || typeId.isEmpty())
            return result;

        if (typeId == "ProcessorChain")
        {
            if (auto* core = data->getAudioCore())
                if (auto* chains = core->getChainManager())
                    for (int i = 0; i < chains->getNumChains(); ++i)
                        result.add (chains->getChain (i));
        }
        else if (auto* plugins = data->getPluginManager())
        {
            for (auto* plugin : plugins->getPluginsWithControllableType (typeId))
                result.add (plugin);
        }

        return result;
    }
}

// Each new map draws its own id, and loadState replaces it only when withNameAndId is set. With a
// null data module there is no manager, so no controllable is found and the map never counts as
// active.
ControllerMap::ControllerMap (DataModule* data)
    : mapId (objectIds::newMapId()), dataModule (data)
{
}

ControllerMap::~ControllerMap()
{
    // Deleting the assignments detaches them, and this comes first so that weak references to the
    // map still resolve while it happens.
    assignments.clear();
    selectModes.clear();
    masterReference.clear();
}

ControllerManager* ControllerMap::getManager() const
{
    return dataModule != nullptr ? dataModule->getControllerManager() : nullptr;
}

KsControllable* ControllerMap::findControllable (const juce::String& controllableId) const
{
    auto* manager = getManager();
    return manager != nullptr ? manager->findControllable (controllableId) : nullptr;
}

//==============================================================================
void ControllerMap::saveState (juce::ValueTree tree)
{
    tree.setProperty (mapNameKey, name, nullptr);
    tree.setProperty (controllerMapIdKey, objectIds::toStored (mapId), nullptr);

    auto stored = makeStoredList (assignmentsType, assignmentType, assignments,
                                  [] (ControlAssignment& a, juce::ValueTree& one) { a.saveState (one); });

    // A ValueTree node can have only one parent, so a copy goes into the saved tree and the kept
    // entry stays free for the next save.
    for (const auto& waiting : assignmentsOfMissingControllables)
        stored.appendChild (waiting.createCopy(), nullptr);

    tree.appendChild (stored, nullptr);
}

// Adds to what the map already holds; neither assignments nor flags are cleared first.
void ControllerMap::loadState (const juce::ValueTree& tree, bool withNameAndId)
{
    if (! tree.isValid())
        return;

    if (withNameAndId)
    {
        // A missing name or id leaves the present one in place.
        name = tree.getProperty (mapNameKey, name).toString();
        mapId = objectIds::fromStored (tree.getProperty (controllerMapIdKey), mapId);
    }

    auto* manager = getManager();

    for (const auto& stored : tree.getChildWithName (assignmentsType))
    {
        const auto controllableId = stored.getProperty (mapControllableIdKey).toString();
        const auto parameterId = storedValues::readInt (stored, mapParameterIdKey, 0);

        // Taken over even when the assignment itself is dropped below.
        if (storedValues::readBool (stored, mapSelectModeKey, false))
            selectModes.set (controllableId, true);

        auto* control = findStoredControl (manager, stored);

        // This comes before the controllable is looked at, so an entry that lacks both its control
        // and its controllable is dropped, not kept.
        if (control == nullptr)
            continue;

        // If the same control, controllable and parameter are stored twice, the second entry gets
        // the assignment made by the first and loads its settings over it.
        if (auto* assignment = addAssignment (control, controllableId, parameterId))
            assignment->loadState (stored);
        else if (controllableId.isNotEmpty() && findControllable (controllableId) == nullptr)
            assignmentsOfMissingControllables.add (stored.createCopy());
    }
}

//==============================================================================
ControlAssignment* ControllerMap::addAssignment (juce::WeakReference<KsControl> control, const juce::String& controllableId,
                                                 juce::int32 parameterId)
{
    // Only the active map drives parameters and shows on the surfaces: an
    // assignment made in any other map (while the map editor edits it, a
    // duplicate, a map being loaded) neither attaches nor sends anything
    // until its map becomes active.
    const bool active = isActive();

    if (auto* existing = findAssignment (control.get(), controllableId, parameterId))
    {
        // No second assignment is made for the same three values; an active map only sends the
        // parameter's value again.
        if (active)
            existing->sendCurrentValue (control.get());

        return existing;
    }

    auto* controllable = findControllable (controllableId);

    if (controllable == nullptr)
        return nullptr;

    // In the active map the constructor attaches, so control and controllable are linked and a
    // first value is sent before the next lines run.
    auto* assignment = new ControlAssignment (control, controllable, parameterId, active);
    assignment->getTransform()->setSelectMode (getSelectMode (controllableId));

    // Processor functions tell the controllers of a change only through an
    // assignment that echoes. Every assignment does, whether its control had
    // moved before it was made (learning) or not (a map loaded with the
    // project), so a surface shows mute, bypass and gains from the start.
    assignment->getTransform()->setEchoFeedback (true);

    // From here on the array owns the assignment; callers get a plain pointer that ends with its
    // removal.
    assignments.add (assignment);
    markProjectChanged();

    // The lines after this block talk to the surface, which an inactive map must not do. Its
    // listeners are still told of the new entry.
    if (! active)
    {
        sendChangeMessage();
        return assignment;
    }

    // The constructor's send came before the select mode and the echo flag were set; this one goes
    // out with both in place. Since the control is named as source, its own echo flag can still
    // hold it back.
    assignment->sendCurrentValue (control.get());

    if (auto* c = control.get())
        if (auto* controller = c->getController())
            controller->controlAssigned (c);

    sendChangeMessage();
    return assignment;
}

bool ControllerMap::isActive() const
{
    // Without a manager the answer is false, so the map then behaves like any inactive one.
    auto* manager = getManager();
    return manager != nullptr && manager->getActiveMap() == this;
}

void ControllerMap::removeAssignment (juce::WeakReference<KsControl> control, const juce::String& controllableId,
                                      juce::int32 parameterId)
{
    for (int i = 0; i < assignments.size(); ++i)
    {
        if (assignments[i]->matches (control, controllableId, parameterId))
        {
            // Removing deletes the assignment, whose destructor detaches it. The later entries
            // move down by one, which does not matter because the loop ends here.
            assignments.remove (i);
            markProjectChanged();
            sendChangeMessage();
            return;
        }
    }
}

void ControllerMap::removeAssignmentsWhere (const std::function<bool (ControlAssignment&)>& matches, bool notifyEach)
{
    // Runs from the end, so a removal moves only entries that were already looked at. OwnedArray
    // gives null for an index past its end, which covers an array that shrank further during a
    // removal.
    for (int i = assignments.size(); --i >= 0;)
    {
        if (auto* assignment = assignments[i]; assignment != nullptr && matches (*assignment))
        {
            assignments.remove (i);
            markProjectChanged();

            // JUCE delivers change messages later and merges those still waiting, so several
            // removals in a row can reach a listener as a single callback.
            if (notifyEach)
                sendChangeMessage();
        }
    }
}

void ControllerMap::removeAssignmentsOfControl (juce::WeakReference<KsControl> control)
{
    removeAssignmentsWhere ([&control] (ControlAssignment& a) { return a.isControl (control); }, false);
}

void ControllerMap::removeAssignmentsOfControlNotifying (juce::WeakReference<KsControl> control)
{
    removeAssignmentsWhere ([&control] (ControlAssignment& a) { return a.isControl (control); }, true);
}

void ControllerMap::removeAssignmentsOfControllable (const juce::String& controllableId)
{
    // The id is compared again after each deletion, so pass a string that does not belong to one
    // of the assignments being removed.
    removeAssignmentsWhere ([&controllableId] (ControlAssignment& a) { return a.isControllable (controllableId); }, false);
    sendChangeMessage();
}

void ControllerMap::removeAssignmentsOf (const KsControllable* controllable)
{
    // Compares the object's address, not its id text. The controllable must still exist at this
    // point, because each deleted assignment takes itself off its list.
    removeAssignmentsWhere ([controllable] (ControlAssignment& a) { return a.getControllable() == controllable; }, false);
    sendChangeMessage();
}

//==============================================================================
ControlAssignment* ControllerMap::findAssignment (KsControl* control, const juce::String& controllableId,
                                                  juce::int32 parameterId) const
{
    // With a null control this finds assignments whose control has been deleted, as isControl
    // treats two empty references as equal.
    const juce::WeakReference<KsControl> reference (control);

    for (auto* assignment : assignments)
        if (assignment->matches (reference, controllableId, parameterId))
            return assignment;

    return nullptr;
}

bool ControllerMap::hasAssignment (juce::WeakReference<KsControl> control, const juce::String& controllableId,
                                   juce::int32 parameterId) const
{
    return findAssignment (control.get(), controllableId, parameterId) != nullptr;
}

bool ControllerMap::hasParameterAssignment (const juce::String& controllableId, juce::int32 parameterId) const
{
    for (auto* assignment : assignments)
        if (assignment->matchesParameter (controllableId, parameterId))
            return true;

    return false;
}

int ControllerMap::countAssignmentsOfControl (juce::WeakReference<KsControl> control) const
{
    // For a null reference this counts the assignments whose control is gone.
    int count = 0;

    for (auto* assignment : assignments)
        if (assignment->isControl (control))
            ++count;

    return count;
}

juce::Array<ControlAssignment*> ControllerMap::getAssignmentsOfControllable (const juce::String& controllableId) const
{
    // A separate list of pointers the map still owns: it does not follow later changes, and an
    // entry is invalid once its assignment is removed.
    juce::Array<ControlAssignment*> result;

    for (auto* assignment : assignments)
        if (assignment->isControllable (controllableId))
            result.add (assignment);

    return result;
}

ControlAssignment* ControllerMap::getTouchAndTurnAssignment (const juce::String& controllableId) const
{
    // Map order decides if several controls are assigned to this parameter.
    for (auto* assignment : assignments)
        if (assignment->matchesParameter (controllableId, ControllerManager::touchAndTurnParameterId))
            return assignment;

    return nullptr;
}

//==============================================================================
bool ControllerMap::getSelectMode (const juce::String& controllableId) const
{
    return selectModes.contains (controllableId) && selectModes[controllableId];
}

void ControllerMap::setSelectMode (const juce::String& controllableId, bool on, bool applyToAssignments)
{
    // The table entry reaches assignments made later through addAssignment; existing ones keep
    // their own flag unless applyToAssignments is set.
    selectModes.set (controllableId, on);
    markProjectChanged();

    if (applyToAssignments)
        for (auto* assignment : getAssignmentsOfControllable (controllableId))
            assignment->getTransform()->setSelectMode (on);
}

// With 8 chains and 3 assignments on the source, the other 7 chains lose theirs and get 3 each, 21
// new ones in all. Each control then drives the same parameter id on all 8.
void ControllerMap::applyToAllOfSameType (const juce::String& controllableId)
{
    auto* source = findControllable (controllableId);

    if (source == nullptr)
        return;

    struct Copied
    {
        juce::WeakReference<KsControl> control;
        juce::int32 parameterId;
    };

    // Copied out: the assignments themselves may go while the targets change.
    juce::Array<Copied> copied;

    for (auto* assignment : getAssignmentsOfControllable (controllableId))
        if (assignment->getControl() != nullptr) // a deleted control drives nothing worth copying
            copied.add ({ assignment->getControl(), assignment->getParameterId() });

    // The source gets the flag even when there is no other controllable of its type.
    setSelectMode (controllableId, true, true);

    for (auto* target : controllablesOfType (dataModule, source->getTypeId()))
    {
        if (target == source)
            continue;

        const auto targetId = target->getControllableId();
        // Emptied even when nothing was copied, so a source without assignments clears all the
        // others.
        removeAssignmentsOfControllable (targetId);

        // A control deleted in the meantime is passed on as an empty reference, since the copies
        // hold it weakly.
        for (auto& c : copied)
            addAssignment (c.control, targetId, c.parameterId);

        // Set after the additions so that the flag also reaches the transforms just made.
        setSelectMode (targetId, true, true);
    }
}

void ControllerMap::applyMapPreset (ControllerMapPreset* preset, const juce::String& controllableId)
{
    if (preset == nullptr)
        return;

    auto* controllable = findControllable (controllableId);

    // The type is checked before anything is removed: a preset made for
    // another kind of processor must not wipe this one's assignments.
    if (controllable == nullptr || preset->getTypeId() != controllable->getTypeId())
        return;

    // Needed before the loop: addAssignment returns an existing match as it is, and assignments
    // the preset does not have would otherwise stay.
    removeAssignmentsOfControllable (controllableId);
    auto* manager = getManager();

    for (const auto& stored : preset->getAssignmentsTree())
    {
        auto* control = findStoredControl (manager, stored);

        if (control == nullptr)
            continue;

        // Set before addAssignment, which copies the flag into the new transform. Entries only
        // ever switch it on, so a flag that was already on stays on when the preset has it off.
        if (storedValues::readBool (stored, mapSelectModeKey, false))
            selectModes.set (controllableId, true);

        // Only the transform is loaded: loadState would also take the controllable id stored in
        // the preset and overwrite the one this assignment was made for.
        if (auto* assignment = addAssignment (control, controllableId, storedValues::readInt (stored, mapParameterIdKey, 0)))
            assignment->loadTransform (stored);
    }
}

//==============================================================================
void ControllerMap::refreshFeedback (const juce::String& controllableId)
{
    // In an inactive map the assignments are not attached, and sending their values would
    // overwrite what the active map shows on the surface.
    if (! isActive())
        return;

    // Indexed, and checked each step: feedback callbacks may change the map.
    for (int i = 0; i < assignments.size(); ++i)
        if (auto* assignment = assignments[i]; assignment->isControllable (controllableId))
            assignment->sendCurrentValue (nullptr);
}

// Assignments stay in the map and keep their settings; only the links to controls and
// controllables go, so attachAll can restore them.
void ControllerMap::detachAll()
{
    for (auto* assignment : assignments)
        assignment->detach();
}

void ControllerMap::attachAll()
{
    // Indexed because attach sends values and calls controllers, and those callbacks may change
    // the array during the loop.
    for (int i = 0; i < assignments.size(); ++i)
        assignments[i]->attach();
}

void ControllerMap::setName (const juce::String& newName)
{
    // The name is not compared with the old one, so setting the same name again also marks the
    // project and sends a message.
    name = newName;
    markProjectChanged();
    sendChangeMessage();
}

void ControllerMap::markProjectChanged() const
{
    // Without a manager there is nothing to mark, and the edit goes through all the same.
    if (auto* manager = getManager())
        manager->markProjectChanged();
}
