#pragma once

#include <juce_events/juce_events.h>

class LevelMeter;

// The program's one refresh timer for level meters. Meters poll their sources
// rather than listening to the audio threads, so one timer walking every meter
// keeps the audio side free of any notification work.
//
// Threads: message thread only, the timer included, so the list needs no lock.
class MeterUpdater : public juce::Timer
{
public:
    MeterUpdater();
    ~MeterUpdater() override;

    // The updater meters register with: the first one constructed, until it
    // is deleted. Null when none exists (meters then simply never refresh).
    static MeterUpdater* getInstance() noexcept;

    void setRunning (bool shouldRun);
    void registerMeter (LevelMeter*);
    void unregisterMeter (LevelMeter*);
    int getNumMeters() const;

    void timerCallback() override;

private:
    juce::Array<juce::WeakReference<LevelMeter>> meters;
    int intervalMs = 83;

    JUCE_DECLARE_NON_COPYABLE (MeterUpdater)
};
