#pragma once

#include "ui/controllers/map/ControllerMapTree.h"

#include <juce_gui_basics/juce_gui_basics.h>

class ControllerManager;
class KsControl;

// The map mode of the controller editor: a title naming the control being
// mapped over the controller map tree for it. It follows the control's change
// messages (a rename, an assignment attached or detached) to retitle itself
// and rebuild the tree. Until a control is set it asks for one, with the
// tree hidden and disabled.
//
// Message thread only.
class ControlMapEditor : public juce::Component,
                         public juce::ChangeListener
{
public:
    explicit ControlMapEditor (ControllerManager* manager);
    ~ControlMapEditor() override;

    // Null shows "No Control Selected" with the tree hidden and disabled.
    void setControl (KsControl* control);

    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void resized() override;

    ControllerMapTree mapTree;
    juce::Label controlLabel { "controlLabel", "Select Control To Map" };

private:
    juce::WeakReference<KsControl> control;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ControlMapEditor)
};
