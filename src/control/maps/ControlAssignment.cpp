/*
 * Moves values both ways between a control and a parameter. A control move enters at
 * controlValueChanged, is turned from an encoder step into an absolute value if the control's mode
 * asks for it, and leaves through setParameterValue. A parameter change enters at
 * parameterChanged, which sendCurrentValue also calls directly, and goes back through
 * toControlValue. The control is held weakly and looked up again after calls that may delete it,
 * whereas the controllable is a plain pointer and has to outlive the assignment. Matching goes by
 * the stored id text, so it works without being attached.
 */
#include "control/maps/ControlAssignment.h"
#include "control/KsControllable.h"
#include "control/KsController.h"
#include "storage/ObjectIds.h"
#include "storage/StoredValues.h"

#include <cmath>

namespace
{
    const juce::Identifier parentControllerIdKey ("ParentControllerId");
    const juce::Identifier controllerIdKey ("ControllerId");
    const juce::Identifier controllableIdKey ("ControllableId");
    const juce::Identifier parameterIdKey ("ParameterId");
    const juce::Identifier selectModeKey ("selectMode");
    const juce::Identifier transformType ("Transform");

    // One encoder step of 7 positions (mode 1 and 3) or 5 (mode 2) moves the
    // parameter by this much.
    constexpr double stepUnit = 0.04;
}

ControlAssignment::ControlAssignment (juce::WeakReference<KsControl> controlToFollow, KsControllable* target, juce::int32 parameter,
                                      bool attachAtOnce)
    : control (controlToFollow),
      controllable (target),
      transform (std::make_unique<ControllerTransformOptions>()),
      parameterId (parameter)
{
    // The parent has to be linked before attach, which already sends a first value through this
    // transform.
    if (auto* c = control.get())
        transform->setParent (&c->getTransform());

    // Kept as text even when the assignment is not attached, since matching and saving read only
    // the text.
    if (controllable != nullptr)
        controllableId = controllable->getControllableId();

    if (attachAtOnce)
        attach();
}

ControlAssignment::~ControlAssignment()
{
    // Without this the control and the controllable would go on calling a deleted object.
    detach();
}

void ControlAssignment::attach()
{
    if (controllable != nullptr)
        controllableId = controllable->getControllableId();

    auto* c = control.get();

    if (c == nullptr)
        return;

    c->addListener (this);

    if (controllable != nullptr)
        controllable->addAssignment (this);

    // With no source given, the echo test in parameterChanged cannot hold this first value back.
    sendCurrentValue (nullptr);

    // Sending runs code of the control and its controller that may delete the control, so c is not
    // used again.
    if (auto* stillThere = control.get())
        if (auto* controller = stillThere->getController())
            controller->controlAssigned (stillThere);
}

// Both references are kept, so attach can link the same pair again; ControllerMap's detachAll and
// attachAll build on that.
void ControlAssignment::detach()
{
    if (auto* c = control.get())
        c->removeListener (this);

    if (controllable != nullptr)
        controllable->removeAssignment (this);
}

void ControlAssignment::controlValueChanged (float value, KsControl* movingControl)
{
    if (controllable == nullptr)
        return;

    // The moving control's mode counts; the copy in this transform is only
    // kept for the stored form.
    if (movingControl != nullptr && movingControl->getTransform().getRelativeInputMode() > 0)
        value = computeRelativeValue (value, controllable->getParameterValue (parameterId), movingControl);

    // The moving control goes along as the source, which is what parameterChanged compares to
    // recognise the control's own change.
    controllable->setParameterValue (parameterId, value, transform.get(), movingControl);
}

// Turns an encoder step into a new absolute value, starting from the parameter's current one. It
// only calculates; the caller does the setting.
float ControlAssignment::computeRelativeValue (float value, float current, KsControl* movingControl) const
{
    const auto mode = movingControl != nullptr ? movingControl->getTransform().getRelativeInputMode() : 0;

    if (mode <= 0)
        return value;

    // A reading of NaN or infinity counts as 0, so the result is still a number.
    const double present = std::isfinite (current) ? current : 0.0;
    double v = (double) value * 127.0;

    // A data byte divided by 127 comes back a hair off its whole number; the
    // positions that mean "no change" (121, 64) must still be met exactly.
    if (const auto nearest = std::round (v); std::abs (v - nearest) < 1.0e-3)
        v = nearest;

    // Anything outside a data byte (or NaN) is no encoder step.
    if (! (v >= 0.0 && v <= 127.0))
        return (float) present;

    // At most one of the two becomes greater than 0; with both at 0 the value stays as it was.
    double down = 0.0, up = 0.0;

    switch (mode)
    {
        // Position 3 gives up = 3 / 7 * 0.04, about 0.017; 126 gives down = 2 / 7 * 0.04, about
        // 0.011. 121 moves nothing.
        case 1: // 1 to 7 up, 127 down to 122 down (127 the smallest step)
            if (v > 121.0)
                down = (128.0 - v) / 7.0 * stepUnit;
            else if (v < 121.0)
                up = v / 7.0 * stepUnit;
            break;

        // Position 67 gives up = 3 / 5 * 0.04 = 0.024, and 59 gives down = 5 / 5 * 0.04 = 0.04.
        case 2: // centred on 64
            if (v < 64.0)
                down = (64.0 - v) / 5.0 * stepUnit;
            else if (v > 64.0)
                up = (v - 64.0) / 5.0 * stepUnit;
            break;

        // Position 66 gives down = 2 / 7 * 0.04, about 0.011, and 2 gives the same amount up. 8 to
        // 64 move nothing.
        case 3: // sign bit 64 plus magnitude
            if (v > 64.0)
                down = (v - 64.0) / 7.0 * stepUnit;
            else if (v < 8.0)
                up = v / 7.0 * stepUnit;
            break;

        // A mode above 3 leaves the parameter where it is.
        default:
            break;
    }

    // Only the side that moves is limited.
    if (down > 0.0)
        return (float) juce::jmax (0.0, present - down);

    // From 0.99 a step of 0.04 ends at 1.0 instead of 1.03.
    if (up > 0.0)
        return (float) juce::jmin (1.0, present + up);

    return (float) present;
}

void ControlAssignment::parameterChanged (juce::int32 changedParameterId, float value, KsControl* source, const juce::String& text)
{
    auto* c = control.get();

    if (changedParameterId != parameterId || c == nullptr)
        return;

    // A control that has never produced a value does not get its own
    // changes echoed; every other source always produces feedback.
    if (source == c && ! c->getTransform().getEchoFeedback())
        return;

    c->sendValue (transform->toControlValue (value));

    if (auto* stillThere = control.get())
        if (auto* controller = stillThere->getController())
            controller->showControlValueText (stillThere, text);
}

void ControlAssignment::sendCurrentValue (KsControl* source)
{
    if (controllable == nullptr)
        return;

    const auto text = controllable->getParameterValueText (parameterId);
    const auto value = controllable->getParameterValue (parameterId);
    // Takes the same path as a reported change, so with the control itself as source nothing is
    // sent while that control's echo flag is off.
    parameterChanged (parameterId, value, source, text);
}

juce::String ControlAssignment::getAssignedName()
{
    return controllable != nullptr ? juce::String (controllable->getParameterName (parameterId)) : juce::String();
}

bool ControlAssignment::matches (const juce::WeakReference<KsControl>& otherControl, const juce::String& otherControllableId, juce::int32 otherParameterId) const
{
    return isControl (otherControl) && matchesParameter (otherControllableId, otherParameterId);
}

bool ControlAssignment::matchesParameter (const juce::String& otherControllableId, juce::int32 otherParameterId) const
{
    return isControllable (otherControllableId) && parameterId == otherParameterId;
}

bool ControlAssignment::isControllable (const juce::String& otherControllableId) const
{
    return controllableId == otherControllableId;
}

bool ControlAssignment::isControl (const juce::WeakReference<KsControl>& otherControl) const
{
    // Two references whose controls are gone both give null and compare equal, so a null reference
    // matches the assignments of deleted controls.
    return control.get() == otherControl.get();
}

// A ValueTree is a handle to shared data, so writing to the by-value parameter fills the caller's
// node.
void ControlAssignment::saveState (juce::ValueTree tree) const
{
    auto* c = control.get();

    if (c == nullptr)
        return;

    // A control without a controller is stored under uid 0.
    const auto controllerUid = c->getController() != nullptr ? c->getController()->getUid() : 0u;

    tree.setProperty (parentControllerIdKey, (juce::int64) controllerUid, nullptr);
    tree.setProperty (controllerIdKey, objectIds::toStored (c->getId()), nullptr);
    tree.setProperty (controllableIdKey, controllableId, nullptr);
    tree.setProperty (parameterIdKey, (int) parameterId, nullptr);
    tree.setProperty (selectModeKey, transform->getSelectMode(), nullptr);

    juce::ValueTree transformTree (transformType);
    transform->saveState (transformTree);
    tree.appendChild (transformTree, nullptr);
}

void ControlAssignment::loadState (const juce::ValueTree& tree)
{
    if (! tree.isValid())
        return;

    // A missing property keeps the present value. Only the id text is replaced; the controllable
    // pointer is not looked up again, so the tree should name the same controllable.
    controllableId = tree.getProperty (controllableIdKey, controllableId).toString();
    parameterId = storedValues::readInt (tree, parameterIdKey, parameterId);
    loadTransform (tree);
}

void ControlAssignment::loadTransform (const juce::ValueTree& tree)
{
    if (tree.isValid())
        transform->loadState (tree.getChildWithName (transformType));
}
