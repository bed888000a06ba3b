#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class PluginContainer;

// Opens the bus configuration of a plug-in outside chains in a call-out box
// pointing at a 20 x 20 square at the mouse, with no parent; the box owns the
// window and deletes it (resuming the plug-in) when dismissed. Returns the
// box, or null without a container. Message thread.
juce::CallOutBox* showIOConfigurationCallout (PluginContainer*);
