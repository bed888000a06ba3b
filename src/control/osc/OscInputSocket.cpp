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

    // Multicast, reserved and broadcast addresses name no interface of this
    // machine; bound, the broadcast address would take in a whole network's
    // broadcasts.
    if (parsed.address[0] >= 224)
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
    portNumber = port;
    const auto where = "OSC port " + juce::String (port) + " on " + bindAddress;

    // JUCE makes its sockets share their address; this one shares nothing,
    // so a port held elsewhere fails to bind instead of losing messages.
    const int reuse = 0;
    ::setsockopt (outside.getRawSocketHandle(), SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof (reuse));

    // A burst waits in the kernel rather than being lost there.
    const int burst = 1 << 20;
    ::setsockopt (outside.getRawSocketHandle(), SOL_SOCKET, SO_RCVBUF, &burst, sizeof (burst));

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

    // Room for everything the hand-over lets be on its way at once, so that
    // nothing it counts is lost in between.
    const int room = 2 * (int) HandOver::maxBytesInFlight + HandOver::maxPacketsInFlight * 2048;
    ::setsockopt (inside.getRawSocketHandle(), SOL_SOCKET, SO_RCVBUF, &room, sizeof (room));

    handOver.attach (receiver);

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
        logKeptOut();
        handOver.flush();

        // Held packets go as soon as the message thread has caught up.
        if (outside.waitUntilReady (true, handOver.isHolding() ? 2 : 100) <= 0)
            continue;

        const int size = outside.read (buffer.get(), 65536, false);

        if (size < 0)
            return; // the socket was shut down

        if (size > 0 && isWellFormedPacket (buffer.get(), (size_t) size))
            handOver.offer (buffer.get(), size);
        else
            refuse();
    }
}

void Input::refuse()
{
    refused.fetch_add (1, std::memory_order_relaxed);
    ++refusedSinceLog;
}

void Input::logKeptOut()
{
    const auto now = juce::Time::getMillisecondCounter();
    const auto dropped = handOver.getDropped();

    if ((refusedSinceLog == 0 && dropped == droppedAtLog) || now - lastLogTime < 1000)
        return;

    juce::Logger::writeToLog ("OSC port " + juce::String (portNumber) + ": refused " + juce::String ((juce::int64) refusedSinceLog)
                              + " packet(s), malformed or too costly to match; dropped "
                              + juce::String ((juce::int64) (dropped - droppedAtLog)) + " that came faster than they could be handled");
    refusedSinceLog = 0;
    droppedAtLog = dropped;
    lastLogTime = now;
}

Counts Input::getCounts() const noexcept
{
    Counts counts;
    counts.refused = refused.load (std::memory_order_relaxed);
    counts.dropped = handOver.getDropped();
    return counts;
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
