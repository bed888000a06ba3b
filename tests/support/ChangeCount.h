#pragma once

#include <juce_events/juce_events.h>

#include <utility>

// Counts a broadcaster's change messages. take() delivers what waits and
// answers how many arrived since it was last asked (the framework folds the
// messages sent between two deliveries into one).
struct ChangeCount : juce::ChangeListener
{
    explicit ChangeCount (juce::ChangeBroadcaster& b) : broadcaster (b) { broadcaster.addChangeListener (this); }
    ~ChangeCount() override { broadcaster.removeChangeListener (this); }
    void changeListenerCallback (juce::ChangeBroadcaster*) override { ++count; }

    int take()
    {
        broadcaster.dispatchPendingMessages();
        return std::exchange (count, 0);
    }

    juce::ChangeBroadcaster& broadcaster;
    int count = 0;
};

// Counts every change message delivered to it, from whatever broadcaster it
// listens to; the test registers it and runs the message loop itself.
struct ChangeMessageCounter : juce::ChangeListener
{
    void changeListenerCallback (juce::ChangeBroadcaster*) override { ++count; }
    int count = 0;
};
