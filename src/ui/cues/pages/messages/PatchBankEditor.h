#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

class Cue;
class MidiSendCue;

// Edits the instrument patch a MIDI send cue selects: bank select coarse
// (controller 0, the cue's main message), bank select fine (controller 32,
// extra message 0) and a program change (extra message 1), all on one
// channel. Any control moved writes all three messages into the cue.
//
// The program slider shows the program byte as it is sent, 0 to 127; a cue
// without a program message reads 1.
//
// The cue is held by weak reference: the channel combo may report a selection
// after the cue has gone, and then nothing is written. Message thread only.
class PatchBankEditor : public juce::Component,
                        public juce::ChangeBroadcaster,
                        public juce::Slider::Listener,
                        public juce::ComboBox::Listener
{
public:
    PatchBankEditor();
    ~PatchBankEditor() override;

    // Stores the cue (null allowed) and loads the controls from it.
    void setCue (MidiSendCue*);
    MidiSendCue* getCue() const;

    // Loads the controls from the cue without writing it. A channel that
    // differs from the one shown is selected with an asynchronous
    // notification, which then rewrites the three messages on that channel.
    void refreshFromCue();

    // Writes the three messages from the controls into the cue; the cue sends
    // its change message, and this editor its own (also without a cue).
    void buildMessages();

    void sliderValueChanged (juce::Slider*) override;
    void comboBoxChanged (juce::ComboBox*) override;
    void resized() override;

    // Called at once when buildMessages changed what the cue holds.
    std::function<void()> onCueChanged;

    juce::Label programLabel { "lblPrg", "Program Number:" };
    juce::Slider sliderPRG;
    juce::Label channelLabel { "lblPrg", "Channel:" };
    juce::ComboBox comboCh;
    juce::Label bankLabel { "lblBank", "Bank (MSB):\n" };
    juce::Slider sliderMSB;
    juce::Label subBankLabel { "lblBank", "Sub Bank (LSB):\n" };
    juce::Slider sliderLSB;

private:
    juce::WeakReference<Cue> cue;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PatchBankEditor)
};
