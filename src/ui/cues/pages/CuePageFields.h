#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class CueAction;

// The text fields of the cue editor's pages and what a typed fade time does.
// Message thread.

// Makes the field a single-line entry of the page at the bounds, with the
// page as its listener (which commits on Return and on focus loss).
void setUpCuePageField (juce::Component& page, juce::TextEditor::Listener& listener, juce::TextEditor&,
                        juce::Rectangle<int> bounds);

// Stores the typed fade time (read as cue times are typed) in the cue; true
// when that changed it. Leaving a field with its text untouched thus changes
// nothing, so clicking through a page never marks the project changed.
bool storeTypedFadeTime (CueAction&, const juce::String& text);
