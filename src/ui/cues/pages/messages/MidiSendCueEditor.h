#pragma once

#include "engine/midi/MidiLearnerObject.h"
#include "ui/cues/MidiMessageEditor.h"
#include "ui/cues/editor/CueEditorContentBase.h"
#include "ui/cues/pages/messages/PatchBankEditor.h"

class MidiHandler;
class MidiSendCue;

// The page "Send Midi Message" of a MIDI send cue: the message format, the
// message itself (a standard message in the MIDI message editor, raw bytes as
// hexadecimal text, or a patch and bank change), where the cue sends it (a
// MIDI output device or a processor's MIDI input, chosen from a menu on the
// output's name) and learning the message from the MIDI inputs.
//
// Every edit goes into the cue's own messages, which live as long as the cue,
// and ends with the cue's change message and the project marked changed.
// Message thread only.
class MidiSendCueEditor : public CueEditorContentBase,
                          public MidiLearnerObject,
                          public juce::Button::Listener,
                          public juce::ComboBox::Listener
{
public:
    static constexpr int learnTag = 10;
    static constexpr int notConnectedId = -1;

    MidiSendCueEditor (Cue*, DataModule*);
    ~MidiSendCueEditor() override;

    void refresh() override;

    // The cue's change messages refresh the page; the learn sender's end a
    // learn.
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    void comboBoxChanged (juce::ComboBox*) override;
    void buttonClicked (juce::Button*) override;
    void textEditorReturnKeyPressed (juce::TextEditor&) override;
    void midiLearned (const juce::MidiMessage&, int tag) override;

    // A press on the output's name opens the output menu.
    void mouseDown (const juce::MouseEvent&) override;

    // "Not Connected", the enabled MIDI output devices, then the processors
    // that take MIDI ("Other Plugins"); item ids are device and processor ids.
    juce::PopupMenu createOutputMenu() const;

    // A choice from the output menu: 0 (dismissed) does nothing, "Not
    // Connected" stores no output.
    void outputChosen (int menuResult);

    void paint (juce::Graphics&) override;
    void resized() override;

    // The message editor on the cue's main message. It looks the message up
    // again before each edit, so it never writes into a cue that has gone, and
    // reports each edit that changed the message.
    class CueMessageEditor : public MidiMessageEditor
    {
    public:
        std::function<juce::MidiMessage*()> findMessage;
        std::function<void()> onEdited;

        void buttonClicked (juce::Button*) override;
        void sliderValueChanged (juce::Slider*) override;
        void comboBoxChanged (juce::ComboBox*) override;

    private:
        template<typename Edit>
        void editChecked (Edit&&);
    };

    juce::Label formatLabel { "new label", "Message Format:" };
    juce::ComboBox comboCommandType;
    juce::Label outputLabel { "new label", "Output Device:" };
    juce::Label labelMidiOutput;
    juce::TextButton learnButton { "Learn" };
    CueMessageEditor messageEditor;
    juce::Label rawLabel { "new label", "Raw MIDI data: Enter as hexadecimals" };
    juce::TextEditor midiDataEditor;
    // Says why typed raw data was not taken; empty otherwise.
    juce::Label rawProblemLabel;
    PatchBankEditor patchBankEditor;

private:
    MidiSendCue* getSendCue() const;
    MidiHandler* getMidiHandler() const;
    juce::String getOutputName (MidiSendCue&) const;
    void endLearning();
    void showFormat (int format);

    // Makes the next refresh show the cue's bytes over any text typed.
    void dropTypedRawText();

    // The raw text the page last showed or took; any other text in the field
    // was typed and not taken yet.
    juce::String rawTextShown;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MidiSendCueEditor)
};
