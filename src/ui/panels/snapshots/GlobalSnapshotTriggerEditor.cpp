/*
 * Edits the one MIDI message that recalls a global snapshot, writing each change straight to the
 * project's snapshot list. Button clicks enter at buttonClicked, learned messages come back
 * through midiLearned and edits through changeListenerCallback; the last two end in the list's
 * setTrigger and a refresh. The trigger is looked up in the list anew each time, so no pointer to
 * it is kept between calls. Detaching clears both the data module and the snapshot, while removal
 * of the snapshot clears only the latter, and the handlers test for both cases before they write.
 */
#include "ui/panels/snapshots/GlobalSnapshotTriggerEditor.h"

#include "engine/midi/MidiHandler.h"
#include "processors/snapshots/GlobalSnapshot.h"
#include "processors/snapshots/GlobalSnapshotList.h"
#include "project/DataModule.h"
#include "ui/cues/MidiMessageDescription.h"
#include "ui/cues/MidiMessageEditor.h"

namespace
{
constexpr int learnTag = 12;
}

GlobalSnapshotTriggerEditor::GlobalSnapshotTriggerEditor (DataModule* data, GlobalSnapshot* snapshotToEdit)
    : snapshot (snapshotToEdit),
      dataModule (data)
{
    learnButton.setButtonText ("Learn");
    learnButton.setBounds (4, 9, 68, 24);
    triggerLabel.setFont (juce::Font (15.0f, juce::Font::plain).withTypefaceStyle ("Regular"));
    triggerLabel.setJustificationType (juce::Justification::centredLeft);
    triggerLabel.setEditable (false, false, false);
    triggerLabel.setColour (juce::TextEditor::textColourId, juce::Colours::black);
    triggerLabel.setColour (juce::TextEditor::backgroundColourId, juce::Colours::transparentBlack);
    editButton.setButtonText ("Edit");
    editButton.setBounds (80, 9, 68, 24);
    clearButton.setButtonText ("Remove Trigger");
    clearButton.setBounds (4, 64, 144, 24);

    for (auto* child : std::initializer_list<juce::Component*> { &learnButton, &triggerLabel, &editButton, &clearButton })
        addAndMakeVisible (child);

    for (auto* button : { &learnButton, &editButton, &clearButton })
        button->addListener (this);

    if (auto* list = dataModule->getGlobalSnapshotList())
        list->addListener (this);

    // The size change calls resized, which places the label; the three buttons keep the fixed
    // bounds given above.
    setSize (152, 92);
    refresh();
}

GlobalSnapshotTriggerEditor::~GlobalSnapshotTriggerEditor()
{
    detachFromModel();
}

// The destructor calls this too, so it must bear a second run: getList then gives null and the
// listener is not removed again. The list has to be fetched before dataModule is cleared, because
// it is reached only through it.
void GlobalSnapshotTriggerEditor::detachFromModel()
{
    closeMessageEditor();
    stopLearning();

    if (auto* list = getList())
        list->removeListener (this);

    dataModule = nullptr;
    snapshot = nullptr;
    refresh();
}

GlobalSnapshotList* GlobalSnapshotTriggerEditor::getList() const
{
    return dataModule != nullptr ? dataModule->getGlobalSnapshotList() : nullptr;
}

void GlobalSnapshotTriggerEditor::refresh()
{
    auto* list = getList();
    // The list's null means "triggers whose snapshot is gone": never ask it that.
    auto* trigger = list != nullptr && snapshot != nullptr ? list->findTrigger (snapshot.get()) : nullptr;

    if (trigger != nullptr)
        triggerLabel.setText (describeMidiMessage (trigger->getMessage()), juce::dontSendNotification);
    else
        triggerLabel.setText ("No Trigger Set", juce::dontSendNotification);

    learnButton.setVisible (true);
    triggerLabel.setVisible (true);
    editButton.setVisible (trigger != nullptr);
    clearButton.setVisible (trigger != nullptr);
}

void GlobalSnapshotTriggerEditor::resized()
{
    // At the constructor's width of 152 the label becomes 149 wide (152 * 0.9818 = 149.2,
    // rounded).
    triggerLabel.setBounds (4, 37, juce::roundToInt (getWidth() * 0.9818), 24);
}

void GlobalSnapshotTriggerEditor::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (backgroundColour));
}

void GlobalSnapshotTriggerEditor::buttonClicked (juce::Button* button)
{
    auto* list = getList();

    if (list == nullptr || snapshot == nullptr)
        return;

    if (button == &learnButton)
    {
        // midiLearned ignores the tag, as this box has a single thing to learn.
        auto* midi = dataModule->getMidiHandler();
        startLearning (midi->getLearnerSender(), learnTag, &learnButton);
        midi->addListenerToAllInputs (midi->getLearnerSender());
    }
    else if (button == &editButton)
    {
        openMessageEditor();
    }
    else if (button == &clearButton)
    {
        // Closed first, so that the editor does not stay open on a copy of a message the list no
        // longer holds.
        closeMessageEditor();
        list->removeTriggersOf (snapshot.get());
        refresh();
    }
}

MidiMessageEditor* GlobalSnapshotTriggerEditor::getMessageEditor() const { return messageCallOut.getEditor(); }
juce::CallOutBox* GlobalSnapshotTriggerEditor::getMessageEditorBox() const { return messageCallOut.getBox(); }

// Does not test the snapshot itself: buttonClicked has done so, and a new caller must too, since
// the list gives null a meaning of its own.
void GlobalSnapshotTriggerEditor::openMessageEditor()
{
    auto* trigger = getList() != nullptr ? getList()->findTrigger (snapshot.get()) : nullptr;

    if (trigger != nullptr)
        messageCallOut.open (trigger->getMessage(), editButton.getScreenBounds(), this);
}

void GlobalSnapshotTriggerEditor::closeMessageEditor()
{
    messageCallOut.close();
}

void GlobalSnapshotTriggerEditor::midiLearned (const juce::MidiMessage& message, int)
{
    auto* list = getList();

    if (list == nullptr || snapshot == nullptr)
        return;

    // An open editor still holds a copy of the previous message; closing it keeps a later edit
    // from writing that over the learned one.
    closeMessageEditor();
    list->setTrigger (message, snapshot.get());
    refresh();
}

void GlobalSnapshotTriggerEditor::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    // The learner and the message editor both report through this callback, so the source's type
    // tells them apart. Whatever is not a MidiMessageEditor, null included, goes to the base
    // class.
    if (source == nullptr || dynamic_cast<MidiMessageEditor*> (source) == nullptr)
    {
        MidiLearnerObject::changeListenerCallback (source);
        return;
    }

    auto* list = getList();

    // A change that arrives after the trigger went is dropped, not turned into
    // a new trigger.
    if (list != nullptr && snapshot != nullptr && list->findTrigger (snapshot.get()) != nullptr)
        list->setTrigger (messageCallOut.getMessage(), snapshot.get());

    refresh();
}

void GlobalSnapshotTriggerEditor::globalSnapshotRemoved (GlobalSnapshot* removed)
{
    // The comparison goes through the weak reference, so it can match only while the snapshot
    // object still exists.
    if (removed != snapshot.get())
        return;

    closeMessageEditor();
    stopLearning();
    snapshot = nullptr;
    refresh();
}

// Needs no comparison, since this snapshot went with the rest. The data module stays set, so the
// box remains registered with the list until detachFromModel.
void GlobalSnapshotTriggerEditor::globalSnapshotsCleared()
{
    closeMessageEditor();
    stopLearning();
    snapshot = nullptr;
    refresh();
}
