#include "control/PingSender.h"

void PingSender::setInterval (int ms)
{
    interval = ms;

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
