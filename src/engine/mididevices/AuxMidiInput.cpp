#include "engine/mididevices/AuxMidiInput.h"
#include "engine/nodeplayer/Node.h"
#include "storage/AppSettings.h"

AuxMidiInput::AuxMidiInput()
    : auxMidiFifo (std::make_unique<MidiMessageFifo>())
{
}

AuxMidiInput::~AuxMidiInput() = default;

int AuxMidiInput::getMaxBlockMessageBytes() noexcept
{
    // Each event in a MIDI buffer carries its position (int32) and size (uint16).
    return nodeplayer::getMidiReserveBytes() - (int) (sizeof (juce::int32) + sizeof (juce::uint16));
}

bool AuxMidiInput::pushAuxMidi (const juce::MidiMessage* message)
{
    if (message == nullptr)
        return false;

    if (message->getRawDataSize() > getMaxBlockMessageBytes())
    {
        writeToDebugLog ("MIDI message of " + juce::String (message->getRawDataSize())
                         + " bytes not queued: a block's MIDI holds at most "
                         + juce::String (getMaxBlockMessageBytes()) + " bytes");
        return false;
    }

    if (! auxMidiFifo->push (*message))
        return false;

    auxMidiWaiting.store (true, std::memory_order_release);
    return true;
}

void AuxMidiInput::takeAuxMidi (juce::MidiBuffer& buffer) noexcept
{
    // The exchange pairs with the store after a push, so each message pushed
    // before it is seen below, and a push after it sets the flag again.
    if (! auxMidiWaiting.exchange (false, std::memory_order_acq_rel))
        return;

    const auto maxBytes = getMaxBlockMessageBytes();

    while (auxMidiFifo->popInPlace ([&] (const juce::MidiMessage& message)
    {
        const auto size = message.getRawDataSize();

        // A message pushed past pushAuxMidi that can never fit is dropped
        // rather than left to hold up every message behind it.
        if (size <= 0 || size > maxBytes)
            return true;

        return nodeplayer::addEventWithoutAllocating (buffer, message.getRawData(), size, 0);
    }))
    {
    }

    // What did not fit waits for the next block.
    if (auxMidiFifo->getNumReady() > 0)
        auxMidiWaiting.store (true, std::memory_order_relaxed);
}
