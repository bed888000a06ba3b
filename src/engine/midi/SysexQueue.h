#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
#include <vector>

// Carries long MIDI messages (system exclusive longer than the 8 bytes a
// message holds without heap storage) from the audio thread to the message
// thread, which sends them on: handing one to the platform port needs a
// message object, and building that for a long message allocates.
//
// Threads: one writer (the thread that processes the owning output device's
// block; blocks of one node never overlap), one reader (the message thread).
// The writer copies bytes into storage sized up front and never waits; a
// message that does not fit is dropped and counted.
class SysexQueue
{
public:
    explicit SysexQueue (int capacityBytes = 64 * 1024);

    // Writer. Returns false (and counts the drop) when there is no room.
    bool push (const juce::uint8* data, int numBytes) noexcept;

    // Reader: the oldest message, or false when none waits.
    bool pop (juce::MidiMessage& out);

    // Reader: how many messages were dropped since the last call.
    int takeNumDropped() noexcept { return dropped.exchange (0); }

private:
    juce::AbstractFifo fifo;
    std::vector<juce::uint8> storage;
    std::vector<juce::uint8> scratch; // reader only
    std::atomic<int> dropped { 0 };
};
