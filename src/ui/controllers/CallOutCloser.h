#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// Watches what a call-out's content edits and dismisses the call-out once
// that object is gone (a deleted assignment, a deleted controller): the
// content then neither writes to nor reads from freed memory, and the user
// is not left with an editor that does nothing. Message thread.
class CallOutCloser : private juce::Timer
{
public:
    CallOutCloser (juce::Component& content, std::function<bool()> isGone, std::function<void()> whenGone = {})
        : owner (content), gone (std::move (isGone)), onGone (std::move (whenGone))
    {
        startTimer (200);
    }

    ~CallOutCloser() override { stopTimer(); }

private:
    void timerCallback() override
    {
        if (! gone())
            return;

        stopTimer();

        if (onGone)
            onGone();

        if (auto* box = owner.findParentComponentOfClass<juce::CallOutBox>())
            box->dismiss();
    }

    juce::Component& owner;
    std::function<bool()> gone;
    std::function<void()> onGone;

    JUCE_DECLARE_NON_COPYABLE (CallOutCloser)
};
