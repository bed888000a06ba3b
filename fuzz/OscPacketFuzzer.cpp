// The framework's OSC module is compiled into this file, so that its packet
// reader (private to the module) can be driven directly, with the sanitizers
// and the fuzzer's coverage on it. Nothing may come before this include.
#include <juce_osc/juce_osc.cpp>

#include "control/osc/OscPacketCheck.h"

#include <cstdint>

// Feeds arbitrary datagrams to the check that stands in front of every OSC
// port and, when it lets one through, to the framework's reader as the
// receiver's thread does. The check exists because that reader trusts the
// packet; any read outside the packet the sanitizers see here is a packet the
// check should have refused.
extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    if (! oscInput::isWellFormedPacket (reinterpret_cast<const char*> (data), size))
        return 0;

    juce::OSCInputStream stream (data, size);

    try
    {
        const auto element = stream.readElementWithKnownSize (size);

        if (element.isMessage())
            (void) element.getMessage().getAddressPattern().toString();
    }
    catch (const juce::OSCFormatError&)
    {
        // Refused by the reader too: dropped, as the receiver drops it.
    }

    return 0;
}
