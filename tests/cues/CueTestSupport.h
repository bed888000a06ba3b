#pragma once

#include "cues/Cue.h"
#include "cues/CueTrigger.h"

#include <juce_events/juce_events.h>

#include <functional>
#include <thread>
#include <vector>

namespace cuetest
{
// Runs the message loop until the condition holds or a generous bound passes;
// returns the condition. Nothing is asserted about how long it took.
inline bool pumpUntil (const std::function<bool()>& condition, int boundMs = 10000)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) boundMs;

    while (! condition())
    {
        if (juce::Time::getMillisecondCounter() > end)
            return false;

        juce::MessageManager::getInstance()->runDispatchLoopUntil (2);
    }

    return true;
}

} // namespace cuetest

namespace juce
{
// JUCE's own: dispatches one message, waiting on the loop's file descriptors
// for it as the application's message loop does.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace cuetest
{
// `pumpUntil` as the application's message loop runs: a message posted from
// another thread is dispatched at once. (runDispatchLoopUntil sleeps a whole
// millisecond whenever its queue is empty, so each hand-over to the message
// thread costs a millisecond there, which the application never pays.) A
// heartbeat timer keeps the wait from outlasting the bound.
inline bool pumpUntilAsTheApplication (const std::function<bool()>& condition, int boundMs = 10000)
{
    struct Heartbeat : public juce::Timer
    {
        Heartbeat() { startTimer (5); }
        ~Heartbeat() override { stopTimer(); }
        void timerCallback() override {}
    } heartbeat;

    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) boundMs;

    while (! condition())
    {
        if (juce::Time::getMillisecondCounter() > end)
            return false;

        juce::dispatchNextMessageOnSystemQueue (false);
    }

    return true;
}

// Delivers the change messages already posted (the cues' action hand-overs).
inline void pumpMessages()
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
}

// A cue whose action takes a given number of action steps and records them,
// in the order the cues of a test begin.
struct RecordingCue : public Cue
{
    explicit RecordingCue (const juce::String& label, std::vector<juce::String>* log = nullptr, int steps = 1)
        : stepsToFinish (steps), order (log)
    {
        setName (label);
    }

    void beginAction (DataModule*) override
    {
        ++begins;
        ticksThisRun = 0;

        if (order != nullptr)
            order->push_back (getName());
    }

    bool tick (CueListManager*, DataModule*) override
    {
        ++ticks;
        return ++ticksThisRun >= stepsToFinish;
    }

    int begins = 0, ticks = 0, ticksThisRun = 0;
    int stepsToFinish;
    std::vector<juce::String>* order;
};

// Collects what the program logs while it lives.
struct CapturedLog : public juce::Logger
{
    CapturedLog() { juce::Logger::setCurrentLogger (this); }
    ~CapturedLog() override { juce::Logger::setCurrentLogger (nullptr); }
    void logMessage (const juce::String& message) override { lines.add (message); }
    juce::StringArray lines;
};

inline juce::MidiMessage controller (int channel, int number, int value)
{
    return juce::MidiMessage::controllerEvent (channel, number, value);
}

// Hands the messages to the listener on a thread of its own, as a MIDI input
// port does.
template<typename Listener>
void sendFromInputThread (Listener& listener, const std::vector<juce::MidiMessage>& messages)
{
    std::thread input ([&] {
        for (auto& m : messages)
            listener.midiMessageReceived (nullptr, m);
    });
    input.join();
}
} // namespace cuetest
