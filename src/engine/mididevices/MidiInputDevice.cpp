/*
 * Feeds a MIDI input port's messages to the node's collector, the thru output and the listeners.
 * Opening, closing and routing changes come from the message thread, while delivery runs on the
 * MIDI input thread and processBlock drains the collector once per audio block. Delivery reads the
 * thru and the listeners from one routing state held by a read scope, and closing a port waits for
 * such scopes to end.
 */
#include "engine/mididevices/MidiInputDevice.h"
#include "engine/mididevices/MidiOutputDevice.h"
#include "storage/AppSettings.h"

#include <algorithm>

namespace
{
    // Compares the stored values themselves, so for listeners it is the pointer that counts.
    template <typename Container, typename Value>
    bool contains (const Container& c, const Value& v)
    {
        return std::find (c.begin(), c.end(), v) != c.end();
    }
}

MidiInputDevice::MidiInputDevice (std::shared_ptr<MidiPortProvider> portProvider, int portIndex)
    : ports (std::move (portProvider))
{
    openPort (portIndex);
}

MidiInputDevice::~MidiInputDevice()
{
    closeInput();
}

// The order matters: stopping first means no new message can enter the routing, so the wait at the
// end only has to outlast deliveries already under way.
void MidiInputDevice::closeInput()
{
    if (midiInput == nullptr)
        return;

    midiInput->stop();
    midiInput.reset();

    // A message the port was still delivering finishes before the listeners
    // and the thru can go.
    routing.waitForReadersToLeave();
}

void MidiInputDevice::openPort (int portIndex)
{
    if (portIndex == hardwareIndex)
        return;

    // Stored before the open is tried, so a failure below leaves the new index in place. A
    // negative index is stored as given, which keeps portMissing (-2) distinct from noPort (-1).
    hardwareIndex = portIndex;

    if (portIndex < 0)
    {
        closeInput();
        return;
    }

    const auto available = ports->getAvailableInputs();
    // An index past the list, such as 3 with two ports present, gives an entry with an empty
    // identifier, and the open then yields null.
    const auto entry = juce::isPositiveAndBelow (portIndex, available.size()) ? available.getReference (portIndex)
                                                                               : juce::MidiDeviceInfo();

    // The old port stops first: a device listens to one port at a time.
    closeInput();
    midiInput = ports->openInput (entry.identifier, this);

    if (midiInput == nullptr)
    {
        writeToDebugLog ("MIDI input \"" + userLabel + "\": port " + juce::String (portIndex)
                         + (entry.name.isNotEmpty() ? " (" + entry.name + ")" : juce::String (" (not in the port list)"))
                         + " could not be opened");
        return;
    }

    // Only an empty label takes the port's name, so a label once set survives a change of port.
    if (userLabel.isEmpty())
        userLabel = midiInput->getName();

    midiInput->start();
}

void MidiInputDevice::closePort()
{
    if (hardwareIndex == noPort)
        return;

    hardwareIndex = noPort;
    closeInput();
}

juce::String MidiInputDevice::getHardwareName() const
{
    return midiInput != nullptr ? midiInput->getName() : juce::String ("No Device");
}

void MidiInputDevice::setThruDevice (std::shared_ptr<MidiOutputDevice> device, bool markMissing)
{
    if (markMissing)
        device.reset();

    // The id is copied at this moment, so the output must already have its device id.
    thruDeviceId = markMissing ? -2 : (device != nullptr ? device->getDeviceId() : -1);

    routing.modify ([&] (Routing& r)
    {
        r.thruDevice = device;
        return true;
    });
}

std::shared_ptr<MidiOutputDevice> MidiInputDevice::getThruDevice() const
{
    // The pointer is copied while the scope is held, so the caller shares ownership of the output
    // even if the thru is replaced afterwards.
    const CopyOnWriteState<Routing>::ReadScope scope (routing);
    return scope.get().thruDevice;
}

juce::String MidiInputDevice::getThruDeviceText() const
{
    if (thruDeviceId == -1)
        return "Not Connected";

    if (thruDeviceId == -2)
        return "Device Missing";

    const auto thru = getThruDevice();
    return thru != nullptr ? thru->getUserLabel() : juce::String();
}

void MidiInputDevice::addMidiListener (MidiListener* listener)
{
    if (listener == nullptr)
        return;

    routing.modify ([listener] (Routing& r)
    {
        if (contains (r.midiListeners, listener))
            return false;

        r.midiListeners.push_back (listener);
        return true;
    });
}

void MidiInputDevice::removeMidiListener (MidiListener* listener)
{
    routing.modify ([listener] (Routing& r)
    {
        const auto found = std::find (r.midiListeners.begin(), r.midiListeners.end(), listener);

        if (found == r.midiListeners.end())
            return false;

        // Erasing keeps the order of the others, on which the delivery order depends.
        r.midiListeners.erase (found);
        return true;
    });
}

bool MidiInputDevice::hasMidiListener (MidiListener* listener) const
{
    const CopyOnWriteState<Routing>::ReadScope scope (routing);
    return contains (scope.get().midiListeners, listener);
}

void MidiInputDevice::handleIncomingMidiMessage (juce::MidiInput*, const juce::MidiMessage& message)
{
    if (! isEnabled())
        return;

    collector.addMessageToQueue (message);

    const CopyOnWriteState<Routing>::ReadScope scope (routing);
    const auto& atStart = scope.get();

    // Thru leaves now, before the listeners run and without waiting for a block.
    if (atStart.thruDevice != nullptr)
        atStart.thruDevice->sendMessageNow (message);

    const auto& listeners = atStart.midiListeners;

    // Counting down inside the condition suits the unsigned index: three listeners are visited as
    // 2, 1, 0, and an empty list ends at once.
    for (auto i = listeners.size(); i-- > 0;)
    {
        auto* listener = listeners[i];
        // Fetched again for each listener, since the previous one may have changed the routing.
        // With A, B, C registered, if C removes A, B is still called and A is skipped. An
        // unchanged address saves the search.
        const auto& latest = scope.get();

        // Removed while this message was being delivered.
        if (&latest != &atStart && ! contains (latest.midiListeners, listener))
            continue;

        listener->midiMessageReceived (this, message);
    }
}

void MidiInputDevice::processBlock (juce::AudioBuffer<float>& audio, juce::MidiBuffer& midi)
{
    // While disabled, neither the buffer nor the collector is touched. The audio buffer only
    // supplies the block length.
    if (isEnabled())
        collector.removeNextBlockOfMessages (midi, audio.getNumSamples());
}
