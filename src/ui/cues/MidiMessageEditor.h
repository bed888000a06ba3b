#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include <juce_audio_basics/juce_audio_basics.h>

// Shows one short MIDI message and lets the user rewrite it as a note on, note
// off, controller or program change on a channel, with a number and a value.
// It never owns the message: its owner points it at one that lives elsewhere
// (and points it at null before that message goes); every edit rewrites that
// message whole and then sends a change message. With no message set, the
// widgets move but nothing is written and nothing is sent.
//
// An owner whose message is read elsewhere (a trigger matched against incoming
// MIDI) points the editor at a copy of its own and hands the whole new message
// over on each change, so that no reader ever meets one half rewritten.
//
// Message thread only.
class MidiMessageEditor : public juce::Component,
                          public juce::ChangeBroadcaster,
                          public juce::Button::Listener,
                          public juce::Slider::Listener,
                          public juce::ComboBox::Listener
{
public:
    MidiMessageEditor();
    ~MidiMessageEditor() override;

    // Stores the pointer (null allowed) and loads the widgets from it.
    void setMessage (juce::MidiMessage* newMessage);
    juce::MidiMessage* getMessage() const noexcept { return message; }

    // Loads the widgets from the message, without writing it.
    void refreshFromMessage();

    // For good: the value slider and its label stay hidden; only type, number
    // and channel are edited.
    void hideValue();
    bool isValueHidden() const noexcept { return valueHidden; }

    // Sixteen channels "1" to "16" (ids 1 to 16, item index = channel - 1),
    // not editable, nothing shown when nothing is selected, "1" selected
    // without notification: the channel choice of every channel message
    // editor.
    static void setUpChannelCombo (juce::ComboBox&);

    void buttonClicked (juce::Button*) override;
    void sliderValueChanged (juce::Slider*) override;
    void comboBoxChanged (juce::ComboBox*) override;

    juce::ToggleButton msgTypeNoteOn { "Note On" };
    juce::ToggleButton msgTypeNoteOff { "Note Off" };
    juce::ToggleButton msgTypeController { "Controller" };
    juce::ToggleButton msgTypeProgramChange { "Program Change" };
    juce::Slider msgNumberSlider;
    juce::Slider msgValueSlider;
    juce::ComboBox comboCh;
    juce::Label typeLabel { "new label", "Message Type" };
    juce::Label numberLabel { "new label", "Message number" };
    juce::Label valueLabel { "new label", "Message Value:" };
    juce::Label channelLabel { "new label", "Channel:" };

private:
    enum class Kind
    {
        noteOn,
        noteOff,
        controller,
        programChange
    };

    int readChannel() const;
    int readNumber() const;
    int readValue() const;
    // Replaces the whole message with one of the kind built from the widgets.
    void build (Kind);
    void replaceMessage (const juce::MidiMessage&);
    juce::uint8 statusByte() const;
    int dataByte (int index) const;

    juce::MidiMessage* message = nullptr;
    bool valueHidden = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MidiMessageEditor)
};
