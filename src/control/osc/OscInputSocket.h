#pragma once

#include <juce_osc/juce_osc.h>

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
// that accepts datagrams from that thread's socket alone.
namespace oscInput
{
    constexpr const char* loopbackAddress = "127.0.0.1";

    // The IPv4 address to bind to ("0.0.0.0" for all interfaces); empty text
    // means loopback. Anything else (a host name, IPv6, junk) gives nothing.
    std::optional<juce::String> parseBindAddress (const juce::String& text);

    // The listening port and its reading thread. Owned by its receiver's
    // owner; closing it stops the thread.
    struct Input : private juce::Thread
    {
        Input();
        ~Input() override;

        juce::String start (juce::OSCReceiver& receiver, int port, const juce::String& bindAddress);

    private:
        void run() override;

        juce::DatagramSocket outside { false }; // the user's port; read by this thread only
        juce::DatagramSocket relay { false };   // this thread writes to `inside` through it
        juce::DatagramSocket inside { false };  // the receiver's thread reads it
        int insidePort = 0;
    };

    // Binds the port on bindAddress and connects receiver to it. On success
    // input holds it and the result is empty; otherwise the result says why,
    // and input is untouched.
    juce::String open (juce::OSCReceiver& receiver, int port, const juce::String& bindAddress,
                       std::unique_ptr<Input>& input);

    // Disconnects the receiver and closes the input.
    void close (juce::OSCReceiver& receiver, std::unique_ptr<Input>& input);
}
