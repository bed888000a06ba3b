#pragma once

#include <juce_core/juce_core.h>

// The shared modal prompt for a name (snapshots, maps, cue lists,
// workspaces, presets). Shows the title, a text editor labelled `label` and
// preset to `name`, and the buttons "OK" (Return) and "Cancel" (Escape). On OK
// the typed text, empty or not, goes into `name` and the answer is true; any
// other way out leaves `name` alone and answers false.
//
// Message thread only; it runs a modal loop.
bool askForName (const juce::String& title, const juce::String& label, juce::String& name);
