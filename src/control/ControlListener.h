#pragma once

#include <juce_core/juce_core.h>

class KsControl;

// Everything that follows a control: the control assignments of the active
// map and the control's row in the controller editor. Message thread only.
class ControlListener
{
public:
    virtual ~ControlListener() = default;

    // The control's transformed input value.
    virtual void controlValueChanged (float value, KsControl* control) = 0;

    // A feedback value that the control is about to show.
    virtual void controlFeedbackReceived (float value) { juce::ignoreUnused (value); }

    // The name of what this follower drives, empty when it drives nothing.
    virtual juce::String getAssignedName() = 0;
};
