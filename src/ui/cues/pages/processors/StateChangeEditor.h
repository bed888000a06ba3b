#pragma once

#include "ui/cues/editor/PluginCueEditorContentBase.h"
#include "ui/toolkit/buttons/IconButton.h"

class PluginStateCue;

// The "Processing States" page of a processor state cue: the target
// processor and the four switches the cue sets on it (processing, bypass,
// audio mute, MIDI mute). Choosing a processor starts the cue from that
// processor's present switches. The buttons never toggle themselves: they
// show the cue's flags. Message thread.
class StateChangeEditor : public PluginCueEditorContentBase,
                          public juce::Button::Listener,
                          public juce::ComboBox::Listener
{
public:
    StateChangeEditor (Cue*, DataModule*);
    ~StateChangeEditor() override;

    void refresh() override;
    void captureFromProcessor() override;

    void comboBoxChanged (juce::ComboBox*) override;
    void buttonClicked (juce::Button*) override;

    void paint (juce::Graphics&) override {}

private:
    juce::ComboBox comboPlugin;
    juce::Label processorLabel;
    IconButton powerButton, bypassButton, audioMuteButton, midiMuteButton;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StateChangeEditor)
};
