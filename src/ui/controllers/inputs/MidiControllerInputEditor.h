#pragma once

#include "ui/controllers/inputs/ControllerInputEditor.h"
#include "ui/cues/MidiMessageEditor.h"

// The input of a MIDI control: its message (type, number, channel; the value
// is the control's own) with MIDI learn, and the relative-encoder mode.
//
// The message editor edits a copy of the control's message and hands the
// whole message over on each change: the controller matches incoming MIDI
// against the control's message, and a learn replaces it, so the editor never
// points into the control. The control's change message reloads the copy.
// Message thread only.
class MidiControllerInputEditor : public ControllerInputEditor,
                                  public juce::Button::Listener,
                                  public juce::ComboBox::Listener
{
public:
    MidiControllerInputEditor();
    ~MidiControllerInputEditor() override;

    void refresh() override;
    // Nothing of its own: it sits on the window or panel that shows it.
    void paint (juce::Graphics&) override {}

    void buttonClicked (juce::Button*) override;
    void comboBoxChanged (juce::ComboBox*) override;
    // The control's change messages refresh; the message editor's hand its
    // message over.
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

    MidiMessageEditor midiMessageEditor;
    juce::TextButton learnButton { "Learn MIDI" };
    juce::Label headingLbl { "headingLbl", "Input Settings:" };
    juce::Label relativeLabel { "relativeLabel", "Relative Midi Encoders" };
    juce::ComboBox relativeCombo;

private:
    juce::MidiMessage message; // the copy the message editor edits

    JUCE_DECLARE_NON_COPYABLE (MidiControllerInputEditor)
};
