#pragma once

#include <juce_events/juce_events.h>

#include <atomic>
#include <functional>

// Runs a function on the message thread, coalesced: however often it is
// triggered before the message thread gets to it, the function runs once.
//
// A hosted plug-in triggers it from any of its threads, its audio thread
// included (a plug-in that reports its latency from its processing does), so
// a trigger off the message thread only raises a flag: posting a message would
// take the message queue's lock and may allocate. A message-thread timer that
// every forwarder shares looks at the raised flags every few milliseconds. On
// the message thread the function runs at once.
//
// Threads. trigger: any thread, never locks, allocates or waits. Construction,
// destruction and the function: message thread. Destroying the forwarder drops
// a pending call, so the function never runs on behalf of an object that is
// gone.
class MessageThreadForwarder
{
public:
    static constexpr int sweepIntervalMs = 5;

    explicit MessageThreadForwarder (std::function<void()> f);
    ~MessageThreadForwarder();

    void trigger() noexcept;

    // The timer that runs the pending functions of every forwarder; one per
    // process, alive while forwarders exist. Message thread only.
    class Sweep : private juce::Timer
    {
    public:
        ~Sweep() override;
        void add (MessageThreadForwarder*);
        void remove (MessageThreadForwarder*);

    private:
        void timerCallback() override;

        juce::Array<MessageThreadForwarder*> forwarders;
    };

private:
    std::function<void()> function;
    std::atomic<bool> pending { false }; // raised off the message thread, lowered by the sweep
    juce::SharedResourcePointer<Sweep> sweep;

    JUCE_DECLARE_NON_COPYABLE (MessageThreadForwarder)
};
