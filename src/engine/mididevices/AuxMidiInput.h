#pragma once

#include "engine/midi/MidiMessageFifo.h"

#include <atomic>
#include <memory>

// Gives a processor a queue for MIDI that other threads want in its next audio
// block: MIDI send cues and controller feedback to an output port. Plug-in
// containers and MIDI output devices empty it into each block; the other
// processors never do, so their queue fills and later pushes are dropped.
//
// Threads: the message thread writes (pushAuxMidi or the queue directly); the
// thread that processes the owner's block reads, in moveAuxMidiInto.
class AuxMidiInput
{
public:
    AuxMidiInput();
    ~AuxMidiInput();

    // Message thread. A null message does nothing. A message too long to ever
    // fit into a block's MIDI (a very long system-exclusive dump) is refused
    // with a line in the debug log, since it would otherwise block the queue.
    // Returns whether the message now waits.
    bool pushAuxMidi (const juce::MidiMessage*);

    // Audio or worker thread: adds every waiting message to the buffer at
    // sample position 0, in the order pushed, without allocating. What does not
    // fit into the block's reserved MIDI storage waits for the next block.
    void moveAuxMidiInto (juce::MidiBuffer& buffer) noexcept
    {
        // A plain load while nothing waits, without a call.
        if (auxMidiWaiting.load (std::memory_order_relaxed))
            takeAuxMidi (buffer);
    }

    const MidiMessageFifo& getAuxMidiFifo() const noexcept { return *auxMidiFifo; }

    // The longest message a block's MIDI can hold.
    static int getMaxBlockMessageBytes() noexcept;

private:
    void takeAuxMidi (juce::MidiBuffer&) noexcept;

    const std::unique_ptr<MidiMessageFifo> auxMidiFifo;

    // Set after each push, cleared by the reader before it empties the queue
    // (and set again when a message had to wait for the next block). Every
    // plug-in container asks in every block, and the queue itself lives
    // apart from its owner: reading its indices would cost each container a
    // cache line nothing else in the block touches.
    std::atomic<bool> auxMidiWaiting { false };

    JUCE_DECLARE_NON_COPYABLE (AuxMidiInput)
};
