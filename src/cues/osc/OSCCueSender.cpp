/*
 * Keeps the list of OSC destinations and a map from host text to numeric address, and sends each
 * message to the address found there. Adding, changing or loading a destination enters its host
 * into the map: a numeric address at once, a name as pending while a pool thread asks the
 * resolver. The answer returns to the message thread through `lookedUp`, so the map and the list
 * are touched on that thread alone and need no lock. Sending only reads a finished entry and drops
 * the message while there is none.
 */
#include "cues/osc/OSCCueSender.h"
#include "storage/ObjectIds.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <sys/socket.h>

namespace
{
    // Accepts only the full form of four decimal numbers; a short form such as "10.1" is treated
    // as a name and goes through the lookup.
    bool isNumericIPv4 (const juce::String& host)
    {
        in_addr parsed {};
        return inet_pton (AF_INET, host.toRawUTF8(), &parsed) == 1;
    }

    // Blocking: on the resolver's thread only. The first IPv4 address of the
    // name, empty when there is none.
    juce::String resolveIPv4 (const juce::String& host)
    {
        addrinfo hints {};
        // Asking for IPv4 alone is what makes the cast to `sockaddr_in` below valid.
        hints.ai_family = AF_INET;
        hints.ai_socktype = SOCK_DGRAM;
        addrinfo* found = nullptr;

        if (getaddrinfo (host.toRawUTF8(), nullptr, &hints, &found) != 0 || found == nullptr)
            return {};

        char text[INET_ADDRSTRLEN] {};
        const auto* address = reinterpret_cast<const sockaddr_in*> (found->ai_addr);
        const auto ok = inet_ntop (AF_INET, &address->sin_addr, text, sizeof (text)) != nullptr;
        // The address points into this list, so the list is freed only after the text has been
        // written to the local buffer.
        freeaddrinfo (found);
        return ok ? juce::String (text) : juce::String();
    }
}

OSCCueSender::OSCCueSender()
{
    connect ("127.0.0.1", 8001);
}

OSCCueSender::~OSCCueSender()
{
    // A lookup in progress finishes (a name server answers or times out);
    // its answer finds this sender gone and is dropped.
    resolver.removeAllJobs (true, 10000);
    masterReference.clear();
}

// Draws again until the number is neither 0 nor in use, so a cue that stores 0 for "none" cannot
// hit a destination made here. The result may be negative.
juce::int32 OSCCueSender::makeUniqueUid() const
{
    for (;;)
    {
        const auto candidate = (juce::int32) juce::Random::getSystemRandom().nextInt();

        if (candidate == 0)
            continue;

        bool taken = false;

        for (auto* destination : destinations)
            taken = taken || destination->uid == candidate;

        if (! taken)
            return candidate;
    }
}

juce::String OSCCueSender::getFieldProblem (const juce::String& ip, int port)
{
    const auto address = ip.trim();

    if (address.isEmpty())
        return "Enter the IP address or host name";

    if (address.containsAnyOf (" \t\r\n"))
        return "The IP address cannot contain spaces";

    if (port < 1 || port > 65535)
        return "The port must be a number from 1 to 65535";

    return {};
}

OSCDestination* OSCCueSender::addDestination (const juce::String& name, const juce::String& ip, int port)
{
    if (getFieldProblem (ip, port).isNotEmpty())
        return nullptr;

    // The uid is drawn before the new record joins the array. The array owns the record, so the
    // returned pointer is valid until the destination is removed or the list is cleared.
    auto* destination = destinations.add (new OSCDestination { ip.trim(), port, makeUniqueUid(), name });
    resolveDestination (*destination);
    sendChangeMessage();
    return destination;
}

juce::String OSCCueSender::setDestination (int index, const juce::String& name, const juce::String& ip, int port)
{
    auto* destination = getDestination (index);

    if (destination == nullptr)
        return "There is no such destination";

    if (auto problem = getFieldProblem (ip, port); problem.isNotEmpty())
        return problem;

    const auto address = ip.trim();
    // Addresses are kept per host text, without the port, so a new name or port alone needs no
    // lookup.
    const auto moved = address != destination->ip;
    destination->name = name;
    destination->ip = address;
    destination->port = port;

    if (moved)
    {
        // Runs after the new address is stored, since until then the old host would still count as
        // used.
        forgetUnusedHosts();
        resolveDestination (*destination);
    }

    sendChangeMessage();
    return {};
}

// Typing an address letter by letter passes through many hosts; only those
// of a destination are worth keeping.
void OSCCueSender::forgetUnusedHosts()
{
    for (auto it = resolutions.begin(); it != resolutions.end();)
    {
        bool used = false;

        for (auto* destination : destinations)
            used = used || destination->ip == it->first;

        // Erasing gives the next valid iterator, which keeps the loop going. A host shared by two
        // destinations stays while either uses it, and a late answer for an erased host finds no
        // entry in `lookedUp`.
        it = used ? std::next (it) : resolutions.erase (it);
    }
}

void OSCCueSender::removeDestination (int index)
{
    if (! juce::isPositiveAndBelow (index, destinations.size()))
        return;

    destinations.remove (index);
    sendChangeMessage();
}

void OSCCueSender::clearDestinations()
{
    destinations.clear();
    resolutions.clear();
}

void OSCCueSender::resolveDestination (const OSCDestination& destination)
{
    const auto host = destination.ip;

    if (isNumericIPv4 (host))
    {
        resolutions[host] = { false, host };
        return;
    }

    // A host shared by several destinations is looked up once: the second finds the entry pending
    // or known. An entry that ended without an address passes this test and is asked again.
    if (auto found = resolutions.find (host); found != resolutions.end() && (found->second.pending || found->second.address.isNotEmpty()))
        return; // asked already, or known

    // A new entry starts out pending, and it must exist before the lookup begins because
    // `lookedUp` accepts an answer only for a pending entry.
    resolutions[host] = {};
    lookUp (host);
}

void OSCCueSender::lookUp (const juce::String& host)
{
    juce::WeakReference<OSCCueSender> self (this);

    // The job works on its own copy of the host text and only carries the weak reference along;
    // the sender is reached again on the message thread.
    resolver.addJob ([self, host] {
        const auto address = resolveIPv4 (host);

        juce::MessageManager::callAsync ([self, host, address] {
            if (auto* sender = self.get())
                sender->lookedUp (host, address);
        });
    });
}

void OSCCueSender::lookedUp (const juce::String& host, const juce::String& address)
{
    auto found = resolutions.find (host);

    // This also drops a second answer for one host: when a name is erased and entered again during
    // a lookup, two jobs run, and the first answer settles the entry.
    if (found == resolutions.end() || ! found->second.pending)
        return; // the destinations were cleared meanwhile

    // A failed lookup is stored as well, as a finished entry with an empty address, which
    // `getDestinationProblem` tells apart from a pending one.
    found->second = { false, address };

    if (address.isEmpty())
        for (auto* destination : destinations)
            if (destination->ip == host)
                juce::Logger::writeToLog ("OSC destination \"" + destination->name + "\": the host \"" + host
                                          + "\" cannot be found; its cues send nothing until its address is set again");

    sendChangeMessage();
}

bool OSCCueSender::isResolved (const OSCDestination& destination) const
{
    const auto found = resolutions.find (destination.ip);
    return found != resolutions.end() && ! found->second.pending && found->second.address.isNotEmpty();
}

juce::String OSCCueSender::getDestinationProblem (int index) const
{
    auto* destination = getDestination (index);

    if (destination == nullptr || isResolved (*destination))
        return {};

    const auto found = resolutions.find (destination->ip);

    if (found == resolutions.end() || found->second.pending)
        return "Looking up \"" + destination->ip + "\"";

    return "The host \"" + destination->ip + "\" cannot be found";
}

OSCDestination* OSCCueSender::getDestination (int index) const noexcept
{
    // The array gives null for an index outside its range, and the callers rely on that instead of
    // checking the index themselves.
    return destinations[index];
}

juce::String OSCCueSender::getDestinationName (int index) const
{
    if (auto* destination = getDestination (index))
        return destination->name;

    return {};
}

juce::String OSCCueSender::getDestinationText (int index) const
{
    if (auto* destination = getDestination (index))
        return destination->name + " - " + destination->ip + ":" + juce::String (destination->port);

    return "error";
}

void OSCCueSender::sendToDestination (const juce::OSCMessage& message, juce::int32 uid)
{
    OSCDestination* target = nullptr;

    // Runs through the whole list without stopping, so the last match wins when loaded records
    // share a uid.
    for (auto* destination : destinations)
        if (destination->uid == uid)
            target = destination;

    // A stored port outside the UDP range cannot be sent to.
    if (target == nullptr || target->port < 1 || target->port > 65535)
        return;

    const auto found = resolutions.find (target->ip);

    if (found == resolutions.end())
    {
        // Its address was changed without being looked up: it is looked up
        // now, off this thread, and this message is not sent.
        resolveDestination (*target);
        return;
    }

    // The one socket serves every destination, since address and port are given with each send. A
    // pending or failed host drops the message without queueing it.
    if (! found->second.pending && found->second.address.isNotEmpty())
        sendToIPAddress (found->second.address, target->port, message);
}

void OSCCueSender::saveDestinations (juce::ValueTree tree) const
{
    for (auto* destination : destinations)
    {
        juce::ValueTree child ("destination");
        child.setProperty ("name", destination->name, nullptr);
        child.setProperty ("port", destination->port, nullptr);
        child.setProperty ("ip", destination->ip, nullptr);
        child.setProperty ("uid", objectIds::toStored (destination->uid), nullptr);
        tree.appendChild (child, nullptr);
    }
}

void OSCCueSender::loadDestinations (const juce::ValueTree& tree)
{
    if (! tree.isValid())
        return;

    for (const auto& child : tree)
    {
        auto* destination = destinations.add (new OSCDestination());
        // Stored uids are taken over without a check against the others, because cues refer to
        // them; `makeUniqueUid` avoids them for destinations added later.
        destination->uid = objectIds::fromStored (child.getProperty ("uid", 1), 1);
        destination->ip = child.getProperty ("ip", "").toString();
        destination->name = child.getProperty ("name", "").toString();
        // A record without a port gets 0, which `sendToDestination` refuses, so it is listed but
        // receives nothing.
        destination->port = (int) child.getProperty ("port", 0);
        resolveDestination (*destination);
    }
}
