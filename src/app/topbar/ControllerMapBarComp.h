#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class ControllerManager;

// The controller-map field of the status bar: the active map's name over a
// green line, or "Quick Assign" on green while the controllers learn. A right
// click starts Quick Assign; while it runs, any click ends it. A left click
// otherwise opens the list of maps in a call-out at the field. Message
// thread.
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
