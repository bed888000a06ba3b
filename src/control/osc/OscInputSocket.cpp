#include "control/osc/OscInputSocket.h"
#include "control/osc/OscPacketCheck.h"

#include <arpa/inet.h>
#include <netinet/in.h>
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

Input::Input()
    : juce::Thread ("OSC input")
{
}

Input::~Input()
{
    signalThreadShouldExit();
    outside.shutdown(); // wakes the thread at once
    stopThread (2000);
}

juce::String Input::start (juce::OSCReceiver& receiver, int port, const juce::String& bindAddress)
{
    const auto where = "OSC port " + juce::String (port) + " on " + bindAddress;

    // JUCE makes its sockets share their address; this one shares nothing,
    // so a port held elsewhere fails to bind instead of losing messages.
    const int reuse = 0;
    ::setsockopt (outside.getRawSocketHandle(), SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof (reuse));

    if (! outside.bindToPort (port, bindAddress))
        return where + " could not be opened: it is in use or not permitted";

    if (! relay.bindToPort (0, loopbackAddress) || ! inside.bindToPort (0, loopbackAddress))
        return where + " could not be read: no loopback socket";

    // The inside socket takes datagrams from the relay socket only, so
    // nothing on this machine can go round the check.
    sockaddr_in from {};
    from.sin_family = AF_INET;
    from.sin_port = htons ((uint16_t) relay.getBoundPort());
    from.sin_addr.s_addr = htonl (INADDR_LOOPBACK);

    if (::connect (inside.getRawSocketHandle(), reinterpret_cast<sockaddr*> (&from), sizeof (from)) != 0)
        return where + " could not be read: no loopback socket";

    insidePort = inside.getBoundPort();

    if (! receiver.connectToSocket (inside))
        return where + " could not be read";

    startThread();
    return {};
}

void Input::run()
{
    juce::HeapBlock<char> buffer (65536);

    while (! threadShouldExit())
    {
        if (outside.waitUntilReady (true, 100) <= 0)
            continue;

        const int size = outside.read (buffer.get(), 65536, false);

        if (size < 0)
            return; // the socket was shut down

        if (size > 0 && isWellFormedPacket (buffer.get(), (size_t) size))
            relay.write (loopbackAddress, insidePort, buffer.get(), size);
    }
}

juce::String open (juce::OSCReceiver& receiver, int port, const juce::String& bindAddress,
                   std::unique_ptr<Input>& input)
{
    if (port <= 0 || port > 65535)
        return "OSC port " + juce::String (port) + " is not a UDP port";

    auto fresh = std::make_unique<Input>();
    const auto failure = fresh->start (receiver, port, bindAddress);

    if (failure.isNotEmpty())
    {
        receiver.disconnect();
        return failure;
    }

    input = std::move (fresh);
    return {};
}

void close (juce::OSCReceiver& receiver, std::unique_ptr<Input>& input)
{
    // The receiver first: its thread reads the inside socket.
    receiver.disconnect();
    input.reset();
}
}
