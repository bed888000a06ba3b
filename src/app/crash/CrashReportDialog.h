#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// What the crash report asks after a run that ended without a clean quit: a
// note on what led up to it. "Send crash logs and my description" (enabled
// while the note holds a character) ends the dialog with 1; "No, Not now"
// with 0; "Don't ask again" writes "AskForCrashInfo" at once, ticked as 0.
// 630 × 320, dim grey. Message thread.
class CrashReportDialog : public juce::Component,
                          public juce::Button::Listener,
                          public juce::TextEditor::Listener
{
public:
    CrashReportDialog();
    ~CrashReportDialog() override;

    juce::String getNote() const { return noteEdit.getText(); }

    void paint (juce::Graphics&) override;
    void resized() override;

    void buttonClicked (juce::Button*) override;
    void textEditorTextChanged (juce::TextEditor&) override;

private:
    void endDialog (int result);

    juce::Label explanation;
    juce::Label heading;
    juce::TextEditor noteEdit;
    juce::TextButton sendButton;
    juce::Label emailHint;
    juce::TextButton buttonClose;
    juce::ToggleButton btnAskAgain;

    JUCE_DECLARE_NON_COPYABLE (CrashReportDialog)
};
