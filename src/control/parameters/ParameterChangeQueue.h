#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <atomic>

class KsControl;

// One parameter change on its way to the message thread.
struct ParameterChange
{
    float value = 0.0f;           // normally 0 to 1
    juce::int32 parameterId = 0;
    KsControl* source = nullptr;  // the control whose move caused it; only compared, never followed
};

// The queue of parameter changes of one controllable: 96 slots, at most 95
// pending. Any thread writes, including the audio thread and the graph's
// workers; the message thread alone reads.
//
// juce::AbstractFifo takes one writer, so writers take turns through a short
// spin lock held only while one entry is copied in. Nothing here allocates,
// blocks in the kernel or logs. A real-time thread gives up after a bounded
// number of spins and drops its change rather than wait for a writer that the
// scheduler has preempted; a dropped change costs the controls one update,
// exactly as a full queue does.
class ParameterChangeQueue
{
public:
    static constexpr int capacity = 96;

    ParameterChangeQueue() = default;

    // Any thread. False when the change was dropped (queue full, or a
    // real-time writer found the lock held too long).
    bool push (const ParameterChange& change) noexcept;

    // Message thread only. False when nothing is pending.
    bool pop (ParameterChange& change) noexcept;

    int getNumReady() const noexcept { return fifo.getNumReady(); }

private:
    bool lockWriters() noexcept;
    void unlockWriters() noexcept;

    std::array<ParameterChange, capacity> entries {};
    juce::AbstractFifo fifo { capacity };
    std::atomic<bool> writerBusy { false }; // the writers' spin lock

    JUCE_DECLARE_NON_COPYABLE (ParameterChangeQueue)
};
