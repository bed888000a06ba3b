#pragma once

#include <juce_osc/juce_osc.h>

#include <memory>
#include <optional>

// The UDP input of an OSC receiver (an OSC controller's, a cue list's). It
// binds to loopback unless the user opens it to the network, since anyone who
// reaches the port can drive the program. It never shares its port: JUCE
// makes its sockets share their address, and a shared UDP port hands each
// message to one of its sockets only, so a port held elsewhere is refused.
namespace oscInput
{
    constexpr const char* loopbackAddress = "127.0.0.1";

    // The IPv4 address to bind to ("0.0.0.0" for all interfaces); empty text
    // means loopback. Anything else (a host name, IPv6, junk) gives nothing.
    std::optional<juce::String> parseBindAddress (const juce::String& text);

    // Binds a fresh socket to port on bindAddress and hands it to receiver.
    // On success socket holds it and the result is empty; otherwise the
    // result says why, and socket is untouched.
    juce::String open (juce::OSCReceiver& receiver, int port, const juce::String& bindAddress,
                       std::unique_ptr<juce::DatagramSocket>& socket);

    // Disconnects the receiver and drops the socket, waking the receiver's
    // thread at once rather than at its next read timeout.
    void close (juce::OSCReceiver& receiver, std::unique_ptr<juce::DatagramSocket>& socket);
}
