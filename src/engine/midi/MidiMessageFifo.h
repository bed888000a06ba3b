#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

// A queue of 1024 MIDI message slots that carries messages from the threads
// that receive them to the one thread that acts on them. One slot always stays
// free, so at most 1023 messages wait; a push into a full queue loses the new
// message and keeps the waiting ones.
//
// Threads: any number of writers, one reader. The reader never locks: the
// indices are the framework's lock-free FIFO. Writers take turns on a short
// spin lock that only writers take, because every MIDI input feeding the same
// listener (and a listener on "All input devices") writes from its own port's
// thread. A slot keeps its last message after it was read, so a long system-
// exclusive message's storage is released or reused by the next writer of
// that slot, never by the reader.
class MidiMessageFifo
{
public:
    static constexpr int numSlots = 1024;

    MidiMessageFifo();

    // Any thread.
    int getNumReady() const noexcept { return fifo.getNumReady(); }

    // Writers. Copying a message longer than 8 bytes allocates on the writing
    // thread, which is therefore never the audio thread. Returns false when the
    // queue was full and the message was dropped.
    bool push (const juce::MidiMessage&);

    // The same, with the time stamp replaced in the slot (milliseconds or
    // seconds, as the reader expects).
    bool push (const juce::MidiMessage&, double timeStamp);

    // The reader, off the audio thread: copies the oldest message into `out`
    // (a long message allocates). Leaves `out` unchanged on an empty queue.
    bool pop (juce::MidiMessage& out);

    // The reader, on any thread including the audio thread: hands the oldest
    // message to `use` where it lies, without copying it. `use` answers
    // whether it took the message; a message it did not take stays first in
    // the queue. Returns whether a message was taken.
    template <typename Use>
    bool popInPlace (Use&& use)
    {
        int start1 = 0, size1 = 0, start2 = 0, size2 = 0;
        fifo.prepareToRead (1, start1, size1, start2, size2);

        if (size1 == 0 || ! use (static_cast<const juce::MidiMessage&> (messages[(size_t) start1])))
            return false;

        fifo.finishedRead (1);
        return true;
    }

private:
    template <typename Store>
    bool pushWith (Store&&);

    juce::AbstractFifo fifo { numSlots };
    std::vector<juce::MidiMessage> messages;
    juce::SpinLock writerLock;

    JUCE_DECLARE_NON_COPYABLE (MidiMessageFifo)
};
