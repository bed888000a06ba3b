#include "engine/tempo/TempoTapper.h"
#include "app/AppSettings.h"

#include <numeric>

double TempoTapper::tap()
{
    return tapAt (juce::Time::getMillisecondCounterHiRes());
}

double TempoTapper::tapAt (double now)
{
    startTimer (timeoutMs);
    tapping = true;

    // A tap further than the time-out from the last one starts a new series,
    // even when the time-out has not been delivered yet.
    if (lastTapTime <= 0.0 || now <= lastTapTime || now - lastTapTime > timeoutMs)
    {
        tapTempos.clear();
        lastTapTime = now;
        sendChangeMessage();
        return 0.0;
    }

    tapTempos.push_back (60000.0 / (now - lastTapTime));

    // At least one interval is kept: an empty list has no mean.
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
