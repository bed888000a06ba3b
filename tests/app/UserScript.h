#pragma once

#include "support/UiTestHarness.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

// What a user does while a modal loop runs: each step waits for what it needs
// on screen, then acts. A timer drives the steps, so they go on inside any
// nested loop. A step that waits too long fails the test and closes whatever
// is open, so nothing hangs.
class UserScript : private juce::Timer
{
public:
    struct Step
    {
        juce::String what;
        std::function<bool()> ready;
        std::function<void()> act;
    };

    // The whole script must be done within the limit.
    explicit UserScript (std::vector<Step> s, int limitMs = 30000) : steps (std::move (s))
    {
        deadline = juce::Time::getMillisecondCounter() + (juce::uint32) limitMs;
        startTimer (40);
    }

    ~UserScript() override { stopTimer(); }

    bool isDone() const { return next >= steps.size(); }
    bool hasFailed() const { return failed; }

private:
    void timerCallback() override
    {
        if (isDone())
            return stopTimer();

        auto& step = steps[next];

        if (step.ready())
        {
            ++next;
            step.act();
            return;
        }

        if (juce::Time::getMillisecondCounter() > deadline)
        {
            stopTimer();
            failed = true;
            ADD_FAILURE() << "the user got stuck at: " << step.what;
            juce::PopupMenu::dismissAllActiveMenus();

            for (int i = 0; i < 8; ++i)
                if (auto* modal = juce::Component::getCurrentlyModalComponent())
                    modal->exitModalState (0);
        }
    }

    std::vector<Step> steps;
    size_t next = 0;
    juce::uint32 deadline = 0;
    bool failed = false;
};

// A menu takes no click in its first moments (against a click that opened
// it): the user looks before choosing.
inline void clickMenuItem (const juce::String& text)
{
    ui::pumpMessages (400);

    if (auto* item = ui::findMenuItem (text))
        ui::clickCentreOf (*item);
}
