#include "control/PingSender.h"

void PingSender::setInterval (int ms)
{
    // A stored 0 or a few milliseconds would make the timer fire every
    // millisecond, flooding the peer and the message thread.
    interval = juce::jmax (shortestInterval, ms);

    if (isTimerRunning())
        startTimer (interval);
}

void PingSender::setEnabled (bool shouldRun)
{
    if (shouldRun)
        startTimer (interval);
    else
        stopTimer();
}
