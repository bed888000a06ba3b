/*
 * Moves a MIDI control's input settings both ways between the control and the widgets. refresh
 * pulls: it copies the message, the learn state and the encoder mode into the widgets without
 * notifications, so that showing a value does not write it back. The listener callbacks push: an
 * edited message or a chosen mode goes into the control and marks the project changed, while the
 * learn button just toggles the control's learn mode.
 */
#include "ui/controllers/inputs/MidiControllerInputEditor.h"

#include "control/KsControl.h"
#include "control/midi/MidiControl.h"
#include "ui/controllers/EditorLabels.h"

MidiControllerInputEditor::MidiControllerInputEditor()
{
    styleEditorLabel (headingLbl, 16.0f);
    headingLbl.setFont (juce::Font (16.0f, juce::Font::bold));
    addAndMakeVisible (headingLbl);
    headingLbl.setBounds (0, 0, 150, 24);

    learnButton.setTooltip (TRANS ("Click this button, then move the MIDI controller to create the link"));
    learnButton.addListener (this);
    addAndMakeVisible (learnButton);
    learnButton.setBounds (8, 26, 104, 24);

    midiMessageEditor.hideValue();
    midiMessageEditor.addChangeListener (this);
    addAndMakeVisible (midiMessageEditor);
    midiMessageEditor.setBounds (5, 51, 300, 150);

    styleEditorLabel (relativeLabel, 15.0f);
    addAndMakeVisible (relativeLabel);
    relativeLabel.setBounds (309, 48, 150, 24);

    relativeCombo.setEditableText (false);
    relativeCombo.setJustificationType (juce::Justification::centredLeft);
    relativeCombo.setTextWhenNothingSelected (TRANS ("None"));
    relativeCombo.setTextWhenNoChoicesAvailable (TRANS ("(no choices)"));
    relativeCombo.addItem (TRANS ("None"), 1);
    relativeCombo.addItem (TRANS ("Mode 1 (1/127)"), 2);
    relativeCombo.addItem (TRANS ("Mode 2 (65/63)"), 3);
    relativeCombo.addItem (TRANS ("Mode 3 (1/65)"), 4);
    relativeCombo.setTooltip (TRANS ("Some encoders only send Up/Down messages, try different modes to match your controller"));
    relativeCombo.addListener (this);
    addAndMakeVisible (relativeCombo);
    relativeCombo.setBounds (313, 76, 150, 24);

    setSize (600, 210);
    // No control is set yet, so this first call leaves the editor disabled until setControl
    // supplies one.
    refresh();
}

MidiControllerInputEditor::~MidiControllerInputEditor()
{
    midiMessageEditor.removeChangeListener (this);
}

void MidiControllerInputEditor::refresh()
{
    auto* control = getControl();

    if (control != nullptr)
    {
        if (auto* midi = dynamic_cast<MidiControl*> (control))
        {
            // The message editor receives a pointer to the member, so its edits land in message
            // and changeListenerCallback can pass that on as it stands.
            message = midi->getMidiData();
            midiMessageEditor.setMessage (&message);
        }

        learnButton.setToggleState (control->isLearning(), juce::dontSendNotification);
        const auto mode = (int) control->getTransform().getRelativeInputMode();

        // The mode is used as a zero-based item index, while item ids start at 1: mode 2 selects
        // index 2, which has id 3 and reads "Mode 2 (65/63)". A mode outside the list selects id
        // 0, which shows no item.
        if (mode >= 0 && mode < relativeCombo.getNumItems())
            relativeCombo.setSelectedItemIndex (mode, juce::dontSendNotification);
        else
            relativeCombo.setSelectedId (0, juce::dontSendNotification);
    }
    else
    {
        midiMessageEditor.setMessage (nullptr);
        learnButton.setToggleState (false, juce::dontSendNotification);
    }

    setEnabled (control != nullptr);
}

void MidiControllerInputEditor::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    // Two kinds of broadcaster arrive here. Anything but the message editor means the control
    // changed and has to be read again; treating that as an edit would write the old copy over a
    // freshly learned message.
    if (source != &midiMessageEditor)
    {
        refresh();
        return;
    }

    if (auto* midi = dynamic_cast<MidiControl*> (getControl()))
    {
        midi->setMidiData (message);
        markProjectChanged();
    }
}

void MidiControllerInputEditor::buttonClicked (juce::Button* button)
{
    if (button == &learnButton)
        if (auto* control = getControl())
            control->toggleLearnMode();
}

void MidiControllerInputEditor::comboBoxChanged (juce::ComboBox* box)
{
    auto* control = getControl();

    // With nothing selected the index is -1, which must not reach the transform as a mode.
    if (box != &relativeCombo || control == nullptr || relativeCombo.getSelectedItemIndex() < 0)
        return;

    // The transform clears Reverse, Toggle, Relative and the curve for an
    // encoder mode. The change message lets every editor of the control (its
    // transformation editor above all) show that at once.
    control->getTransform().setRelativeInputMode (relativeCombo.getSelectedItemIndex());
    // This message comes back to this editor too. refresh then sets the box silently, so the round
    // trip ends there.
    control->sendChangeMessage();
    markProjectChanged();
}
