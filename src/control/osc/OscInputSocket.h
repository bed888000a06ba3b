#pragma once

#include "control/osc/OscHandOver.h"

#include <juce_osc/juce_osc.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

// The UDP input of an OSC receiver (an OSC controller's, a cue list's). It
// binds to loopback unless the user opens it to the network, since anyone who
// reaches the port can drive the program. It never shares its port: JUCE
// makes its sockets share their address, and a shared UDP port hands each
// message to one of its sockets only, so a port held elsewhere is refused.
//
// A thread of its own reads the port and passes on only well-formed packets
// (OscPacketCheck.h), over loopback, to a socket that the receiver reads and
// that accepts datagrams from that thread's socket alone; no more than the
// message thread can take at a time (OscHandOver.h).
namespace oscInput
{
    constexpr const char* loopbackAddress = "127.0.0.1";

    // The IPv4 address to bind to ("0.0.0.0" for all interfaces); empty text
    // means loopback. Anything else (a host name, IPv6, a multicast or
    // broadcast address, junk) gives nothing.
    std::optional<juce::String> parseBindAddress (const juce::String& text);

    // What an input has kept out since it opened.
    struct Counts
    {
        std::uint64_t refused = 0; // malformed, or patterns too costly to match
        std::uint64_t dropped = 0; // did not fit while the message thread was behind
    };

    // The listening port and its reading thread. Owned by its receiver's
    // owner; closing it stops the thread.
    struct Input : private juce::Thread
    {
        Input();
        ~Input() override;

        juce::String start (juce::OSCReceiver& receiver, int port, const juce::String& bindAddress);

        // Any thread.
        Counts getCounts() const noexcept;

    private:
        void run() override;
        void refuse();
        void logKeptOut();

        juce::DatagramSocket outside { false }; // the user's port; read by this thread only
        juce::DatagramSocket relay { false };   // this thread writes to `inside` through it
        juce::DatagramSocket inside { false };  // the receiver's thread reads it
        int insidePort = 0;
        int portNumber = 0;
        HandOver handOver { [this] (const char* packet, int size) { relay.write (loopbackAddress, insidePort, packet, size); } };

        // Written by this thread, read by anyone.
        std::atomic<std::uint64_t> refused { 0 };
        // This thread's: what was kept out since the last log line, which
        // comes once a second at most so that a flood cannot flood the log.
        std::uint64_t refusedSinceLog = 0, droppedAtLog = 0;
        juce::uint32 lastLogTime = 0;
    };

    // Binds the port on bindAddress and connects receiver to it. On success
    // input holds it and the result is empty; otherwise the result says why,
    // and input is untouched.
    juce::String open (juce::OSCReceiver& receiver, int port, const juce::String& bindAddress,
                       std::unique_ptr<Input>& input);

    // Disconnects the receiver and closes the input.
    void close (juce::OSCReceiver& receiver, std::unique_ptr<Input>& input);

    // The wait of an input whose port could not be had. A port held
    // elsewhere may be let go at any time, and what is sent to it (a lighting
    // desk's GO) must get through as soon as it is: while waiting, `attempt`
    // runs every `retryMs` until it answers that the input listens (or need
    // not any more). Owned by the input's owner; message thread.
    class Retry : private juce::Timer
    {
    public:
        static constexpr int retryMs = 1000;

        explicit Retry (std::function<bool()> attemptToListen) : attempt (std::move (attemptToListen)) {}
        ~Retry() override { stopTimer(); }

        void waitFor (bool shouldWait)
        {
            if (shouldWait)
                startTimer (retryMs);
            else
                stopTimer();
        }

        bool isWaiting() const noexcept { return isTimerRunning(); }

    private:
        void timerCallback() override
        {
            if (attempt())
                stopTimer();
        }

        std::function<bool()> attempt;

        JUCE_DECLARE_NON_COPYABLE (Retry)
    };
}
