#pragma once

#include <juce_events/juce_events.h>

#include <vector>

// Averages the intervals of a key or button tapped in time. A series ends two
// seconds after its last tap. Message thread only.
class TempoTapper : public juce::Timer,
                    public juce::ChangeBroadcaster
{
public:
    TempoTapper() = default;

    // Registers one tap; returns the new average tempo, or 0 while the series
    // has no interval yet.
    double tap();

    // The same with the time of the tap given, in milliseconds.
    double tapAt (double nowMs);

    double getAverageTempo() const noexcept { return averageTempo; }
    bool isTapping() const noexcept { return tapping; }

    void timerCallback() override;

private:
    double averageTempo = 120.0;
    double lastTapTime = 0.0;
    bool tapping = false;
    int timeoutMs = 2000;
    std::vector<double> tapTempos;
    int tapCount = 0;
};
