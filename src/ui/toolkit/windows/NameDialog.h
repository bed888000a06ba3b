#pragma once

#include <juce_core/juce_core.h>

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
