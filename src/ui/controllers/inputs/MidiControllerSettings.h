#pragma once

#include "ui/toolkit/buttons/OkCancelButtons.h"

#include <juce_gui_basics/juce_gui_basics.h>

class DataModule;
class KsController;

// The connection of a MIDI controller: its name and its input and output
// devices, taken on OK. Unbound it serves the new-controller dialog, whose
// owner reads the values after the dialog; bound it edits a controller, held
// weakly so that one removed meanwhile (a remote command) is left alone.
// Message thread only.
class MidiControllerSettings : public juce::Component,
                               public juce::ComboBox::Listener,
                               public juce::Button::Listener
{
public:
    MidiControllerSettings (DataModule& dataModule, bool showSaveButton);
    ~MidiControllerSettings() override;

    void loadFromController (const juce::String& name, int inputDeviceId, int outputDeviceId, KsController* controller);

    juce::String getControllerName() const { return controllerName.getText(); }
    int getInputDeviceId() const { return cmbMidiInput.getSelectedId(); }
    int getOutputDeviceId() const { return cmbMidiOutput.getSelectedId(); }

    // Writes the panel's name and, to a MIDI controller, its devices.
    void applyToController (KsController& target) const;

    void paint (juce::Graphics&) override;
    void resized() override;
    void comboBoxChanged (juce::ComboBox*) override {}
    void buttonClicked (juce::Button*) override;

    juce::Label nameLabel { "label", "Controller Name:" };
    juce::TextEditor controllerName;
    juce::Label labelInput { "labelInput", "Input Device:" };
    juce::ComboBox cmbMidiInput;
    juce::Label labelOutput { "labelOutput", "Output Device:" };
    juce::ComboBox cmbMidiOutput;
    juce::TextButton saveButton { "Save To File" };
    OkCancelButtons okButtons;

private:
    DataModule& data;
    juce::WeakReference<KsController> controller;

    JUCE_DECLARE_NON_COPYABLE (MidiControllerSettings)
};
