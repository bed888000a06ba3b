#pragma once

#include <juce_events/juce_events.h>

#include <chrono>
#include <functional>
#include <thread>

// Runs the message loop for the given time, so that what waits for it (change
// messages, asynchronous updates, device notifications) is delivered.
inline void drainMessages (int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

// Runs the message loop until the condition holds (true) or the limit has
// passed (false). The limit is a safety net for a loaded machine, never a
// measurement: the caller says what it waited for when this gives up.
inline bool runMessageLoopUntil (const std::function<bool()>& condition, int limitMs, int sliceMs = 20)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) limitMs;

    while (! condition())
    {
        if (juce::Time::getMillisecondCounter() > end)
            return condition();

        drainMessages (sliceMs);
    }

    return true;
}

// Waits, without the message loop, until another thread of the test has made
// the condition true (true) or the limit has passed (false): a thread that
// never gets there would otherwise hold the test until ctest kills it.
// It looks again at once at first, then every millisecond, which leaves the
// cores to the thread it waits for on a loaded machine.
inline bool waitForThread (const std::function<bool()>& condition, int limitMs = 20000)
{
    const auto start = std::chrono::steady_clock::now();
    const auto end = start + std::chrono::milliseconds (limitMs);

    while (! condition())
    {
        const auto now = std::chrono::steady_clock::now();

        if (now > end)
            return condition();

        if (now - start < std::chrono::milliseconds (20))
            std::this_thread::yield();
        else
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
    }

    return true;
}
