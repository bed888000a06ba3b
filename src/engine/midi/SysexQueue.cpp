/*
 * Stores each message in a byte ring as a length followed by its bytes, and rebuilds a message
 * object on the reading side. Writer and reader must agree on this layout, because nothing else
 * marks where a record starts. Either part of a record may wrap around the end of the storage, so
 * both sides copy in up to two pieces.
 */
#include "engine/midi/SysexQueue.h"
#include "engine/midi/MidiMessageAssign.h"

#include <cstring>

namespace
{
    using Length = juce::int32;
}

SysexQueue::SysexQueue (int capacityBytes)
    : fifo (capacityBytes), storage ((size_t) capacityBytes)
{
}

bool SysexQueue::push (const juce::uint8* data, int numBytes) noexcept
{
    // The ring keeps one byte free, so the default 65536 bytes hold a message of at most 65531
    // beside its 4-byte length.
    if (data == nullptr || numBytes <= 0 || fifo.getFreeSpace() < (int) sizeof (Length) + numBytes)
    {
        dropped.fetch_add (1);
        return false;
    }

    // The length and the bytes are published by one finishedWrite, so the
    // reader never finds a length without its bytes.
    int start1 = 0, size1 = 0, start2 = 0, size2 = 0;
    const auto total = (int) sizeof (Length) + numBytes;
    fifo.prepareToWrite (total, start1, size1, start2, size2);

    const Length length = numBytes;
    juce::uint8 header[sizeof (Length)];
    std::memcpy (header, &length, sizeof (Length));

    // Byte `at` of the record lies in the first block or, past it, the second.
    auto copyIn = [&] (int at, const juce::uint8* source, int count)
    {
        // With size1 at 2, the header puts two bytes in each block; the data then start at 4, so
        // inFirst is 0 and they go to start2 + 2.
        const auto inFirst = juce::jlimit (0, count, size1 - at);

        if (inFirst > 0)
            std::memcpy (storage.data() + start1 + at, source, (size_t) inFirst);

        if (count > inFirst)
            std::memcpy (storage.data() + start2 + juce::jmax (0, at - size1), source + inFirst, (size_t) (count - inFirst));
    };

    copyIn (0, header, (int) sizeof (Length));
    copyIn ((int) sizeof (Length), data, numBytes);
    fifo.finishedWrite (total);
    return true;
}

bool SysexQueue::pop (juce::MidiMessage& out)
{
    // A visible length means its bytes are there too, so the second read below needs no check of
    // its own.
    if (fifo.getNumReady() < (int) sizeof (Length))
        return false;

    auto copyOut = [&] (int count, juce::uint8* destination)
    {
        int start1 = 0, size1 = 0, start2 = 0, size2 = 0;
        fifo.prepareToRead (count, start1, size1, start2, size2);
        std::memcpy (destination, storage.data() + start1, (size_t) size1);

        if (size2 > 0)
            std::memcpy (destination + size1, storage.data() + start2, (size_t) size2);

        fifo.finishedRead (size1 + size2);
    };

    juce::uint8 header[sizeof (Length)];
    copyOut ((int) sizeof (Length), header);
    Length length = 0;
    std::memcpy (&length, header, sizeof (Length));

    // Keeps its capacity between calls, so it reallocates only for a message longer than those
    // before.
    scratch.resize ((size_t) length);
    copyOut (length, scratch.data());
    assignMidiMessage (out, juce::MidiMessage (scratch.data(), length));
    return true;
}
