#pragma once

#include <juce_core/juce_core.h>

// A text that the message thread replaces while the cue timer thread reads it
// (a cue's number for MIDI Show Control, display names for the status bar).
// juce::String copies are not atomic, so the reference is exchanged under a
// spin lock held only for a reference-count change: the reader never waits on
// an allocation, and the old text is released outside the lock.
class CueText
{
public:
    CueText() = default;

    juce::String get() const
    {
        const juce::SpinLock::ScopedLockType hold (lock);
        return text;
    }

    void set (juce::String newText)
    {
        {
            const juce::SpinLock::ScopedLockType hold (lock);
            std::swap (text, newText);
        }
        // newText now holds the old text and releases it here, unlocked.
    }

private:
    mutable juce::SpinLock lock;
    juce::String text;

    JUCE_DECLARE_NON_COPYABLE (CueText)
};
