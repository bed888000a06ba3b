#pragma once

#include "ui/controllers/inputs/ControllerInputEditor.h"

// The input of an OSC control: its address, with OSC learn, and the
// program-wide choice whether a learn renames the control after the address
// ("renameOSCLearn" in the settings). Message thread only.
class OSCcontrollerInputEditor : public ControllerInputEditor,
                                 public juce::TextEditor::Listener,
                                 public juce::Button::Listener
{
public:
    OSCcontrollerInputEditor();
    ~OSCcontrollerInputEditor() override;

    void refresh() override;
    // Nothing of its own: it sits on the window or panel that shows it.
    void paint (juce::Graphics&) override {}
    void resized() override;

    // Every keystroke: the control cleans the address and keeps it, the
    // field keeps what was typed until the next refresh.
    void textEditorTextChanged (juce::TextEditor&) override;
    void buttonClicked (juce::Button*) override;

    juce::TextEditor editAddress;
    juce::TextButton learnButton { "Learn" };
    juce::Label addressLabel { "addressLabel", "OSC Address:" };
    juce::ToggleButton renameButton { "Learn Name" };

    JUCE_DECLARE_NON_COPYABLE (OSCcontrollerInputEditor)
};
