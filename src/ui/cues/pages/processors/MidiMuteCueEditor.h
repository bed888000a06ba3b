#pragma once

#include "ui/cues/editor/CueEditorContentBase.h"

class KsProcessorBase;
class MidiMuteCue;

// The "Midi Mute" page of a MIDI mute cue: every plug-in, then every chain,
// as a row that a click cycles through "left alone" (the list's own look),
// muted (pink) and not muted (green). The rows follow the project at the
// cue's next change message. Message thread.
class MidiMuteCueEditor : public CueEditorContentBase,
                          public juce::ListBoxModel,
                          public juce::Button::Listener
{
public:
    MidiMuteCueEditor (Cue*, DataModule*);
    ~MidiMuteCueEditor() override;

    void refresh() override;

    int getNumRows() override;
    void paintListBoxItem (int row, juce::Graphics&, int width, int height, bool selected) override;
    void listBoxItemClicked (int row, const juce::MouseEvent&) override;
    void buttonClicked (juce::Button*) override;

    void paint (juce::Graphics&) override;
    void resized() override;

    juce::ListBox& getListBox() noexcept { return listBox; }

private:
    // The plug-in of the row, else the chain after the plug-ins; null past
    // the end.
    KsProcessorBase* getProcessorForRow (int row) const;
    int getNumPlugins() const;
    int getNumChains() const;

    // Looked up at each use, never kept: the cue may go while the page shows.
    MidiMuteCue* muteCue() const;

    juce::Label mutedLabel, notMutedLabel;
    juce::TextButton btnClear, btnAll;
    juce::ListBox listBox;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MidiMuteCueEditor)
};
