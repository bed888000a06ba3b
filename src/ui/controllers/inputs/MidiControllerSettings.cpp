/*
 * Collects a name and two device ids and writes them to a MIDI controller when OK is pressed. The
 * constructor fills the device boxes, loadFromController then selects in them and binds the
 * controller, and buttonClicked applies the values before it ends the dialog with 1. Without a
 * bound controller OK just closes, and the values stay readable in the panel for applyToController
 * to use afterwards.
 */
#include "ui/controllers/inputs/MidiControllerSettings.h"

#include "control/midi/MidiController.h"
#include "engine/midi/MidiHandler.h"
#include "project/DataModule.h"
#include "ui/controllers/inputs/SettingsWidgets.h"
#include "ui/toolkit/looks/UiColours.h"

MidiControllerSettings::MidiControllerSettings (DataModule& dataModule, bool showSaveButton)
    : data (dataModule)
{
    for (auto* label : { &nameLabel, &labelInput, &labelOutput })
    {
        styleEditorLabel (*label, 15.0f);
        addAndMakeVisible (label);
    }

    settingsWidgets::setUpField (controllerName, TRANS ("New Midi Controller"));
    addAndMakeVisible (controllerName);

    for (auto* box : { &cmbMidiInput, &cmbMidiOutput })
    {
        settingsWidgets::setUpDeviceCombo (*box);
        box->addListener (this);
        addAndMakeVisible (box);
    }

    // The handler and either list may be null; the box concerned then has no items and its
    // selected id reads as 0.
    if (auto* midi = data.getMidiHandler())
    {
        if (auto* inputs = midi->getInputDeviceList())
            inputs->fillComboBox (cmbMidiInput, true);

        if (auto* outputs = midi->getOutputDeviceList())
            outputs->fillComboBox (cmbMidiOutput);
    }

    saveButton.setTooltip (TRANS ("Save the hardware setup to a file so you can use it again in other projects"));
    saveButton.addListener (this);
    saveButton.setBounds (10, 168, 150, 24);
    // addChildComponent leaves the button hidden, so the flag alone decides whether it shows.
    addChildComponent (saveButton);
    saveButton.setVisible (showSaveButton);

    // OK is this panel's: it applies before the dialog ends.
    okButtons.getOkButton().removeListener (&okButtons);
    okButtons.getOkButton().addListener (this);
    addAndMakeVisible (okButtons);

    setSize (400, 300);
}

MidiControllerSettings::~MidiControllerSettings()
{
    okButtons.getOkButton().removeListener (this);
}

void MidiControllerSettings::loadFromController (const juce::String& name, int inputDeviceId, int outputDeviceId, KsController* newController)
{
    controllerName.setText (name, juce::dontSendNotification);
    // The ids are looked up among the items the constructor added; an id without an item reads
    // back as 0. The notifications arrive later at comboBoxChanged, which is empty, so choosing a
    // device has no effect on the controller before OK.
    cmbMidiInput.setSelectedId (inputDeviceId, juce::sendNotificationAsync);
    cmbMidiOutput.setSelectedId (outputDeviceId, juce::sendNotificationAsync);
    controller = newController;
}

void MidiControllerSettings::paint (juce::Graphics& g)
{
    g.fillAll (UiColours::dialogBackground);
}

void MidiControllerSettings::resized()
{
    const auto w = getWidth();
    nameLabel.setBounds (2, 8, w - 4, 24);
    controllerName.setBounds (10, 32, w - 20, 24);
    labelInput.setBounds (2, 56, w - 4, 24);
    cmbMidiInput.setBounds (10, 80, w - 20, 24);
    labelOutput.setBounds (2, 104, w - 4, 24);
    cmbMidiOutput.setBounds (10, 128, w - 20, 24);
    // Anchored to the lower right corner: at 400 by 300 the buttons start at x 170 and y 255.
    okButtons.setBounds (w - 230, getHeight() - 45, 225, 38);
}

void MidiControllerSettings::applyToController (KsController& target) const
{
    target.setName (getControllerName());

    if (auto* midi = dynamic_cast<MidiController*> (&target))
    {
        midi->setInputDevice (getInputDeviceId());
        midi->setOutputDevice (getOutputDeviceId());
    }
}

void MidiControllerSettings::buttonClicked (juce::Button* button)
{
    if (button == &saveButton)
    {
        // Saves the controller as it stands. Edits in the panel are not part of it until OK has
        // applied them.
        if (auto* c = controller.get())
            c->saveToFileWithDialog();
        return;
    }

    if (button != &okButtons.getOkButton())
        return;

    // Null when the panel is unbound or the controller has been deleted; the dialog still closes
    // with 1 below.
    if (auto* c = controller.get())
        applyToController (*c);

    // The modal component is the window around the panel, not the panel, so the result has to be
    // given to the top-level component.
    if (auto* dialog = getTopLevelComponent())
        dialog->exitModalState (1);
}
