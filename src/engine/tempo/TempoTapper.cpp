#include "engine/tempo/TempoTapper.h"
#include "storage/AppSettings.h"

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

    // A count of 0 (or less) switches tapping off as a way to set the tempo:
    // the series still runs and shows, but never yields a tempo.
    const auto maxTapCount = settings::getInt ("MaxTapCount", 4);

    if (maxTapCount <= 0)
    {
        tapTempos.clear();
        lastTapTime = now;
        sendChangeMessage();
        return 0.0;
    }

    tapTempos.push_back (60000.0 / (now - lastTapTime));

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
