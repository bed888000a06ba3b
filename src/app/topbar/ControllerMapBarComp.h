#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class ControllerManager;

// The controller-map field of the status bar: the active map's name over a
// green line, or "Quick Assign" on green while the controllers learn. A right
// click starts Quick Assign; while it runs, any click ends it. A left click
// otherwise belongs to the list of maps, which is not part of the program
// yet: it does nothing. Message thread.
class ControllerMapBarComp : public juce::Component,
                             public juce::ChangeListener
{
public:
    explicit ControllerMapBarComp (ControllerManager&);
    ~ControllerMapBarComp() override;

    void changeListenerCallback (juce::ChangeBroadcaster*) override { repaint(); }
    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override {}

private:
    ControllerManager& controllerManager;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ControllerMapBarComp)
};
