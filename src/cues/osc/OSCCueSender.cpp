#include "cues/osc/OSCCueSender.h"
#include "control/stored/ObjectIds.h"

OSCCueSender::OSCCueSender()
{
    connect ("127.0.0.1", 8001);
}

OSCCueSender::~OSCCueSender() = default;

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

OSCDestination* OSCCueSender::addDestination (const juce::String& name, const juce::String& ip, int port)
{
    const auto address = ip.trim();

    if (address.isEmpty() || address.containsAnyOf (" \t\r\n") || port < 1 || port > 65535)
        return nullptr;

    auto* destination = destinations.add (new OSCDestination { address, port, makeUniqueUid(), name });
    sendChangeMessage();
    return destination;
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
}

OSCDestination* OSCCueSender::getDestination (int index) const noexcept
{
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

    for (auto* destination : destinations)
        if (destination->uid == uid)
            target = destination;

    // A stored port outside the UDP range cannot be sent to.
    if (target == nullptr || target->port < 1 || target->port > 65535)
        return;

    sendToIPAddress (target->ip, target->port, message);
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
        destination->uid = objectIds::fromStored (child.getProperty ("uid", 1), 1);
        destination->ip = child.getProperty ("ip", "").toString();
        destination->name = child.getProperty ("name", "").toString();
        destination->port = (int) child.getProperty ("port", 0);
    }
}
