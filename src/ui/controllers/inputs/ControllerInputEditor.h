#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class KsControl;

// Shows how one control of a controller recognises its input. It follows the
// control through the control's change messages (a learn, a load) and holds
// it weakly: a control deleted meanwhile leaves an editor that reaches
// nothing. Message thread only.
class ControllerInputEditor : public juce::Component,
                              public juce::ChangeListener
{
public:
    ControllerInputEditor() = default;
    ~ControllerInputEditor() override;

    // Null allowed. Listens to the new control and re-reads it.
    void setControl (KsControl* newControl);
    KsControl* getControl() const noexcept { return control.get(); }

    // Re-reads the control into the widgets.
    virtual void refresh() = 0;

    void changeListenerCallback (juce::ChangeBroadcaster*) override { refresh(); }
    void paint (juce::Graphics&) override;

protected:
    // After each write into the control: the project has something to save.
    void markProjectChanged();

private:
    juce::WeakReference<KsControl> control;
};
