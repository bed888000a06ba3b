#pragma once

#include "engine/midi/MidiMessageFifo.h"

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
    void moveAuxMidiInto (juce::MidiBuffer&) noexcept;

    MidiMessageFifo& getAuxMidiFifo() noexcept { return *auxMidiFifo; }

    // The longest message a block's MIDI can hold.
    static int getMaxBlockMessageBytes() noexcept;

protected:
    const std::unique_ptr<MidiMessageFifo> auxMidiFifo;

private:
    JUCE_DECLARE_NON_COPYABLE (AuxMidiInput)
};
