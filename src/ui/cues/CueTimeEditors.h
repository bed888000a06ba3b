#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class Cue;

// Reads a cue time typed by the user: plain seconds ("1.5", "90") or fields
// separated by ":" read from the right as hundredths, seconds, minutes and
// hours ("01:02:03", "1:02:03:04"). Never fails: what holds no number reads
// as 0, and the result always lies within 0 and Cue::maxTimeMs, so a typed
// time can neither run backwards nor wrap round.
juce::int64 parseCueTime (const juce::String& text);

// Makes a text field of a cue page or pop-up: one line, Return commits rather
// than breaking the line, editable, with caret, scroll bars and pop-up menu.
void setUpCueTextField (juce::TextEditor&);

// The text field of a cue time.
class TimecodeEditor : public juce::TextEditor
{
public:
    explicit TimecodeEditor (const juce::String& componentName);

    juce::int64 getTimeMs() const { return parseCueTime (getText()); }
};

// The small pop-up that edits one time of a cue in place: its pre-wait
// (mode 0), post-wait (mode 1) or fade time (mode 2). Every keystroke is
// applied at once; Return closes the call-out it sits in. Message thread.
class DropDownTimeEditor : public juce::Component,
                           public juce::TextEditor::Listener
{
public:
    enum Mode
    {
        preWaitMode = 0,
        postWaitMode = 1,
        fadeTimeMode = 2
    };

    DropDownTimeEditor (Cue* cue, int mode);
    ~DropDownTimeEditor() override;

    void textEditorTextChanged (juce::TextEditor&) override;
    void textEditorReturnKeyPressed (juce::TextEditor&) override;
    void resized() override;

    TimecodeEditor& getTimeField() noexcept { return editor1; }
    juce::Label& getTitle() noexcept { return editor1Label; }

private:
    // The cue may be deleted while the pop-up is open (a GO of a control cue,
    // another window): typing then changes nothing.
    juce::WeakReference<Cue> cue;
    int mode;
    TimecodeEditor editor1 { "editor1" }, editor2 { "editor2" };
    juce::Label editor1Label, editor2Label;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DropDownTimeEditor)
};
