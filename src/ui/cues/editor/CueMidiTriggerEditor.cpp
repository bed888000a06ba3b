/*
 * Edits a cue's MIDI trigger together with the input device of its list. The on/off state and the
 * message belong to the cue, the device to the list, so the toggle and the device box need a list
 * while the message does not. The toggle, learning, the message call-out and the device box each
 * write to the model, mark the project changed and then reload the controls with `updateDisplay`.
 * That reload sets them without notification, so it cannot set off another edit.
 */
#include "ui/cues/editor/CueMidiTriggerEditor.h"

#include "cues/CueTrigger.h"
#include "cues/lists/CueList.h"
#include "engine/midi/MidiHandler.h"
#include "engine/mididevices/MidiInputDeviceList.h"
#include "project/DataModule.h"
#include "project/KsProject.h"
#include "ui/cues/MidiMessageDescription.h"
#include "ui/cues/MidiMessageEditor.h"
#include "ui/toolkit/looks/UiColours.h"

namespace
{
// A combo box keeps id 0 for "nothing selected", so the list's device id 0 (no device) appears as
// item -1. `updateDisplay` translates 0 to -1 and `comboBoxChanged` translates -1 back to 0.
constexpr int noDeviceItem = -1;

void setUpLabel (juce::Label& label)
{
    label.setFont (juce::Font (15.0f, juce::Font::plain).withTypefaceStyle ("Regular"));
    label.setJustificationType (juce::Justification::centredLeft);
    label.setEditable (false, false, false);
}
} // namespace

CueMidiTriggerEditor::CueMidiTriggerEditor (DataModule* data, Cue* editedCue) : dataModule (data), cue (editedCue)
{
    midiTriggerEnable.setButtonText (TRANS ("Trigger By Midi"));
    deviceLabel.setText (TRANS ("Input Device"), juce::dontSendNotification);
    setUpLabel (deviceLabel);
    setUpLabel (messageLabel);

    cmbDevice.setEditableText (false);
    cmbDevice.setJustificationType (juce::Justification::centredLeft);
    cmbDevice.setTextWhenNothingSelected ({});
    cmbDevice.setTextWhenNoChoicesAvailable (TRANS ("(no choices)"));
    cmbDevice.setTooltip (TRANS ("The input device is common to all cues in the list"));
    cmbDevice.addItem (TRANS ("No Device Selected"), noDeviceItem);

    if (auto* midi = dataModule != nullptr ? dataModule->getMidiHandler() : nullptr)
        if (auto* inputs = midi->getInputDeviceList())
            for (auto& device : *inputs)
                // The combo refuses an empty text or id 0; neither can be chosen.
                if (device != nullptr && device->isEnabled() && device->getUserLabel().isNotEmpty() && device->getDeviceId() != 0)
                    cmbDevice.addItem (device->getUserLabel(), device->getDeviceId());

    learnButton.setButtonText (TRANS ("Learn"));
    editButton.setButtonText (TRANS ("Edit"));

    for (auto* child : std::initializer_list<juce::Component*> { &midiTriggerEnable, &deviceLabel, &cmbDevice, &learnButton, &editButton, &messageLabel })
        addAndMakeVisible (child);

    cmbDevice.setBounds (7, 52, 225, 24);
    learnButton.setBounds (9, 83, 68, 24);
    editButton.setBounds (85, 83, 68, 24);

    for (auto* button : std::initializer_list<juce::Button*> { &midiTriggerEnable, &learnButton, &editButton })
        button->addListener (this);
    cmbDevice.addListener (this);

    setSize (600, 400);
    updateDisplay();
}

CueMidiTriggerEditor::~CueMidiTriggerEditor()
{
    messageCallOut.close();
    // `learnButton` was handed to `startLearning` and is destroyed before the MidiLearnerObject
    // base, so learning has to end here, while the button still exists.
    stopLearning();
}

CueList* CueMidiTriggerEditor::getList() const
{
    auto* c = cue.get();
    return c != nullptr ? c->getParentCueList() : nullptr;
}

void CueMidiTriggerEditor::markProjectChanged()
{
    if (dataModule != nullptr)
        if (auto* project = dataModule->getProject())
            project->setChanged();
}

void CueMidiTriggerEditor::updateDisplay()
{
    auto* c = cue.get();

    if (c == nullptr)
        return;

    if (auto* list = getList())
    {
        const int device = list->getMidiTriggerDeviceId();
        // A device id that is not among the items, such as that of a disabled device, leaves the
        // box blank; the list keeps its id.
        cmbDevice.setSelectedId (device == 0 ? noDeviceItem : device, juce::dontSendNotification);
    }

    midiTriggerEnable.setToggleState (c->getMidiTrigger().isActive(), juce::dontSendNotification);
    messageLabel.setText (describeMidiMessage (c->getMidiTrigger().getMessage()), juce::dontSendNotification);
}

void CueMidiTriggerEditor::paint (juce::Graphics& g)
{
    g.fillAll (UiColours::panelBackground);
}

void CueMidiTriggerEditor::resized()
{
    // Only the controls whose width follows the editor are placed here; the constructor places the
    // rest once. At its width of 600 both labels become 589 wide (600 * 0.982, rounded).
    const int w = getWidth();
    midiTriggerEnable.setBounds (3, 4, w - 4, 24);
    deviceLabel.setBounds (4, 27, juce::roundToInt (w * 0.982), 24);
    messageLabel.setBounds (9, 111, juce::roundToInt (w * 0.982), 24);
}

void CueMidiTriggerEditor::buttonClicked (juce::Button* button)
{
    auto* c = cue.get();

    if (c == nullptr)
        return;

    if (button == &midiTriggerEnable)
    {
        if (getList() != nullptr)
        {
            // The new state is derived from the trigger, not from the button, whose tick the click
            // has already flipped.
            c->setMidiTriggerActive (! c->getMidiTrigger().isActive());
            markProjectChanged();
        }

        // Also needed without a list: it takes back the tick the click made, since the trigger did
        // not change.
        updateDisplay();
    }
    else if (button == &learnButton)
    {
        // A button that is toggled on means learning is under way, so this press ends it. Nothing
        // in this class sets that state.
        if (learnButton.getToggleState())
        {
            stopLearning();
            return;
        }

        if (auto* midi = dataModule != nullptr ? dataModule->getMidiHandler() : nullptr)
        {
            startLearning (midi->getLearnerSender(), learnTag, &learnButton);
            midi->startMidiLearn();
        }
    }
    else if (button == &editButton)
    {
        // With the trigger switched off, a press on Edit does nothing.
        if (c->getMidiTrigger().isActive())
            messageCallOut.open (c->getMidiTrigger().getMessage(), editButton.getScreenBounds(), this);
    }
}

void CueMidiTriggerEditor::midiLearned (const juce::MidiMessage& message, int)
{
    auto* c = cue.get();

    if (c == nullptr)
        return;

    // A duplicate is stored all the same, after the warning: the user may be
    // about to move the other trigger.
    if (auto* list = getList())
        list->checkDuplicateMidiTrigger (c, message);

    // An open editor still holds a copy of the old message, and its next edit would write that
    // copy over the learnt one.
    messageCallOut.close();
    c->getMidiTrigger().setMessage (message);
    markProjectChanged();
    updateDisplay();
}

void CueMidiTriggerEditor::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    // Two sources arrive here: the open message editor, handled below, and whatever the learner
    // base listens to. The null test matters because `getEditor` is null while no editor is open,
    // and a null source would otherwise pass for it.
    if (source == nullptr || source != messageCallOut.getEditor())
    {
        MidiLearnerObject::changeListenerCallback (source);
        return;
    }

    if (auto* c = cue.get())
    {
        c->getMidiTrigger().setMessage (messageCallOut.getMessage());
        markProjectChanged();
    }

    updateDisplay();
}

void CueMidiTriggerEditor::comboBoxChanged (juce::ComboBox* combo)
{
    if (combo != &cmbDevice)
        return;

    auto* list = getList();
    const int chosen = cmbDevice.getSelectedId();

    // An id of 0 means that no item is selected, which is not the same as choosing "No Device
    // Selected" (-1), so the list's device stays untouched.
    if (list == nullptr || chosen == 0)
        return;

    list->setMidiTriggerDevice (chosen == noDeviceItem ? 0 : chosen);
    markProjectChanged();
    updateDisplay();
}

MidiMessageEditor* CueMidiTriggerEditor::getMessageEditor() const
{
    return messageCallOut.getEditor();
}
