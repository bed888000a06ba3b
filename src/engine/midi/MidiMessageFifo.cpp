/*
 * Fills and empties the ring of message slots: both pushes share one locked write path, and the
 * copying read runs through the in-place one.
 */
#include "engine/midi/MidiMessageFifo.h"

MidiMessageFifo::MidiMessageFifo()
    : messages ((size_t) numSlots)
{
}

template <typename Store>
bool MidiMessageFifo::pushWith (Store&& store)
{
    // Held until after finishedWrite, since two writers preparing at once would be given the same
    // slot.
    const juce::SpinLock::ScopedLockType writers (writerLock);

    int start1 = 0, size1 = 0, start2 = 0, size2 = 0;
    fifo.prepareToWrite (1, start1, size1, start2, size2);

    if (size1 == 0)
        return false;

    store (messages[(size_t) start1]);
    fifo.finishedWrite (1);
    return true;
}

bool MidiMessageFifo::push (const juce::MidiMessage& message)
{
    return pushWith ([&] (juce::MidiMessage& slot) { slot = message; });
}

bool MidiMessageFifo::push (const juce::MidiMessage& message, double timeStamp)
{
    return pushWith ([&] (juce::MidiMessage& slot)
    {
        // The assignment copies the source's time stamp too, so the new one must be set after it.
        slot = message;
        slot.setTimeStamp (timeStamp);
    });
}

bool MidiMessageFifo::pop (juce::MidiMessage& out)
{
    return popInPlace ([&] (const juce::MidiMessage& waiting)
    {
        out = waiting;
        return true;
    });
}
