#pragma once

#include "engine/midi/MidiLearnerObject.h"
#include "processors/snapshots/GlobalSnapshotListener.h"
#include "ui/cues/MidiMessageCallOut.h"

#include <juce_gui_basics/juce_gui_basics.h>

class DataModule;
class GlobalSnapshot;
class GlobalSnapshotList;
class MidiMessageEditor;

// The small pop-up in which the performer sets the MIDI message that recalls
// one global snapshot: by learning it from any MIDI input, by editing it in
// the message editor, or by removing it. It stores nothing itself: every
// change goes straight into the list's trigger table.
//
// The message editor works on a copy of the trigger's message, which goes back
// into the list whole (setTrigger) after each edit: the list matches incoming
// MIDI against its triggers, and the copy outlives neither this editor nor the
// trigger. When this editor goes, or the trigger or the snapshot goes, the
// message editor's call-out closes and lets go of the copy first.
//
// Without the snapshot (deleted while the box was open) learn, edit and remove
// do nothing. Message thread only.
class GlobalSnapshotTriggerEditor : public juce::Component,
                                    public MidiLearnerObject,
                                    public juce::Button::Listener,
                                    private GlobalSnapshotListener
{
public:
    GlobalSnapshotTriggerEditor (DataModule*, GlobalSnapshot*);
    ~GlobalSnapshotTriggerEditor() override;

    // Shows the snapshot's trigger, or "No Trigger Set" with only Learn.
    void refresh();

    // Lets go of the model for good (its owner goes before this box closes):
    // the message editor closes, learning stops, and nothing is reached any
    // more.
    void detachFromModel();

    void resized() override;
    void paint (juce::Graphics&) override;
    void buttonClicked (juce::Button*) override;

    void midiLearned (const juce::MidiMessage&, int tag) override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    // The open message editor, or null.
    MidiMessageEditor* getMessageEditor() const;
    juce::CallOutBox* getMessageEditorBox() const;

    static constexpr juce::uint32 backgroundColour = 0xff323e44;

    juce::TextButton learnButton { "learnButton" };
    juce::Label triggerLabel { "new label", "No Message Set" };
    juce::TextButton editButton { "editButton" };
    juce::TextButton clearButton { "clearButton" };

private:
    GlobalSnapshotList* getList() const;
    // Lets go of the copy, then closes the message editor's call-out.
    void closeMessageEditor();
    void openMessageEditor();

    // GlobalSnapshotListener
    void globalSnapshotAdded (GlobalSnapshot*) override {}
    void globalSnapshotRemoved (GlobalSnapshot*) override;
    void globalSnapshotChanged() override {}
    void globalSnapshotsCleared() override;
    void globalSnapshotRecalled (GlobalSnapshot*, int) override {}

    juce::WeakReference<GlobalSnapshot> snapshot;
    DataModule* dataModule;
    MidiMessageCallOut messageCallOut;

    JUCE_DECLARE_NON_COPYABLE (GlobalSnapshotTriggerEditor)
};
