#include "engine/mididevices/AuxMidiInput.h"
#include "engine/nodeplayer/Node.h"
#include "app/AppSettings.h"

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

    return auxMidiFifo->push (*message);
}

void AuxMidiInput::moveAuxMidiInto (juce::MidiBuffer& buffer) noexcept
{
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
}
