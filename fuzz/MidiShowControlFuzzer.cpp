#include "engine/midi/MidiShowControlMessage.h"

#include <cstdint>

// Feeds arbitrary system-exclusive bodies to the MIDI Show Control parser, as
// a cue list does with what arrives on a MIDI input: any device on the MIDI
// network can send them. The cue fields it decodes are read back, so that a
// field left broken shows under the sanitizers too.
extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    // A system-exclusive message as a MIDI input delivers it: F0, the body,
    // F7 (the body may hold F7 bytes of its own, as a garbled one can).
    if (size > 4096)
        return 0;

    const auto message = juce::MidiMessage::createSysExMessage (data, (int) size);

    if (! MidiShowControlMessage::isMidiShowControl (message))
        return 0;

    MidiShowControlMessage record;
    record.setEnabled (true);
    record.setAcceptedDeviceId (MidiShowControlMessage::allCallDeviceId);

    if (record.parse (message))
    {
        const auto total = record.getQNumber().length() + record.getQList().length() + record.getQPath().length();

        if (total > (int) size)
            __builtin_trap(); // the fields hold more text than the message had bytes

        (void) record.accepts();
    }

    return 0;
}
