#pragma once

#include "engine/midi/MidiLearnerObject.h"
#include "ui/cues/MidiMessageCallOut.h"

#include <juce_gui_basics/juce_gui_basics.h>

class Cue;
class CueList;
class DataModule;
class MidiMessageEditor;

// Edits the MIDI trigger of a group or list: switched on or off, its message
// learnt from any MIDI input or edited by hand, and the input device the
// cue's list listens to (one for all the list's cues).
//
// It holds the cue by weak reference and does nothing once the cue is gone.
// The message editor works on a copy of the trigger's message that goes into
// the trigger whole at each edit, so the cue engine's tick never matches a
// message half rewritten; the copy's editor closes before this one goes.
// It does not follow the cue's change messages: it shows what it changed.
// Message thread.
class CueMidiTriggerEditor : public juce::Component,
                             public MidiLearnerObject,
                             public juce::Button::Listener,
                             public juce::ComboBox::Listener
{
public:
    CueMidiTriggerEditor (DataModule*, Cue*);
    ~CueMidiTriggerEditor() override;

    // Loads the controls from the cue and its list.
    void updateDisplay();

    void midiLearned (const juce::MidiMessage&, int tag) override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void buttonClicked (juce::Button*) override;
    void comboBoxChanged (juce::ComboBox*) override;

    void paint (juce::Graphics&) override;
    void resized() override;

    // The open message editor, or null.
    MidiMessageEditor* getMessageEditor() const;

    juce::ToggleButton midiTriggerEnable { "midiTriggerEnable" };
    juce::Label deviceLabel { "new label", "Input Device" };
    juce::ComboBox cmbDevice { "cmbDevice" };
    juce::TextButton learnButton { "learnButton" };
    juce::TextButton editButton { "editButton" };
    juce::Label messageLabel { "new label", "No Message Set" };

    static constexpr int learnTag = 11;

private:
    CueList* getList() const;
    void markProjectChanged();

    DataModule* dataModule;
    juce::WeakReference<Cue> cue;
    MidiMessageCallOut messageCallOut;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CueMidiTriggerEditor)
};
