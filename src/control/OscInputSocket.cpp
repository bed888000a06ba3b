/*
 * Validates the address text, binds an exclusive UDP socket and attaches an OSC receiver to it, or
 * takes the two apart again. The caller owns the socket, which must outlive the receiver's
 * connection.
 */
#include "OscInputSocket.h"

#include <sys/socket.h>

namespace oscInput
{
std::optional<juce::String> parseBindAddress (const juce::String& text)
{
    const auto trimmed = text.trim();

    if (trimmed.isEmpty())
        return juce::String (loopbackAddress);

    const juce::IPAddress parsed (trimmed);

    if (parsed.isIPv6 || parsed.toString() != trimmed)
        return std::nullopt;

    return trimmed;
}

juce::String open (juce::OSCReceiver& receiver, int port, const juce::String& bindAddress,
                   std::unique_ptr<juce::DatagramSocket>& socket)
{
    const auto where = "OSC port " + juce::String (port) + " on " + bindAddress;

    if (port <= 0 || port > 65535)
        return "OSC port " + juce::String (port) + " is not a UDP port";

    auto fresh = std::make_unique<juce::DatagramSocket> (false);

    // Cleared before the bind, which is when the option takes effect.
    const int reuse = 0;
    ::setsockopt (fresh->getRawSocketHandle(), SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof (reuse));

    if (! fresh->bindToPort (port, bindAddress))
        return where + " could not be opened: it is in use or not permitted";

    if (! receiver.connectToSocket (*fresh))
        return where + " could not be read";

    socket = std::move (fresh);
    return {};
}

void close (juce::OSCReceiver& receiver, std::unique_ptr<juce::DatagramSocket>& socket)
{
    if (socket != nullptr)
        socket->shutdown();

    // Disconnected before the reset, as the receiver reads through this socket object.
    receiver.disconnect();
    socket.reset();
}
}
