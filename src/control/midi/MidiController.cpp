/*
 * Moves MIDI both ways between a controller's controls and its devices. Incoming messages are
 * pushed into inputQueue by midiMessageReceived and taken out by timerCallback, which offers each
 * to handleIncomingMessage and then to the controls. Outgoing values pass through sendFeedback and
 * sendToOutput into the feedback queue, which flushFeedback empties towards the chosen output. The
 * count feedbackHolds gates that last step, so its callers flush only when it is 0.
 */
#include "control/midi/MidiController.h"
#include "control/midi/MidiControl.h"
#include "control/ControllerEditorHooks.h"
#include "storage/ObjectIds.h"
#include "storage/StoredValues.h"
#include "engine/AudioCore.h"
#include "engine/midi/MidiHandler.h"
#include "engine/mididevices/MidiInputDevice.h"
#include "engine/mididevices/MidiOutputDevice.h"
#include "engine/graph/Router.h"
#include "project/DataModule.h"

namespace
{
    const juce::Identifier inputIdKey ("MidiInputId");
    const juce::Identifier outputIdKey ("MidiOutputId");
    const juce::Identifier kindKey ("MidiControllerType");
    constexpr int drainIntervalMs = 50;
}

MidiController::MidiController (DataModule& data)
    : KsController (&data)
{
    startTimer (drainIntervalMs);
}

MidiController::~MidiController()
{
    stopTimer();
    // Leaves the handler before the members go, because the input thread pushes into inputQueue,
    // which is destroyed after this body.
    detachInput();
    outputDevice.reset();
}

MidiHandler* MidiController::getMidiHandler() const
{
    auto* data = getDataModule();
    auto* core = data != nullptr ? data->getAudioCore() : nullptr;
    return core != nullptr ? core->getMidiHandler() : nullptr;
}

KsControl* MidiController::createControl (int style)
{
    auto* control = new MidiControl (*this);
    control->setControlStyle (style);
    control->setName (KsControl::nameForStyle (style));
    addControl (control);
    return control;
}

//==============================================================================
// Followed through the handler, which moves the controller onto every device
// later made under the id (all of them for allDevicesId), as rebuilding the
// MIDI setup replaces the device objects.
void MidiController::detachInput()
{
    if (auto* handler = getMidiHandler())
        handler->followInputDevice (this, MidiHandler::noDeviceId);
}

void MidiController::setInputDevice (int deviceId)
{
    inputDeviceId = deviceId;

    // Zero is this class's own value for no input and is translated for the handler; inputDeviceId
    // keeps the 0, which is what saveState writes.
    if (auto* handler = getMidiHandler())
        handler->followInputDevice (this, deviceId != 0 ? deviceId : MidiHandler::noDeviceId);

    sendChangeMessage();
}

void MidiController::setOutputDevice (int deviceId)
{
    outputDeviceId = deviceId;
    // Dropped before the lookup, so an id that resolves to nothing cannot leave the former device
    // in place.
    outputDevice.reset();

    auto* data = getDataModule();
    auto* core = data != nullptr ? data->getAudioCore() : nullptr;
    auto* router = core != nullptr ? core->getRouter() : nullptr;

    // Only positive ids reach the unsigned cast, where -1 would become 4294967295. The id 10001 is
    // looked up too, but flushFeedback tests for it before it looks at outputDevice.
    if (router != nullptr && deviceId > 0)
        outputDevice = std::dynamic_pointer_cast<MidiOutputDevice> (router->getProcessorForNodeId ((std::uint32_t) deviceId));
}

//==============================================================================
void MidiController::midiMessageReceived (MidiInputDevice*, const juce::MidiMessage& message)
{
    inputQueue.push (message);
}

void MidiController::timerCallback()
{
    // Feedback left from earlier goes out before the new input is handled, and a hold keeps the
    // tick from flushing just as it does sendToOutput.
    if (feedbackHolds == 0)
        flushFeedback();

    juce::MidiMessage message;

    while (inputQueue.pop (message))
    {
        handleIncomingMessage (message);

        // Indexed: a control's followers may add or delete controls.
        for (int i = 0; i < getNumControls(); ++i)
        {
            auto* control = dynamic_cast<MidiControl*> (getControl (i));

            if (control == nullptr)
                continue;

            if (control->isLearning())
                control->learnFromMessage (message);

            if (control->matches (message))
                control->handleMidiMessage (message);
        }
    }
}

void MidiController::sendFeedback (KsControl* control, float value)
{
    auto* midiControl = dynamic_cast<MidiControl*> (control);

    if (midiControl != nullptr && midiControl->hasFeedbackMessage())
        sendToOutput (midiControl->createFeedbackMessage (value));
}

void MidiController::sendToOutput (const juce::MidiMessage& message)
{
    // Queued even when nothing is held, so a new message lines up behind those the output refused
    // earlier instead of overtaking them.
    feedback.add (message);

    if (feedbackHolds == 0)
        flushFeedback();
}

void MidiController::releaseFeedback()
{
    // Holds nest: after two holds the first release takes the count from 2 to 1 and sends nothing,
    // the second reaches 0 and flushes. A release without a hold leaves the count at 0.
    if (feedbackHolds > 0 && --feedbackHolds == 0)
        flushFeedback();
}

void MidiController::flushFeedback()
{
    if (outputDeviceId == allDevicesId)
    {
        auto* handler = getMidiHandler();
        feedback.flush ([handler] (const juce::MidiMessage& message) {
            if (handler != nullptr)
                handler->sendToAllOutputs (message);

            return true;
        });
    }
    else if (outputDevice != nullptr)
    {
        // A full queue keeps the rest for the next tick; a message the queue
        // can never take (too long for a block) is not kept waiting for ever.
        auto* device = outputDevice.get();
        feedback.flush ([device] (const juce::MidiMessage& message) {
            return device->pushAuxMidi (&message) || device->getAuxMidiFifo().getNumReady() < MidiMessageFifo::numSlots - 1;
        });
    }
    else
    {
        feedback.clear(); // nowhere to go
    }
}

//==============================================================================
void MidiController::saveState (juce::ValueTree tree)
{
    KsController::saveState (tree);
    tree.setProperty (inputIdKey, objectIds::toStored (inputDeviceId), nullptr);
    tree.setProperty (outputIdKey, objectIds::toStored (outputDeviceId), nullptr);
    tree.setProperty (kindKey, controllerKind, nullptr);
}

void MidiController::loadState (const juce::ValueTree& tree, bool newIds)
{
    KsController::loadState (tree, newIds);
    controllerKind = storedValues::readInt (tree, kindKey, 0);
    const auto input = objectIds::fromStored (tree.getProperty (inputIdKey), 0);
    const auto output = objectIds::fromStored (tree.getProperty (outputIdKey), 0);
    // The setters take the ids, not the fields, since they also tell the handler and find the
    // output node. setOutputDevice is virtual, so a derived class's override runs here.
    setInputDevice (input);
    setOutputDevice (output);
}

juce::Component* MidiController::createInputEditor() { return ControllerEditorHooks::createInputEditor (*this); }
juce::Component* MidiController::createSettingsEditor() { return ControllerEditorHooks::createSettingsEditor (*this); }
