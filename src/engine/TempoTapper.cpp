/*
 * Turns the time between taps into a tempo averaged over the latest gaps. Each tap restarts the
 * timer, whose callback forgets the series.
 */
#include "TempoTapper.h"
#include "../app/AppSettings.h"

#include <numeric>

double TempoTapper::tap()
{
    startTimer (timeoutMs);
    tapping = true;
    const auto now = juce::Time::getMillisecondCounterHiRes();

    // A first tap has no gap to measure, and a clock that has not advanced would divide by zero.
    if (lastTapTime <= 0.0 || now <= lastTapTime)
    {
        lastTapTime = now;
        sendChangeMessage();
        return 0.0;
    }

    // Taps 500 ms apart give 60000 / 500 = 120 bpm.
    tapTempos.push_back (60000.0 / (now - lastTapTime));

    const auto maxTapCount = juce::jmax (1, settings::getInt ("MaxTapCount", 4));

    while ((int) tapTempos.size() > maxTapCount)
        tapTempos.erase (tapTempos.begin());

    averageTempo = std::accumulate (tapTempos.begin(), tapTempos.end(), 0.0) / (double) tapTempos.size();
    ++tapCount;
    lastTapTime = now;
    sendChangeMessage();
    return averageTempo;
}

void TempoTapper::timerCallback()
{
    stopTimer();
    tapTempos.clear();
    tapCount = 0;
    lastTapTime = 0.0;
    tapping = false;
    sendChangeMessage();
}
