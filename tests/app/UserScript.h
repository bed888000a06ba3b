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

    // Each step must find what it needs within the limit, counted from the
    // start or from the act before it: on a loaded machine one slow step
    // leaves the next its whole time all the same.
    explicit UserScript (std::vector<Step> s, int limitMs = 30000) : steps (std::move (s)), limit ((juce::uint32) limitMs)
    {
        deadline = juce::Time::getMillisecondCounter() + limit;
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
            deadline = juce::Time::getMillisecondCounter() + limit;
            return;
        }

        if (juce::Time::getMillisecondCounter() > deadline)
        {
            stopTimer();
            failed = true;
            ADD_FAILURE() << "the user got stuck at: " << step.what << " (" << describeKeyboard() << ")";
            juce::PopupMenu::dismissAllActiveMenus();

            for (int i = 0; i < 8; ++i)
                if (auto* modal = juce::Component::getCurrentlyModalComponent())
                    modal->exitModalState (0);
        }
    }

    // Where the keys went when the user got stuck: the component that had the
    // keyboard, the modal window, and the window the X server sent the keys to.
    static std::string describeKeyboard()
    {
        const auto name = [] (juce::Component* c) -> juce::String
        {
            if (c == nullptr)
                return "none";

            return juce::String (typeid (*c).name()) + " \"" + c->getName() + "\" in \"" + c->getTopLevelComponent()->getName() + "\"";
        };

        juce::String xFocus = ui::runTool ({ "xdotool", "getwindowfocus" }).trim();

        for (auto* c : { juce::Component::getCurrentlyFocusedComponent(), juce::Component::getCurrentlyModalComponent() })
            if (c != nullptr && juce::String (ui::windowIdOf (*c->getTopLevelComponent())) == xFocus)
                xFocus << " (" << c->getTopLevelComponent()->getName() << ")";

        juce::String typed;

        if (auto* field = dynamic_cast<juce::TextEditor*> (juce::Component::getCurrentlyFocusedComponent()))
            typed << " holding \"" << field->getText() << "\"";

        return ("keyboard: " + name (juce::Component::getCurrentlyFocusedComponent()) + typed + "; modal: "
                + name (juce::Component::getCurrentlyModalComponent()) + "; X focus: " + xFocus)
            .toStdString();
    }

    std::vector<Step> steps;
    size_t next = 0;
    const juce::uint32 limit;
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
