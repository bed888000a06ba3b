#include "control/KsControllable.h"
#include "control/maps/ControlAssignment.h"
#include "control/ControllerManager.h"
#include "control/maps/ControllerMap.h"
#include "control/parameters/ParameterChangeSweep.h"
#include "control/WalkFromLast.h"

namespace
{
    const juce::Identifier mapNodeType ("ControllerMapNode");
    const juce::Identifier controllableControllableIdKey ("ctrl_ControllableId");
    const juce::Identifier controllableParameterIdKey ("ctrl_ParameterId");
    const juce::Identifier controllableParameterNameKey ("ctrl_ParameterName");
}

// The wake-up of one controllable, built once and posted again and again. It
// holds only a weak reference, so a wake-up still queued when its controllable
// is deleted does nothing.
class KsControllable::DispatchMessage : public juce::CallbackMessage
{
public:
    explicit DispatchMessage (KsControllable& owner) : target (&owner) {}

    void messageCallback() override
    {
        if (auto* controllable = target.get())
            controllable->dispatchParameterChanges();
    }

private:
    juce::WeakReference<KsControllable> target;
};

KsControllable::KsControllable (juce::WeakReference<ControllerManager> manager)
    : controllerManager (manager)
{
    dispatchMessage = new DispatchMessage (*this);
    sweep->add (this);
}

KsControllable::~KsControllable()
{
    sweep->remove (this);

    // An empty cache means no id was ever produced, so no assignment was ever
    // made for this controllable. The assignments go by object, not by id: a
    // processor can outlive its rig for a while (the graph lets go of its node
    // later), when a project loaded meanwhile has another one under its id,
    // whose assignments are not this one's to take.
    if (auto* manager = controllerManager.get(); manager != nullptr && controllableIdCache.isNotEmpty())
        for (int i = 0; i < manager->getNumMaps(); ++i)
            if (auto* map = manager->getMap (i))
                map->removeAssignmentsOf (this);

    masterReference.clear();
}

KsControllable* KsControllable::findById (const juce::String& id)
{
    return id == getControllableId() ? this : nullptr;
}

void KsControllable::notifyParameterChanged (juce::int32 parameterId, float value, KsControl* source) noexcept
{
    if (parameterChanges.push ({ value, parameterId, source }))
        requestDispatch();
}

void KsControllable::notifyParameterToggled (juce::int32 parameterId, bool on) noexcept
{
    notifyParameterChanged (parameterId, on ? 1.0f : 0.0f, nullptr);
}

void KsControllable::requestDispatch() noexcept
{
    if (dispatchPending.exchange (true))
        return; // a wake-up is already under way and will take this change too

    if (juce::MessageManager::existsAndIsCurrentThread())
        dispatchMessage->post();

    // On any other thread the sweep finds the raised flag.
}

void KsControllable::dispatchParameterChanges()
{
    // Lowered before reading: a change queued from here on raises the flag
    // again and gets a wake-up of its own.
    dispatchPending.store (false);

    const juce::WeakReference<KsControllable> self (this);

    // Only what is queued now, so that a thread that keeps pushing cannot hold
    // the message thread here.
    for (auto remaining = parameterChanges.getNumReady(); --remaining >= 0;)
    {
        ParameterChange change;

        if (! parameterChanges.pop (change) || ! deliver (change, self))
            return;
    }
}

bool KsControllable::deliver (const ParameterChange& change, const juce::WeakReference<KsControllable>& self)
{
    const auto text = getParameterValueText (change.parameterId);
    bool alive = true;

    // A callback may remove assignments, or even this controllable.
    walkFromLast (assignments, [&] (ControlAssignment* assignment) {
        assignment->parameterChanged (change.parameterId, change.value, change.source, text);
        alive = self.get() != nullptr;
        return alive;
    });

    if (! alive)
        return false;

    if (auto* manager = controllerManager.get())
    {
        manager->setTouchedParameter (this, change.parameterId, change.value);

        if (manager->isLearnMode())
            manager->learnParameterTouched (this, change.parameterId);
    }

    return self.get() != nullptr;
}

void KsControllable::addAssignment (ControlAssignment* assignment)
{
    if (assignment != nullptr)
        assignments.addIfNotAlreadyThere (assignment);
}

void KsControllable::removeAssignment (ControlAssignment* assignment)
{
    assignments.removeFirstMatchingValue (assignment);
}

void KsControllable::refreshFeedback()
{
    if (auto* manager = controllerManager.get())
        if (auto* map = manager->getActiveMap())
            map->refreshFeedback (getControllableId());
}

juce::ValueTree KsControllable::createMapNode (KsControllable* controllable, juce::int32 parameterId, const juce::String& name)
{
    juce::ValueTree node (mapNodeType);
    node.setProperty (controllableControllableIdKey, controllable != nullptr ? controllable->getControllableId() : juce::String(), nullptr);
    node.setProperty (controllableParameterIdKey, (int) parameterId, nullptr);
    node.setProperty (controllableParameterNameKey, name, nullptr);
    return node;
}
