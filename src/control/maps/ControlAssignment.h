#pragma once

#include "control/ControlListener.h"
#include "control/maps/ControllerTransformOptions.h"
#include "control/KsControl.h"

#include <juce_events/juce_events.h>

#include <memory>

class KsControllable;

// Links one control to one parameter of one controllable, with a
// transformation of its own whose parent is the control's. Owned by its
// controller map. While attached it follows its control and is listed by its
// controllable, so a control move reaches the parameter and every change of
// the parameter comes back to the control as feedback.
//
// Message thread only.
class ControlAssignment : public juce::ChangeListener,
                          public ControlListener
{
public:
    // Attaches at once unless told otherwise (an assignment of a map that is
    // not active). A null control makes an assignment that drives nothing
    // and stays silent, as one whose control was deleted does.
    ControlAssignment (juce::WeakReference<KsControl> control, KsControllable* controllable, juce::int32 parameterId,
                       bool attachAtOnce = true);
    ~ControlAssignment() override;

    void changeListenerCallback (juce::ChangeBroadcaster*) override {}

    // Refreshes the id text from the controllable; when the control is alive,
    // follows it, gets listed by the controllable, sends the parameter's
    // present value to the control and tells the controller. Attaching twice
    // lists it once.
    void attach();
    void detach();

    // Control to parameter: decodes relative encoders, then hands the value
    // with this assignment's transform to the controllable.
    void controlValueChanged (float value, KsControl* movingControl) override;

    // Parameter to control: sends toControlValue (value) to the control and
    // the text to its controller, unless the change is not for this parameter,
    // the control is gone, or the control itself caused it and has never
    // produced a value (echoFeedback off).
    void parameterChanged (juce::int32 changedParameterId, float value, KsControl* source, const juce::String& text);

    void sendCurrentValue (KsControl* source);

    juce::String getAssignedName() override;

    bool matches (const juce::WeakReference<KsControl>& otherControl, const juce::String& otherControllableId, juce::int32 otherParameterId) const;
    bool matchesParameter (const juce::String& otherControllableId, juce::int32 otherParameterId) const;
    bool isControllable (const juce::String& otherControllableId) const;
    bool isControl (const juce::WeakReference<KsControl>& otherControl) const;

    // "ParentControllerId", "ControllerId", "ControllableId", "ParameterId",
    // "selectMode", then a child "Transform"; nothing when the control is gone.
    void saveState (juce::ValueTree tree) const;

    // Reads "ControllableId", "ParameterId" and the transform; the map reads
    // the control ids and "selectMode".
    void loadState (const juce::ValueTree& tree);
    void loadTransform (const juce::ValueTree& tree);

    // The encoder decoding on its own: value unchanged when the control's
    // mode is 0.
    float computeRelativeValue (float value, float current, KsControl* movingControl) const;

    juce::int32 getParameterId() const noexcept { return parameterId; }
    juce::WeakReference<KsControl> getControl() const { return control; }
    ControllerTransformOptions* getTransform() const noexcept { return transform.get(); }
    const juce::String& getControllableId() const noexcept { return controllableId; }
    KsControllable* getControllable() const noexcept { return controllable; }

private:
    juce::WeakReference<KsControl> control;
    KsControllable* controllable;
    juce::String controllableId;
    std::unique_ptr<ControllerTransformOptions> transform;
    juce::int32 parameterId;

    JUCE_DECLARE_NON_COPYABLE (ControlAssignment)
};
