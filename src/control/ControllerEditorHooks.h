#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

class KsController;

// The editors a controller offers (the input editor of one of its controls,
// its settings panel) are windows, which the model does not build: the
// program installs a maker per protocol name ("MIDI", "OSC") at start.
// Without one, a controller offers no editor (null). Message thread.
namespace ControllerEditorHooks
{
using Maker = std::function<juce::Component* (KsController&)>;

void setInputEditorMaker (const juce::String& protocolName, Maker maker);
void setSettingsEditorMaker (const juce::String& protocolName, Maker maker);

// A new editor owned by the caller, or null.
juce::Component* createInputEditor (KsController& controller);
juce::Component* createSettingsEditor (KsController& controller);
} // namespace ControllerEditorHooks
