#include "engine/mididevices/MidiOutputDevice.h"
#include "engine/nodeplayer/Node.h"
#include "storage/AppSettings.h"

namespace
{
    // What a juce::MidiMessage holds without heap storage.
    constexpr int longestInlineOutputMessage = 8;
    constexpr int sysexSendIntervalMs = 10;
}

MidiOutputDevice::MidiOutputDevice (std::shared_ptr<MidiPortProvider> portProvider, int portIndex)
    : ports (std::move (portProvider))
{
    deferredMidi.ensureSize ((size_t) nodeplayer::getMidiReserveBytes());
    openPort (portIndex);
}

MidiOutputDevice::~MidiOutputDevice()
{
    stopTimer();
    portOpen.store (false);
    replacePort (nullptr);
}

bool MidiOutputDevice::hasPort() const
{
    const juce::SpinLock::ScopedLockType lock (sendLock);
    return midiOutput != nullptr;
}

void MidiOutputDevice::replacePort (std::unique_ptr<MidiOutputPort> newPort)
{
    {
        const juce::SpinLock::ScopedLockType lock (sendLock);
        std::swap (midiOutput, newPort);
    }

    // The old port, now out of every sender's reach, closes here.
    newPort.reset();
}

void MidiOutputDevice::openPort (int portIndex)
{
    if (portIndex == hardwareIndex)
        return;

    hardwareIndex = portIndex;
    hardwareName = "No Device";

    if (portIndex < 0)
    {
        portOpen.store (false);
        stopTimer();
        timerCallback(); // what the audio thread set aside still leaves, if it can
        replacePort (nullptr);
        return;
    }

    const auto available = ports->getAvailableOutputs();
    const auto entry = juce::isPositiveAndBelow (portIndex, available.size()) ? available.getReference (portIndex)
                                                                               : juce::MidiDeviceInfo();
    portOpen.store (false);
    auto opened = ports->openOutput (entry.identifier);
    const bool isOpen = opened != nullptr;
    replacePort (std::move (opened));

    // The listed name is kept even when the port failed to open, so a later
    // save still records which port this device belongs to.
    hardwareName = entry.name;

    if (isOpen && userLabel.isEmpty())
        userLabel = hardwareName;

    if (isOpen)
    {
        portOpen.store (true);
        startTimer (sysexSendIntervalMs);
    }
    else
    {
        hardwareIndex = portMissing;
        stopTimer();
        writeToDebugLog ("MIDI output \"" + userLabel + "\": port " + juce::String (portIndex)
                         + (entry.name.isNotEmpty() ? " (" + entry.name + ")" : juce::String (" (not in the port list)"))
                         + " could not be opened");
    }
}

void MidiOutputDevice::closePort()
{
    portOpen.store (false);
    openPort (noPort);
}

void MidiOutputDevice::sendMessageNow (const juce::MidiMessage& message)
{
    const juce::SpinLock::ScopedLockType lock (sendLock);

    if (midiOutput != nullptr)
        midiOutput->sendMessageNow (message);
}

void MidiOutputDevice::sendBlock (MidiOutputPort& port, const juce::MidiBuffer& midi) noexcept
{
    for (const auto metadata : midi)
    {
        if (metadata.numBytes > longestInlineOutputMessage)
            sysexToSend.push (metadata.data, metadata.numBytes);
        else if (metadata.numBytes > 0)
            port.sendMessageNow (juce::MidiMessage (metadata.data, metadata.numBytes));
    }
}

void MidiOutputDevice::processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer& midi)
{
    // A closed port leaves the block's MIDI and the queue as they are: what
    // waits in the queue goes out once the port is open again.
    if (! portOpen.load())
        return;

    moveAuxMidiInto (midi);

    const juce::SpinLock::ScopedTryLockType lock (sendLock);

    if (! lock.isLocked() || midiOutput == nullptr)
    {
        for (const auto metadata : midi)
            nodeplayer::addEventWithoutAllocating (deferredMidi, metadata.data, metadata.numBytes, 0);

        return;
    }

    sendBlock (*midiOutput, deferredMidi);
    deferredMidi.clear();
    sendBlock (*midiOutput, midi);
}

void MidiOutputDevice::timerCallback()
{
    juce::MidiMessage message;

    while (sysexToSend.pop (message))
        sendMessageNow (message);

    if (const auto dropped = sysexToSend.takeNumDropped())
        writeToDebugLog ("MIDI output \"" + userLabel + "\": " + juce::String (dropped)
                         + " long system-exclusive messages dropped, more than the send queue holds");
}
