#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Floating panels and icon-view floaters are borderless top-level windows
// owned by the main window: they stay in front of it, have no task-bar entry,
// and their bounds are screen coordinates. Message thread.
namespace FloatingDockWindow
{
// Puts the component on the desktop as such a window, owned by the window of
// the anchor's top-level component (no owner when the anchor is null or not
// on screen).
void addToDesktop (juce::Component& window, juce::Component* anchor);
} // namespace FloatingDockWindow
