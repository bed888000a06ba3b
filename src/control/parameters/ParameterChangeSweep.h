#pragma once

#include <juce_events/juce_events.h>

class KsControllable;

// Collects the parameter changes that were queued on threads which may not
// post a message (the audio thread and the graph's workers never lock or
// allocate, and posting does both). A message-thread timer looks at each
// controllable's pending flag and drains those raised.
//
// While changes keep coming it looks every millisecond, so that a message
// thread held up by other work still has most of a queue's 95 slots in hand
// (at 10000 changes a second they last 9.5 ms). After a quiet 100 ms it falls
// back to every 5 ms, which still catches the start of such a burst with room
// to spare. The timer runs only while controllables exist.
//
// One per process, shared by every controllable through a
// juce::SharedResourcePointer. Message thread only.
class ParameterChangeSweep : private juce::Timer
{
public:
    static constexpr int busyIntervalMs = 1;
    static constexpr int idleIntervalMs = 5;
    static constexpr int busyTicksBeforeIdle = 100;

    ParameterChangeSweep() = default;
    ~ParameterChangeSweep() override;

    void add (KsControllable* controllable);
    void remove (KsControllable* controllable);

private:
    void timerCallback() override;

    juce::Array<KsControllable*> controllables;
    int quietTicks = 0; // busy looks in a row that found nothing

    JUCE_DECLARE_NON_COPYABLE (ParameterChangeSweep)
};
