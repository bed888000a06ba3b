#include "processors/MessageThreadForwarder.h"
#include "control/WalkFromLast.h"

MessageThreadForwarder::MessageThreadForwarder (std::function<void()> f)
    : function (std::move (f))
{
    sweep->add (this);
}

MessageThreadForwarder::~MessageThreadForwarder()
{
    sweep->remove (this);
}

void MessageThreadForwarder::trigger() noexcept
{
    if (juce::MessageManager::existsAndIsCurrentThread())
    {
        pending.store (false);
        function();
    }
    else
    {
        pending.store (true);
    }
}

//==============================================================================
MessageThreadForwarder::Sweep::~Sweep()
{
    stopTimer();
}

void MessageThreadForwarder::Sweep::add (MessageThreadForwarder* forwarder)
{
    JUCE_ASSERT_MESSAGE_THREAD
    forwarders.addIfNotAlreadyThere (forwarder);

    if (! isTimerRunning())
        startTimer (sweepIntervalMs);
}

void MessageThreadForwarder::Sweep::remove (MessageThreadForwarder* forwarder)
{
    JUCE_ASSERT_MESSAGE_THREAD
    forwarders.removeFirstMatchingValue (forwarder);

    if (forwarders.isEmpty())
        stopTimer();
}

void MessageThreadForwarder::Sweep::timerCallback()
{
    // A function may delete forwarders, the last one too, which would delete
    // this sweep in the middle of its walk; this reference keeps it until the
    // walk is over.
    const juce::SharedResourcePointer<Sweep> keepAlive;

    walkFromLast (forwarders, [] (MessageThreadForwarder* forwarder) {
        if (forwarder->pending.exchange (false))
            forwarder->function();

        return true;
    });
}
