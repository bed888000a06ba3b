/*
 * Counts MIDI clocks in groups of six and turns the length of each group into a tempo. Posted
 * resets are applied first on each clock, so the history is touched by one thread.
 */
#include "engine/tempo/MidiClockFollower.h"

#include <cmath>

void MidiClockFollower::applyRequests() noexcept
{
    if (groupRestartRequested.exchange (false))
        lastClockTime = 0.0;

    switch ((HistoryReset) historyResetRequested.exchange ((int) HistoryReset::none))
    {
        case HistoryReset::fillWithDefaultTempo:
            for (int i = 0; i < 10; ++i)
                tempoHistory[(size_t) i] = 120.0;

            historySize = 10;
            break;

        case HistoryReset::empty:
            historySize = 0;
            break;

        case HistoryReset::none:
            break;
    }

    // After a fill with ten readings an index of 15 becomes 10, so the next reading is appended
    // rather than leaving a gap.
    historyIndex = historyIndex < historySize ? historyIndex : historySize;
}

double MidiClockFollower::clock (double nowMs, bool average) noexcept
{
    applyRequests();

    if (lastClockTime <= 0.0)
    {
        lastClockTime = nowMs;
        clockCount = 0;
        return 0.0;
    }

    if (++clockCount < 6)
        return 0.0;

    // Six clock intervals make a sixteenth note: 15000 ms / interval = bpm.
    const auto interval = nowMs - lastClockTime;
    // At 120 bpm six clocks take 125 ms, and 15000 / 125 = 120. An interval of zero gives 0 and is
    // dropped below.
    const auto reading = interval > 0.0 ? 15000.0 / interval : 0.0;

    lastClockTime = nowMs;
    clockCount = 0;

    if (! std::isfinite (reading) || reading <= 0.0)
        return 0.0;

    return average ? averageReading (reading) : reading;
}

double MidiClockFollower::averageReading (double reading) noexcept
{
    if (historyIndex >= historySlots)
        historyIndex = 0;

    // A real tempo change must show at once rather than being averaged in.
    if (std::abs (reading - lastClockReading) > 10.0)
    {
        // The comparison is with the previous reading, not the average, so a slow drift keeps its
        // history.
        historySize = 0;
        historyIndex = 0;
    }

    lastClockReading = reading;

    if (historyIndex < historySize)
        tempoHistory[(size_t) historyIndex] = reading;
    else
        tempoHistory[(size_t) historySize++] = reading;

    ++historyIndex;

    double sum = 0.0;

    for (int i = 0; i < historySize; ++i)
        sum += tempoHistory[(size_t) i];

    return std::round (sum / historySize);
}
