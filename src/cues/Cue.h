#pragma once

#include <juce_core/juce_core.h>

#include <atomic>

// A step of a cue list. Only what processors need of it so far: a cue that
// fades a processor is held by it weakly and can be told to stop, so that a
// manual recall or another cue taking the processor over wins.
class Cue
{
public:
    Cue() = default;
    virtual ~Cue() { masterReference.clear(); }

    // Raises the stop-requested and finished flags: the cue list manager ends
    // the cue at its next step instead of finishing its fade.
    void markStopped() noexcept
    {
        stopRequested.store (true);
        finished.store (true);
    }

    bool isStopRequested() const noexcept { return stopRequested.load(); }
    bool isFinished() const noexcept { return finished.load(); }

private:
    std::atomic<bool> stopRequested { false }; // message thread raises, the cue timer thread reads
    std::atomic<bool> finished { false };

    JUCE_DECLARE_WEAK_REFERENCEABLE (Cue)
    JUCE_DECLARE_NON_COPYABLE (Cue)
};
