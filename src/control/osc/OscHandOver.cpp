#include "control/osc/OscHandOver.h"

#include <cstring>

namespace oscInput
{
HandOver::HandOver (Relay relayToUse)
    : relay (std::move (relayToUse))
{
    held.reserve (maxHeld);
}

HandOver::~HandOver()
{
    detach();
}

void HandOver::attach (juce::OSCReceiver& receiverToTell)
{
    receiver = &receiverToTell;
    receiver->addListener (this);

    // A packet the receiver cannot read never reaches a listener; it is
    // handled all the same.
    receiver->registerFormatErrorHandler ([this] (const char*, int) { handled.fetch_add (1); });
}

void HandOver::detach()
{
    if (receiver == nullptr)
        return;

    receiver->removeListener (this);
    receiver->registerFormatErrorHandler (nullptr);
    receiver = nullptr;
}

void HandOver::settle()
{
    const auto nowHandled = handled.load();

    while (settled < nowHandled && ! sizesInFlight.empty())
    {
        bytesInFlight -= sizesInFlight.front();
        sizesInFlight.pop_front();
        ++settled;
    }

    // Packets posted before this input opened may still arrive; they owe
    // this hand-over nothing.
    if (sizesInFlight.empty())
        settled = nowHandled;
}

bool HandOver::hasRoomFor (size_t size) const noexcept
{
    return sizesInFlight.empty()
           || ((int) sizesInFlight.size() < maxPacketsInFlight && bytesInFlight + size <= maxBytesInFlight);
}

void HandOver::relayNow (const char* packet, int size)
{
    sizesInFlight.push_back ((size_t) size);
    bytesInFlight += (size_t) size;
    relay (packet, size);
}

void HandOver::flush()
{
    settle();
    size_t sent = 0;

    while (sent < held.size() && hasRoomFor (held[sent].packet.getSize()))
    {
        relayNow (static_cast<const char*> (held[sent].packet.getData()), (int) held[sent].packet.getSize());
        ++sent;
    }

    held.erase (held.begin(), held.begin() + (std::ptrdiff_t) sent);
}

void HandOver::offer (const char* packet, int size)
{
    flush();

    if (held.empty() && hasRoomFor ((size_t) size))
    {
        relayNow (packet, size);
        return;
    }

    // A message's address is the text it starts with; a bundle has none
    // that could stand for all it holds.
    if (packet[0] == '/')
    {
        const std::string address (packet, ::strnlen (packet, (size_t) size));

        for (auto& waiting : held)
        {
            if (waiting.address == address)
            {
                waiting.packet.replaceAll (packet, (size_t) size);
                return;
            }
        }

        if (held.size() < maxHeld)
        {
            held.push_back ({ address, juce::MemoryBlock (packet, (size_t) size) });
            return;
        }
    }

    dropped.fetch_add (1, std::memory_order_relaxed);
}
}
