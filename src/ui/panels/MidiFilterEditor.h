#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

class MidiFilter;
class MidiFilterRule;

// Edits the rule list of one processor's (or one MIDI route cue's) MIDI
// filter: the left side edits the selected rule, the right side lists every
// rule by its description. Every edit goes through the filter's own
// operations, which publish the rules to the processing step and announce
// the change; the editor keeps the selected row's index, never a pointer
// into the list, which an edit may move. Message thread.
class MidiFilterEditor : public juce::Component,
                         public juce::ListBoxModel,
                         public juce::Button::Listener,
                         public juce::ComboBox::Listener,
                         public juce::Slider::Listener
{
public:
    MidiFilterEditor();
    ~MidiFilterEditor() override;

    // The filter to edit (not owned), or none; no rule is selected afterwards.
    void setFilter (MidiFilter*);
    void setControlsEnabled (bool);
    void updateControls();

    int getSelectedRule() const noexcept { return selectedRule; }

    // juce::ListBoxModel
    int getNumRows() override;
    void paintListBoxItem (int row, juce::Graphics&, int width, int height, bool selected) override;
    void selectedRowsChanged (int lastRowSelected) override;

    void buttonClicked (juce::Button*) override;
    void comboBoxChanged (juce::ComboBox*) override;
    void sliderValueChanged (juce::Slider*) override;

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    // Applies the change to a copy of the selected rule and hands it back to
    // the filter; nothing without a selected rule.
    void editSelectedRule (const std::function<void (MidiFilterRule&)>& change);
    void refreshList();

    MidiFilter* filter = nullptr;
    int selectedRule = -1;

    juce::ListBox listBox;
    juce::Label labelMsgType, labelMode, labelMessageNr, labelRange, labelTo;
    juce::ToggleButton toggleNoteOn, toggleNoteOff, toggleNoteOnOff, toggleController, toggleProgram, togglePitch,
        toggleAfterTouch, toggleActiveSense;
    juce::TextButton addButton, removeButton, okButton;
    juce::ComboBox modeCombo;
    juce::Slider sliderMessageNr, sliderFrom, sliderTo;

    // The type toggles in message-type order.
    juce::Array<juce::ToggleButton*> typeToggles;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MidiFilterEditor)
};
