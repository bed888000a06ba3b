#pragma once

#include <juce_events/juce_events.h>

// Runs the message loop for the given time, so that what waits for it (change
// messages, asynchronous updates, device notifications) is delivered.
inline void drainMessages (int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}
