/*
 * Input runs from a raw value through the control's transform to its listeners, then its monitors,
 * then the controller's learning. Feedback runs the other way, from sendValue to the same
 * listeners. Both lists hold plain pointers the control does not own, so a follower must take
 * itself off before it is deleted.
 */
#include "control/KsControl.h"
#include "control/ControlListener.h"
#include "control/KsController.h"
#include "storage/ObjectIds.h"
#include "storage/StoredValues.h"
#include "control/WalkFromLast.h"
#include "project/DataModule.h"
#include "project/KsProject.h"
#include "project/ProjectDialogs.h"

namespace
{
    const juce::Identifier controlNameKey ("Name");
    const juce::Identifier controlIdKey ("id");
    const juce::Identifier controlStyleKey ("ControlStyle");
    const juce::Identifier tagKey ("tag");
    const juce::Identifier controlTransformType ("ControlTransform");
}

// The new id holds until loadState or setId replaces it.
KsControl::KsControl (KsController* owner)
    : controller (owner), id (objectIds::newControlId())
{
}

KsControl::~KsControl()
{
    masterReference.clear();
}

void KsControl::sendValue (const float& value)
{
    // The value is captured by copy, so every follower gets the same number even if one of them
    // changes the variable behind the reference.
    walkFromLast (listeners, [value] (ControlListener* listener) {
        listener->controlFeedbackReceived (value);
        return true;
    });
}

// A ValueTree is a handle to shared data, so the caller sees these writes although the tree is
// passed by value.
void KsControl::saveState (juce::ValueTree tree)
{
    tree.setProperty (controlNameKey, name, nullptr);
    tree.setProperty (controlIdKey, objectIds::toStored (id), nullptr);
    tree.setProperty (controlStyleKey, (int) controlStyle, nullptr);
    tree.setProperty (tagKey, tag, nullptr);

    juce::ValueTree transformTree (controlTransformType);
    transform.saveState (transformTree);
    tree.appendChild (transformTree, nullptr);
}

void KsControl::loadState (const juce::ValueTree& tree)
{
    if (! tree.isValid())
        return;

    // A missing name keeps the present one, while a missing tag becomes empty. Fields are set
    // directly: no change message goes out, and a loaded fader style does not force the curve as
    // setControlStyle does.
    name = tree.getProperty (controlNameKey, name).toString();
    id = objectIds::fromStored (tree.getProperty (controlIdKey), id);
    tag = tree.getProperty (tagKey).toString();
    controlStyle = storedValues::readInt (tree, controlStyleKey, controlStyle);
    transform.loadState (tree.getChildWithName (controlTransformType));
}

void KsControl::handleInputValue (float raw)
{
    // A project that closes or loads runs the message loop now and then: a
    // parameter set then would go with the show that closes, or be set over
    // by the one that loads.
    auto* data = controller != nullptr ? controller->getDataModule() : nullptr;

    // Refused input returns before shaping, so it reaches neither followers nor learning and
    // leaves the echo setting alone. Without a controller or project there is nothing to wait for
    // and input passes.
    if (data != nullptr && data->getProject() != nullptr && data->getProject()->isClosingOrLoading())
    {
        ProjectDialogs::tell ("Controller input not taken",
                              "\"" + name + "\" of " + controller->getName()
                                  + " moved while a project closes or loads and set nothing, so that nothing changes the show under the load. "
                                    "Move it again once the project is open.");
        return;
    }

    // Shaped once, so followers and monitors see the same result.
    const auto value = transform.shapeValue (raw);

    walkFromLast (listeners, [this, value] (ControlListener* listener) {
        listener->controlValueChanged (value, this);
        return true;
    });

    walkFromLast (monitors, [this, value] (ControlListener* monitor) {
        monitor->controlValueChanged (value, this);
        return true;
    });

    if (controller != nullptr)
        controller->learnControlMoved (this);

    // Set after the followers: the change they cause is dispatched later, on
    // the message thread, and by then it is echoed back as it should be.
    transform.setEchoFeedback (true);
}

void KsControl::addListener (ControlListener* listener)
{
    // A null or repeated listener adds nothing, but the change message still goes out.
    if (listener != nullptr)
        listeners.addIfNotAlreadyThere (listener);

    sendChangeMessage();
}

void KsControl::removeListener (ControlListener* listener)
{
    listeners.removeFirstMatchingValue (listener);
    sendChangeMessage();
}

void KsControl::addMonitor (ControlListener* monitor)
{
    if (monitor != nullptr)
        monitors.addIfNotAlreadyThere (monitor);
}

void KsControl::removeMonitor (ControlListener* monitor)
{
    monitors.removeFirstMatchingValue (monitor);
}

void KsControl::setName (const juce::String& newName)
{
    name = newName;
    sendChangeMessage();
}

void KsControl::setControlStyle (juce::int32 newStyle)
{
    controlStyle = newStyle;

    // Only the fader case touches the transform: going from 1 back to 0 later leaves the curve and
    // toggle settings as they are.
    if (newStyle == fader)
    {
        transform.setExpCurve (true);
        transform.setToggle (false);
    }

    sendChangeMessage();
}

juce::String KsControl::nameForStyle (int style)
{
    static const char* const names[] = { "Knob", "Fader", "Button" };
    // The array follows the order of Style, so 1 gives "Fader", while -1 or 3 gives "Control". A
    // new style needs both an entry and a higher bound.
    return style >= 0 && style < 3 ? names[style] : "Control";
}

void KsControl::toggleLearnMode()
{
    // handleInputValue does not consult this flag; accepted moves are reported to the controller
    // either way.
    learning = ! learning;
    sendChangeMessage();
}

juce::String KsControl::getAssignedParameterName() const
{
    for (auto* listener : listeners)
    {
        auto assigned = listener->getAssignedName();

        // Followers without a name are passed over, so an unnamed first one does not hide a named
        // second.
        if (assigned.isNotEmpty())
            return assigned;
    }

    return {};
}

void KsControl::showValueText (const juce::String& text)
{
    if (controller != nullptr)
        controller->showControlValueText (this, text);
}
