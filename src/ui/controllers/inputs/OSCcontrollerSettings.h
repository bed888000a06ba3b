#pragma once

#include "ui/toolkit/buttons/OkCancelButtons.h"

#include <juce_gui_basics/juce_gui_basics.h>

class DataModule;
class KsController;
class OSCcontroller;

// The connection of an OSC controller: name, peer address, input and output
// ports, the address the input listens on, and the keep-alive ping. Unbound it
// serves the new-controller dialog; bound it edits a controller, held weakly so
// that one removed meanwhile (a remote command) is left alone.
//
// Nothing is applied while a port or the listen address is refused: OK then
// keeps the panel open and says which field is wrong in the status line,
// which otherwise tells, from the moment the panel opens for a controller,
// whether the input listens (and why not) and the output connected, and
// tells it again when the controller changes (an input that waited for its
// port listens now). Message thread only.
class OSCcontrollerSettings : public juce::Component,
                              public juce::Button::Listener,
                              public juce::Slider::Listener,
                              private juce::ChangeListener
{
public:
    OSCcontrollerSettings (DataModule& dataModule, bool showSaveButton);
    ~OSCcontrollerSettings() override;

    void loadFromController (const juce::String& name, const juce::String& hostAddress, int inputPort, int outputPort,
                             OSCcontroller* controller);

    // Applies every field; with a field refused nothing at all (false, and the
    // status line names it). A null controller is ignored.
    bool applyToController (OSCcontroller* controller);

    // The decimal number at the start of the text: "9000abc" reads 9000,
    // text without digits 0.
    static int readPort (const juce::String& text);

    juce::String getIpAddress() const { return ipEdit.getText(); }
    int getInputPort() const { return readPort (inputPortEdit.getText()); }
    int getOutputPort() const { return readPort (outputPortEdit.getText()); }

    void paint (juce::Graphics&) override;
    void resized() override;
    void buttonClicked (juce::Button*) override;
    void sliderValueChanged (juce::Slider*) override;

    juce::Label nameLabel { "label", "Controller Name:" };
    juce::TextEditor controllerName;
    juce::Label labeIp { "labeIp", "IP-Address of controller:" };
    juce::TextEditor ipEdit;
    juce::Label labelPort { "labelPort", "Input Port:" };
    juce::TextEditor inputPortEdit;
    juce::Label labelOutPort { "labelPort", "Output Port:" };
    juce::TextEditor outputPortEdit;
    juce::TextButton connectButton { "Reconnect" };
    juce::Label listenLabel { "listenLabel", "Listen on:" };
    juce::TextEditor listenEdit;
    juce::Label pingLabel { "pingLabel", "OSC Ping" };
    juce::ToggleButton enablePing { "Enable Ping" };
    juce::Label commandLabel { "label", "Keep-alive command:" };
    juce::TextEditor pingEdit;
    juce::Label intervalLabel { "label", "Ping interval (ms)" };
    juce::Slider pingSlider;
    juce::Label parameterLabel { "label", "Parameter:" };
    juce::ToggleButton pingParameterNone { "None" };
    juce::ToggleButton pingParameterInt { "Int" };
    juce::ToggleButton pingParameterFloat { "Float" };
    juce::Label valueLabel { "label", "Parameter value:" };
    juce::Slider pingValueSlider;
    juce::Label statusLine { "statusLine", {} };
    juce::TextButton saveButton { "Save To File" };
    OkCancelButtons okButtons;

private:
    // What is wrong with the fields, empty when they can be applied.
    juce::String findRefusedField() const;
    void showConnectionState (OSCcontroller&);
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void follow (KsController*);

    DataModule& data;
    juce::WeakReference<KsController> controller;

    JUCE_DECLARE_NON_COPYABLE (OSCcontrollerSettings)
};
