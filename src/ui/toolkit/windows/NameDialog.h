#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The program's prompt for a name (snapshots, controller maps, cue lists,
// workspaces, filter presets): a modal window with the title, one text field
// labelled with the label and preset to the name, "OK" (Return) and "Cancel"
// (Escape). On OK the typed text, empty or not, goes back into name and the
// result is true; otherwise name is left alone. Message thread; blocks in a
// modal loop until the window closes.
bool askForName (const juce::String& title, const juce::String& label, juce::String& name);

// The same prompt with its field under another component name (callers and
// tests find the field by it), for any one-line text.
bool askForText (const juce::String& title, const juce::String& label, const juce::String& fieldName, juce::String& text);

// Runs the dialog window the options describe, modal, as a name dialog of its
// own content opens: the keyboard in the field and the field's text selected,
// so that what the user types at once replaces it. Returns the modal result.
int runWithKeysInField (juce::DialogWindow::LaunchOptions&, juce::TextEditor& field);
