#include "ui/toolkit/windows/StaysInFront.h"

#include "ui/toolkit/windows/NativeWindowState.h"

namespace
{
// A menu, a tooltip or a call-out: it comes and goes with a click.
bool isTemporary (juce::Component& c)
{
    auto* peer = c.getPeer();
    return dynamic_cast<juce::TooltipWindow*> (&c) != nullptr
           || (peer != nullptr && (peer->getStyleFlags() & juce::ComponentPeer::windowIsTemporary) != 0);
}
} // namespace

StaysInFront::StaysInFront (juce::Component& w) : window (w)
{
    window.addComponentListener (this);
}

StaysInFront::~StaysInFront()
{
    window.removeComponentListener (this);
}

void StaysInFront::componentVisibilityChanged (juce::Component&)
{
    if (! window.isVisible())
    {
        stopTimer();
        return;
    }

    raise();
    // No event tells when another window of the program comes up: the
    // desktop's list of them is looked at a few times a second.
    startTimer (200);
}

void StaysInFront::timerCallback()
{
    if (otherShownWindows() != lastSeen)
        raise();
}

juce::Array<juce::Component*> StaysInFront::otherShownWindows() const
{
    juce::Array<juce::Component*> shown;
    auto& desktop = juce::Desktop::getInstance();

    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* c = desktop.getComponent (i); c != nullptr && c != &window && c->isVisible() && ! isTemporary (*c))
            shown.add (c);

    return shown;
}

void StaysInFront::raise()
{
    lastSeen = otherShownWindows();

    if (! window.isOnDesktop() || ! NativeWindowState::raise (window))
        return;

    auto& desktop = juce::Desktop::getInstance();

    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* c = desktop.getComponent (i); c != nullptr && c != &window && c->isVisible() && isTemporary (*c))
            NativeWindowState::raise (*c);

    if (auto* modal = juce::Component::getCurrentlyModalComponent())
        if (auto* top = modal->getTopLevelComponent(); top != nullptr && top != &window && top->isOnDesktop())
            NativeWindowState::raise (*top);
}
