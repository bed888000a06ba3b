#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Where the keyboard goes around the program's text fields, in every window
// and call-out at once. What is typed into a field stays in it, so no
// character ever fires a cue (the panic stop's keys are StopAllKeys'); when an
// edit ends by Return, Escape or a click beside the field (even on a part of
// the window that takes no keys), the keyboard goes back to the field's window
// (to the cue tree in a cue list window), so the next GO key fires at once.
// In a call-out the commands' keys work as in its window; Escape in a field
// closes the call-out, and the keyboard goes back to the window the call-out
// was opened from.
//
// One object for the whole program: it watches which component has the
// keyboard and lends its ears to the field that has it. Message thread.
class TextFieldKeys : private juce::FocusChangeListener,
                      private juce::MouseListener,
                      private juce::TextEditor::Listener
{
public:
    explicit TextFieldKeys (juce::ApplicationCommandManager&);
    ~TextFieldKeys() override;

    // The component of its window that takes the keyboard when an edit in the
    // window ends (it must want the keyboard focus).
    static void markAsKeyboardHome (juce::Component&);

    // The keyboard goes from the component to its window's home: the marked
    // home, else the nearest enclosing component that takes the keyboard,
    // else the window itself (which then hears every key).
    static void sendKeyboardHome (juce::Component&);

private:
    void globalFocusChanged (juce::Component*) override;
    void textEditorReturnKeyPressed (juce::TextEditor&) override;
    void textEditorEscapeKeyPressed (juce::TextEditor&) override;
    void mouseDown (const juce::MouseEvent&) override;

    void watch (juce::TextEditor*);
    void editEnded (juce::TextEditor&, bool escaped);

    juce::ApplicationCommandManager& commands;
    juce::Component::SafePointer<juce::TextEditor> watched;
    // The last component outside any call-out that had the keyboard: a
    // call-out's edit ends with the keyboard back in that one's window.
    juce::Component::SafePointer<juce::Component> lastOutsideCallOut;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TextFieldKeys)
};
