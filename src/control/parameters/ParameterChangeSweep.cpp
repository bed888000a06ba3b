#include "control/parameters/ParameterChangeSweep.h"
#include "control/KsControllable.h"
#include "control/WalkFromLast.h"

ParameterChangeSweep::~ParameterChangeSweep()
{
    stopTimer();
}

void ParameterChangeSweep::add (KsControllable* controllable)
{
    JUCE_ASSERT_MESSAGE_THREAD
    controllables.addIfNotAlreadyThere (controllable);

    if (! isTimerRunning())
    {
        quietTicks = busyTicksBeforeIdle;
        startTimer (idleIntervalMs);
    }
}

void ParameterChangeSweep::remove (KsControllable* controllable)
{
    JUCE_ASSERT_MESSAGE_THREAD
    controllables.removeFirstMatchingValue (controllable);

    if (controllables.isEmpty())
        stopTimer();
}

void ParameterChangeSweep::timerCallback()
{
    // A dispatch may delete controllables on the way, the last one too, which
    // would delete this sweep in the middle of its walk; this reference keeps
    // it until the walk is over.
    const juce::SharedResourcePointer<ParameterChangeSweep> keepAlive;

    bool foundChanges = false;

    walkFromLast (controllables, [&foundChanges] (KsControllable* controllable) {
        if (controllable->dispatchPending.load())
        {
            foundChanges = true;
            controllable->dispatchParameterChanges();
        }

        return true;
    });

    quietTicks = foundChanges ? 0 : quietTicks + 1;
    const auto interval = quietTicks < busyTicksBeforeIdle ? busyIntervalMs : idleIntervalMs;

    if (isTimerRunning() && getTimerInterval() != interval)
        startTimer (interval);
}
