#pragma once

#include "KsControl.h"

#include <juce_events/juce_events.h>

class DataModule;

// The base of every remote controller (MIDI, Mackie Control, OSC, Companion):
// its name, its unique id uID and the controls it owns. Through the data
// module it reaches the controller manager.
//
// Here it holds what controls and control assignments lean on: ownership of
// controls, the uID that stored assignments name a control by, the hooks that
// show a value text and react to an assignment, and the learn report. Files,
// presets, the keep-alive ping and the editors join it with the controllers.
//
// Message thread only.
class KsController : public juce::ChangeBroadcaster
{
public:
    explicit KsController (DataModule* data);
    ~KsController() override;

    // The text stored as "ControllerType", from which the manager recreates
    // the controller.
    virtual juce::String getControllerType() = 0;

    // "MIDI" or "OSC".
    virtual juce::String getProtocolName() = 0;

    // The text of the parameter value that an assignment just sent to control
    // as feedback; a surface with a display shows it.
    virtual void showControlValueText (KsControl* control, const juce::String& text) { juce::ignoreUnused (control, text); }

    // An assignment attached itself to control.
    virtual void controlAssigned (KsControl* control) { juce::ignoreUnused (control); }

    void setName (const juce::String& newName);
    const juce::String& getName() const noexcept { return name; }
    juce::uint32 getUid() const noexcept { return uID; }

    // Takes ownership and sends a change message.
    void addControl (KsControl* control);

    // Null is ignored; otherwise the control's change listeners are removed,
    // the control is deleted and a change message is sent.
    void deleteControl (KsControl* control);

    int getNumControls() const noexcept { return controls.size(); }
    KsControl* getControl (int index) const noexcept { return controls[index]; }
    KsControl* getControlById (juce::int32 controlId) const noexcept;

    // When the controller manager is in learn mode, control becomes its learn
    // candidate.
    void learnControlMoved (KsControl* control);

    DataModule* getDataModule() const noexcept { return dataModule; }

private:
    juce::String name;
    juce::OwnedArray<KsControl> controls;
    DataModule* dataModule;
    juce::uint32 uID;

    JUCE_DECLARE_WEAK_REFERENCEABLE (KsController)
    JUCE_DECLARE_NON_COPYABLE (KsController)
};
