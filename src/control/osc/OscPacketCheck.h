#pragma once

#include <cstddef>

// Whether a UDP datagram is an OSC packet that can be read safely: sizes in
// multiples of four, every string terminated inside the packet, addresses and
// type tags in printable ASCII, text arguments in valid UTF-8, only the
// argument types the program reads (i, f, s, b, r), bundles nested a few
// levels at most, every element inside its bundle, and every address pattern
// cheap enough to match (OscPatternBound.h).
//
// JUCE's OSC reader trusts the text of a packet: an address with broken
// UTF-8 makes it read and write past its buffers. Packets come from the
// network, so only those that pass here reach it.
namespace oscInput
{
    bool isWellFormedPacket (const char* data, size_t size);
}
