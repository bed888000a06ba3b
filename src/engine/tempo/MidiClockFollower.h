#pragma once

#include <array>
#include <atomic>

// Turns incoming MIDI timing clocks into tempo readings: one reading per six
// clocks (a sixteenth note), optionally averaged over the last 21 readings, the
// average restarting when the tempo jumps by more than 10 bpm.
//
// Threads: clock() and restartGroup() run on the MIDI input thread of the
// clock's device, which owns every member below the requests. The message
// thread never touches that state: it posts resets through the two atomics,
// and the MIDI thread applies them before its next clock.
class MidiClockFollower
{
public:
    enum class HistoryReset
    {
        none,
        fillWithDefaultTempo, // ten readings of 120 bpm
        empty
    };

    // MIDI input thread: one timing clock at the given time. Returns the tempo
    // to set, or 0 when this clock gives no reading.
    double clock (double nowMs, bool average) noexcept;

    // MIDI input thread: start and continue make the next clock start a group.
    void restartGroup() noexcept { lastClockTime = 0.0; }

    // Message thread.
    void requestGroupRestart() noexcept { groupRestartRequested.store (true); }
    void requestHistoryReset (HistoryReset reset) noexcept { historyResetRequested.store ((int) reset); }

    static constexpr int historySlots = 21;

private:
    void applyRequests() noexcept;
    double averageReading (double reading) noexcept;

    std::atomic<bool> groupRestartRequested { false };
    std::atomic<int> historyResetRequested { (int) HistoryReset::none };

    double lastClockTime = 0.0;
    double lastClockReading = 0.0;
    int clockCount = 0;
    std::array<double, historySlots> tempoHistory {};
    int historySize = 0;
    int historyIndex = 0;
};
