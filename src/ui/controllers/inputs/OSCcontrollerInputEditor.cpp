/*
 * Edits the address of an OSC control and toggles its learn mode, with one option that belongs to
 * the program's settings rather than to the control. Typing goes through textEditorTextChanged
 * into the control and marks the project changed, while refresh brings the control's address and
 * learn state back into the widgets.
 */
#include "ui/controllers/inputs/OSCcontrollerInputEditor.h"

#include "control/osc/OSCcontrol.h"
#include "storage/AppSettings.h"
#include "ui/controllers/inputs/SettingsWidgets.h"

namespace
{
constexpr const char* renameKey = "renameOSCLearn";
}

OSCcontrollerInputEditor::OSCcontrollerInputEditor()
{
    styleEditorLabel (addressLabel, 15.0f);
    addAndMakeVisible (addressLabel);
    addressLabel.setBounds (6, 11, 302, 24);

    settingsWidgets::setUpField (editAddress);
    editAddress.setTooltip (TRANS ("This should be the address of the control, like \"/Mixer/Fader1\" or such"));
    editAddress.addListener (this);
    addAndMakeVisible (editAddress);

    learnButton.addListener (this);
    addAndMakeVisible (learnButton);
    learnButton.setBounds (10, 75, 87, 24);

    renameButton.setTooltip (TRANS ("Rename the control to match the OSC Address"));
    renameButton.addListener (this);
    addAndMakeVisible (renameButton);
    renameButton.setBounds (105, 75, 150, 24);

    // setSize leads to resized, which gives the address field its bounds; the other widgets have
    // fixed places.
    setSize (600, 400);
    refresh();
}

OSCcontrollerInputEditor::~OSCcontrollerInputEditor() = default;

void OSCcontrollerInputEditor::resized()
{
    editAddress.setBounds (10, 43, getWidth() - 20, 24);
}

void OSCcontrollerInputEditor::refresh()
{
    // The cast gives null for no control as well as for a control of another class, so both end in
    // the cleared, disabled state.
    auto* osc = dynamic_cast<OSCcontrol*> (getControl());

    if (osc != nullptr)
    {
        // Set without notification, since textEditorTextChanged would otherwise write the text
        // back and mark the project changed just for showing it.
        editAddress.setText (osc->getAddress(), juce::dontSendNotification);
        learnButton.setToggleState (osc->isLearning(), juce::dontSendNotification);
    }
    else
    {
        editAddress.setText ({}, juce::dontSendNotification);
        learnButton.setToggleState (false, juce::dontSendNotification);
    }

    setEnabled (osc != nullptr);
    // Read from the settings on each refresh, even without a control; with no stored value the
    // option counts as on.
    renameButton.setToggleState (settings::getBool (renameKey, true), juce::dontSendNotification);
}

void OSCcontrollerInputEditor::textEditorTextChanged (juce::TextEditor& editor)
{
    if (auto* osc = dynamic_cast<OSCcontrol*> (getControl()); osc != nullptr && &editor == &editAddress)
    {
        osc->setAddress (editAddress.getText());
        markProjectChanged();
    }
}

void OSCcontrollerInputEditor::buttonClicked (juce::Button* button)
{
    if (button == &renameButton)
    {
        // A toggle button changes its state before it reports the click, so this stores the new
        // choice. The project is not marked, as nothing in it changed.
        settings::setValue (renameKey, renameButton.getToggleState());
        return;
    }

    if (button == &learnButton)
        if (auto* control = getControl())
            control->toggleLearnMode();
}
