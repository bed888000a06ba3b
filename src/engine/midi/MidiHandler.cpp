/*
 * Creates, numbers, connects and removes the rig's MIDI devices, and links listeners to the
 * inputs. A new device gets an id that is free in both lists and in the graph, then joins its list
 * and the router under that id; an input also picks up its followers before its port opens.
 * Removal closes the port, then drops the node and the list entry. Bulk creation sets
 * suppressChangeMessages so that single devices are not announced. The learn sender sits on the
 * inputs as a listener until its change message says that learning is over.
 */
#include "engine/midi/MidiHandler.h"
#include "engine/graph/Router.h"
#include "storage/AppSettings.h"

MidiHandler::MidiHandler (AudioEngine::Router* r, std::shared_ptr<MidiPortProvider> portProvider)
    : router (r),
      ports (portProvider != nullptr ? std::move (portProvider) : MidiPortProvider::createSystemPorts())
{
    // The input list is built on a reference to the output list, so the output list has to exist
    // first.
    outputList = std::make_unique<MidiOutputDeviceList>();
    inputList = std::make_unique<MidiInputDeviceList> (*outputList);
    learnSender = std::make_unique<MidiLearnerSender>();

    // Arming a learner leaves the sender's other change listeners in place,
    // so the handler keeps hearing when a learn has ended.
    learnSender->addChangeListener (this);
    inputList->addChangeListener (this);
    outputList->addChangeListener (this);
}

MidiHandler::~MidiHandler()
{
    // No input may call the learn sender, and no port may stay open, once the
    // handler is gone; devices still held by the graph live on without ports.
    stopMidiLearn();
    suppressChangeMessages = true;
    removeAllInputDevices();
    removeAllOutputDevices();

    learnSender->removeChangeListener (this);
    inputList->removeChangeListener (this);
    outputList->removeChangeListener (this);

    outputList.reset();
    inputList.reset();
    learnSender.reset();
}

//==============================================================================
bool MidiHandler::isIdTaken (int id) const
{
    // The lists are asked as well as the graph: without a router they are the only record of the
    // ids in use.
    return inputList->hasDeviceId (id) || outputList->hasDeviceId (id)
        || (router != nullptr && router->hasNode ((std::uint32_t) id));
}

// Counts up from start, but from 1 at the lowest, so 0 and negative ids are never handed out;
// allDevicesId is skipped because followers use it to mean every input. With 10 and 11 taken, a
// start of 10 gives 12.
int MidiHandler::getFreeId (int start) const
{
    for (int id = juce::jmax (1, start);; ++id)
        if (id != allDevicesId && ! isIdTaken (id))
            return id;
}

int MidiHandler::getFreeInputId (int start) const { return getFreeId (start); }
int MidiHandler::getFreeOutputId (int start) const { return getFreeId (start); }

// A negative request is normal and searches silently. An unusable one also searches from start,
// not from the requested id, and is logged: if 12 is taken and 10 is free, an input asking for 12
// gets 10.
int MidiHandler::chooseDeviceId (int requested, int start, const juce::String& label, bool isInput) const
{
    if (requested < 0)
        return getFreeId (start);

    if (requested != 0 && requested != allDevicesId && ! isIdTaken (requested))
        return requested;

    const auto chosen = getFreeId (start);
    writeToDebugLog (juce::String (isInput ? "MIDI input" : "MIDI output") + " \"" + label + "\": device id "
                     + juce::String (requested) + (requested == 0 ? " is not valid" : " is already taken")
                     + ", given id " + juce::String (chosen));
    return chosen;
}

void MidiHandler::addDeviceNode (const std::shared_ptr<juce::AudioProcessor>& device, int deviceId)
{
    if (router != nullptr)
        router->addNode (device, (std::uint32_t) deviceId);
}

std::shared_ptr<MidiInputDevice> MidiHandler::createInputDevice (int portIndex, int deviceId, const juce::String& label, bool enabled)
{
    // The port opens last: from its start the device is live, so its enabled
    // flag, id, node and followers must be in place before it (a device
    // restored as disabled would otherwise take in what arrives meanwhile).
    auto device = std::make_shared<MidiInputDevice> (ports, MidiDeviceProcessor::noPort);
    device->setEnabled (enabled);

    // Without a label the device takes its port's name once the port opens;
    // the id's log line names the port already.
    const auto available = ports->getAvailableInputs();
    // An index outside the port list, such as portMissing, gives an empty name instead of reading
    // past the array.
    const auto portName = juce::isPositiveAndBelow (portIndex, available.size()) ? available.getReference (portIndex).name
                                                                                  : juce::String();

    if (label.isNotEmpty())
        device->setUserLabel (label);

    // The id is settled before the device enters the list and the graph, as both are searched for
    // taken ids and the node is registered under this one.
    device->setDeviceId (chooseDeviceId (deviceId, firstInputId, label.isNotEmpty() ? label : portName, true));
    inputList->addDevice (device);
    addDeviceNode (device, device->getDeviceId());

    // Compares with the id the device was really given. If it asked for 12 but got 10, followers
    // of 10 are attached and those of 12 are not.
    for (const auto& [listener, followedId] : inputFollowers)
        if (followedId == device->getDeviceId() || followedId == allDevicesId)
            device->addMidiListener (listener);

    device->openPort (portIndex);

    if (! suppressChangeMessages)
        sendChangeMessage();

    return device;
}

std::shared_ptr<MidiOutputDevice> MidiHandler::createOutputDevice (int portIndex, int deviceId, const juce::String& label, bool enabled)
{
    // An output is given its port at construction; it has no followers to attach first, as an
    // input has.
    auto device = std::make_shared<MidiOutputDevice> (ports, portIndex);

    if (label.isNotEmpty())
        device->setUserLabel (label);

    device->setDeviceId (chooseDeviceId (deviceId, firstOutputId, device->getUserLabel(), false));
    outputList->addDevice (device);
    addDeviceNode (device, device->getDeviceId());
    device->setEnabled (enabled);

    if (! suppressChangeMessages)
        sendChangeMessage();

    return device;
}

// The -1 takes the silent path through chooseDeviceId: the smallest free id from 10 for an input,
// from 64 for an output.
void MidiHandler::addNewInputDevice() { createInputDevice (MidiDeviceProcessor::noPort, -1, "New Input Device", true); }
void MidiHandler::addNewOutputDevice() { createOutputDevice (MidiDeviceProcessor::noPort, -1, "New Output Device", true); }

void MidiHandler::removeInputDevice (const std::shared_ptr<MidiInputDevice>& device)
{
    if (device == nullptr)
        return;

    // Another holder may keep the device alive after it leaves the list, so the port is closed
    // here and not left to the destructor.
    device->closePort();

    if (router != nullptr)
        router->removeNode ((std::uint32_t) device->getDeviceId());

    inputList->removeDevice (device);
    sendChangeMessage();
}

void MidiHandler::removeOutputDevice (const std::shared_ptr<MidiOutputDevice>& device)
{
    if (device == nullptr)
        return;

    device->closePort();

    if (router != nullptr)
        router->removeNode ((std::uint32_t) device->getDeviceId());

    outputList->removeDevice (device);
    sendChangeMessage();
}

void MidiHandler::removeInputDeviceAt (int listIndex) { removeInputDevice (inputList->getDevice (listIndex)); }
void MidiHandler::removeOutputDeviceAt (int listIndex) { removeOutputDevice (outputList->getDevice (listIndex)); }

void MidiHandler::removeAllInputDevices()
{
    // Goes through removeInputDevice so that ports and graph nodes go too; clearing the list alone
    // would leave the nodes in the router. Entries in inputFollowers stay, ready for devices
    // created later.
    while (inputList->getNumDevices() > 0)
        removeInputDevice (inputList->getDevice (0));

    inputList->clearDevices();
}

void MidiHandler::removeAllOutputDevices()
{
    while (outputList->getNumDevices() > 0)
        removeOutputDevice (outputList->getDevice (0));

    outputList->clearDevices();
}

void MidiHandler::createDevicesForAllPorts()
{
    const auto inputs = ports->getAvailableInputs();
    const auto outputs = ports->getAvailableOutputs();

    suppressChangeMessages = true;

    // Each search starts one higher per port. If only 11 is taken, three ports get 10, 12 and 13.
    // With 55 inputs and no other ids in use, the last input takes 64 and the first output gets
    // 65.
    for (int i = 0; i < inputs.size(); ++i)
        createInputDevice (i, getFreeInputId (firstInputId + i), {}, true);

    for (int i = 0; i < outputs.size(); ++i)
        createOutputDevice (i, getFreeOutputId (firstOutputId + i), {}, true);

    suppressChangeMessages = false;
    sendChangeMessage();
}

void MidiHandler::resetDeviceSetup()
{
    // Emptied before loading because a failed load changes nothing, and a setup with just one of
    // the two lists replaces only that one; old devices would otherwise remain.
    removeAllInputDevices();
    removeAllOutputDevices();

    if (! loadDefaultSetup())
        createDevicesForAllPorts();

    // Loading restores without notifying, so the change is announced here. After
    // createDevicesForAllPorts this is a second request, but JUCE merges pending change messages
    // into one callback.
    if (! suppressChangeMessages)
        sendChangeMessage();
}

//==============================================================================
MidiInputDevice* MidiHandler::getInputDevice (int deviceId) const
{
    // The raw pointer does not keep the device alive; use it only while something else, such as
    // the list, holds the device.
    return inputList->getDeviceById (deviceId).get();
}

MidiDeviceProcessor* MidiHandler::getDeviceProcessor (int deviceId) const
{
    if (auto input = inputList->getDeviceById (deviceId))
        return input.get();

    return outputList->getDeviceById (deviceId).get();
}

juce::String MidiHandler::getInputDeviceName (int deviceId) const
{
    if (deviceId == noDeviceId)
        return "Not Connected";

    if (deviceId == 0)
        return "No Device Selected";

    if (auto* device = getInputDevice (deviceId))
        return device->getUserLabel();

    return "Device Not Found";
}

//==============================================================================
void MidiHandler::addListenerToAllInputs (MidiListener* listener)
{
    for (auto& device : *inputList)
        device->addMidiListener (listener);
}

void MidiHandler::removeListenerFromAllInputs (MidiListener* listener)
{
    for (auto& device : *inputList)
        device->removeMidiListener (listener);
}

void MidiHandler::followInputDevice (MidiListener* listener, int deviceId)
{
    if (listener == nullptr)
        return;

    // The old link is undone first. A listener going from allDevicesId to 12 would otherwise still
    // hear every other input.
    if (const auto found = inputFollowers.find (listener); found != inputFollowers.end())
    {
        if (found->second == allDevicesId)
            removeListenerFromAllInputs (listener);
        else if (auto previous = inputList->getDeviceById (found->second))
            previous->removeMidiListener (listener);

        inputFollowers.erase (found);
    }

    if (deviceId == noDeviceId)
        return;

    // Recorded even when no device has this id yet; createInputDevice attaches the listener once
    // one appears.
    inputFollowers[listener] = deviceId;

    if (deviceId == allDevicesId)
        addListenerToAllInputs (listener);
    else if (auto device = inputList->getDeviceById (deviceId))
        device->addMidiListener (listener);
}

void MidiHandler::startMidiLearn() { addListenerToAllInputs (learnSender.get()); }
// Only detaches the sender from the inputs; a learner still armed on it stays armed.
void MidiHandler::stopMidiLearn() { removeListenerFromAllInputs (learnSender.get()); }

void MidiHandler::sendToAllOutputs (const juce::MidiMessage& message)
{
    for (auto& device : *outputList)
        device->sendMessageNow (message);
}

void MidiHandler::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (source == learnSender.get())
    {
        // A learn has ended; the learner may already have armed the next one.
        if (! learnSender->isLearning())
            stopMidiLearn();

        return;
    }

    if (source == inputList.get() || source == outputList.get())
        sendChangeMessage();
}
