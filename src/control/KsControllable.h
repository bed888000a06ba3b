#pragma once

#include "control/ControllerManager.h" // complete, so that callers can pass a manager (or null) to the constructor
#include "control/parameters/ParameterChangeQueue.h"

#include <juce_data_structures/juce_data_structures.h>
#include <juce_events/juce_events.h>

#include <atomic>

class ControlAssignment;
class ControllerTransformOptions;
class KsControl;
class ParameterChangeSweep;

// Anything that offers parameters to controllers: every processor and the
// program actions. An implementation names itself, describes its parameters as
// a tree for the map editor, accepts values from control assignments and
// reports values, value texts and names.
//
// The base carries what every controllable shares: the assignments attached to
// it, and the way every parameter change, whatever thread it happens on,
// reaches them as controller feedback.
//
// Threads. notifyParameterChanged and notifyParameterToggled may be called on
// any thread, the audio thread and the graph's workers included: they copy the
// change into a fixed queue (ParameterChangeQueue) and raise dispatchPending.
// Everything else, the assignments, the id cache and the trees, belongs to the
// message thread, and so does construction and destruction. The queue is
// drained on the message thread in one go per wake-up:
//  - a change queued on the message thread posts one pre-built message, the
//    first time dispatchPending rises;
//  - a change queued on any other thread posts nothing, because posting a
//    message takes the message queue's lock and may allocate; the message
//    thread's ParameterChangeSweep finds the raised flag within a few ms.
// A wake-up that arrives after its controllable is gone finds only a null weak
// reference and does nothing.
class KsControllable
{
public:
    explicit KsControllable (juce::WeakReference<ControllerManager> manager);

    // Removes every assignment of this controllable's id from every map of the
    // controller manager; uses the cached id, because the implementation is
    // already gone here.
    virtual ~KsControllable();

    // Appends this controllable's group nodes, built with createMapNode, each
    // holding one node per parameter.
    virtual void buildParameterTree (juce::ValueTree& parent) = 0;

    // The id text; implementations also store it in controllableIdCache.
    virtual juce::String getControllableId() = 0;

    // The type text that groups controllables for "Apply to all" and presets.
    virtual juce::String getTypeId() = 0;

    // This controllable when id is exactly its id text, else null; one that
    // contains others may search them too.
    virtual KsControllable* findById (const juce::String& id);

    // Applies a value that a control assignment produced, through the
    // assignment's transform; source is the moving control or null. Returns
    // whether the parameter id was handled.
    virtual bool setParameterValue (juce::int32 parameterId, float value, ControllerTransformOptions* transform, KsControl* source) = 0;

    virtual float getParameterValue (juce::int32 parameterId) = 0;

    // The display text of the current value; empty where there is none.
    virtual juce::String getParameterValueText (juce::int32 parameterId) = 0;

    // Declared const-returning so that a processor, which is also a
    // juce::AudioProcessor, overrides this and the framework's function of the
    // same signature with one function.
    virtual const juce::String getParameterName (juce::int32 parameterId) = 0;

    // Any thread; never waits, allocates or calls a controller. The change is
    // dropped when 95 changes are already waiting.
    void notifyParameterChanged (juce::int32 parameterId, float value, KsControl* source) noexcept;

    // Any thread: value 1.0 for on and 0.0 for off, with no source control, so
    // every control of the parameter gets feedback, the one that caused it too.
    void notifyParameterToggled (juce::int32 parameterId, bool on) noexcept;

    // Called by control assignments as they attach and detach. An assignment
    // is listed at most once.
    void addAssignment (ControlAssignment* assignment);
    void removeAssignment (ControlAssignment* assignment);
    const juce::Array<ControlAssignment*>& getAssignments() const noexcept { return assignments; }

    // Asks the active map to resend the present value of every assignment of
    // this controllable; nothing without a manager or an active map.
    void refreshFeedback();

    ControllerManager* getControllerManager() const noexcept { return controllerManager.get(); }

    // One "ControllerMapNode": "ctrl_ControllableId", "ctrl_ParameterId" (-1
    // for a group) and "ctrl_ParameterName", in this order.
    static juce::ValueTree createMapNode (KsControllable* controllable, juce::int32 parameterId, const juce::String& name);

protected:
    juce::String controllableIdCache; // message thread

private:
    friend class ParameterChangeSweep;
    class DispatchMessage;

    void requestDispatch() noexcept;
    void dispatchParameterChanges();
    bool deliver (const ParameterChange& change, const juce::WeakReference<KsControllable>& self);

    juce::WeakReference<ControllerManager> controllerManager;
    juce::Array<ControlAssignment*> assignments; // message thread; owned by their maps
    ParameterChangeQueue parameterChanges;       // any thread writes, the message thread reads

    // Raised by the writer whose change finds no wake-up under way; lowered by
    // the message thread just before it drains.
    std::atomic<bool> dispatchPending { false };

    juce::ReferenceCountedObjectPtr<DispatchMessage> dispatchMessage; // built once, posted from the message thread only
    juce::SharedResourcePointer<ParameterChangeSweep> sweep;

    JUCE_DECLARE_WEAK_REFERENCEABLE (KsControllable)
    JUCE_DECLARE_NON_COPYABLE (KsControllable)
};
