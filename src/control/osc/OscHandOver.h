#pragma once

#include <juce_osc/juce_osc.h>

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

// Bounds what one OSC input hands to the message thread. JUCE's receiver
// posts every packet to the message queue at once, so a flood would grow the
// queue, and the program's memory, without end, and leave the program
// answering long after the flood stopped. The input's thread therefore lets
// at most a fixed number of packets (and bytes) be on their way at a time:
// relayed to the receiver but not yet handled on the message thread. What
// comes while that is full is held, one packet per address, the newest
// winning, so a fader moved during a flood still ends where it was put; a
// bundle, or a packet for a further address while every place is taken, is
// dropped and counted.
//
// The receiver tells the hand-over of every packet handled through a
// listener of its own; the input's thread does everything else.
namespace oscInput
{
    class HandOver : private juce::OSCReceiver::Listener<juce::OSCReceiver::MessageLoopCallback>
    {
    public:
        static constexpr int maxPacketsInFlight = 64;
        static constexpr size_t maxBytesInFlight = 256 * 1024;
        static constexpr size_t maxHeld = 64;

        // Relays one packet towards the receiver.
        using Relay = std::function<void (const char* packet, int size)>;

        explicit HandOver (Relay relay);
        ~HandOver() override;

        // While the receiver's thread is stopped.
        void attach (juce::OSCReceiver& receiver);
        void detach();

        // The input's thread: a well-formed packet, relayed now, held or dropped.
        void offer (const char* packet, int size);
        // The input's thread: relays held packets while there is room.
        void flush();
        bool isHolding() const noexcept { return ! held.empty(); }

        // Any thread.
        std::uint64_t getDropped() const noexcept { return dropped.load (std::memory_order_relaxed); }

    private:
        struct Held
        {
            std::string address;
            juce::MemoryBlock packet;
        };

        void oscMessageReceived (const juce::OSCMessage&) override { handled.fetch_add (1); }
        void oscBundleReceived (const juce::OSCBundle&) override { handled.fetch_add (1); }

        void settle();
        bool hasRoomFor (size_t size) const noexcept;
        void relayNow (const char* packet, int size);

        Relay relay;
        juce::OSCReceiver* receiver = nullptr;

        // Counted on the message thread (and the receiver's, for packets it
        // cannot read); read by the input's thread.
        std::atomic<std::uint64_t> handled { 0 };
        std::atomic<std::uint64_t> dropped { 0 };

        // The input's thread only.
        std::uint64_t settled = 0;
        std::deque<size_t> sizesInFlight; // oldest first
        size_t bytesInFlight = 0;
        std::vector<Held> held;           // in order of first arrival
    };
}
