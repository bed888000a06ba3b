#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Keeps a window that tells the user something in front of the program's
// other windows while it shows: raised when it appears, and again whenever
// another of the program's windows comes up or is brought forward (a cue
// list window that the project opens after a notice at start-up would
// otherwise hide it). It raises the window without making it active, so the
// keyboard stays where it was. Menus and a modal box stay above it: a
// question is never hidden behind what it tells. Message thread.
class StaysInFront : private juce::ComponentListener,
                     private juce::Timer
{
public:
    explicit StaysInFront (juce::Component& window);
    ~StaysInFront() override;

private:
    void componentVisibilityChanged (juce::Component&) override;
    void timerCallback() override;

    // The program's shown windows, back to front as the framework keeps
    // them, without the window itself, menus and tooltips.
    juce::Array<juce::Component*> otherShownWindows() const;
    void raise();

    juce::Component& window;
    juce::Array<juce::Component*> lastSeen;

    JUCE_DECLARE_NON_COPYABLE (StaysInFront)
};
