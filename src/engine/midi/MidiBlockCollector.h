#pragma once

#include "engine/midi/MidiMessageFifo.h"

#include <atomic>

// Hands the messages that a MIDI input receives to its next audio block,
// placed within the block by their arrival time: a message that arrived just
// now lands at the block's end, one that arrived a block ago at its start, so
// the spacing between messages is kept at the cost of one block of latency.
// Messages older than a second when the block runs (the engine was stopped)
// are dropped, as are those that arrived before the last reset.
//
// Threads: the MIDI input thread adds (the framework's collector would make the
// audio thread wait on the lock that the input thread holds while it grows its
// buffer; this one never does); the audio or worker thread that processes the
// input device's node takes the block; the message thread resets.
class MidiBlockCollector
{
public:
    MidiBlockCollector();

    // Message thread. A rate of 0 counts as 44100.
    void reset (double sampleRate);

    // MIDI input thread.
    void addMessageToQueue (const juce::MidiMessage&);

    // Audio thread: never locks or allocates. Messages that do not fit into
    // the buffer's reserved storage wait for the next block.
    void removeNextBlockOfMessages (juce::MidiBuffer&, int numSamples) noexcept;

private:
    MidiMessageFifo fifo; // time stamps in milliseconds of the high-resolution counter
    std::atomic<double> sampleRate { 44100.0 };
    std::atomic<double> discardBeforeMs { 0.0 };
};
