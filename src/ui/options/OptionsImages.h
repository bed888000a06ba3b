#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The small pictures of the channel and MIDI device pages, drawn once and
// kept in the framework's image cache. Message thread.
namespace OptionsImages
{
// The 13 × 13 green tick of a "Use" cell that is switched on.
juce::Image getTick();

// The 21 × 21 add (plus on a green disc) and remove (minus on a red disc)
// buttons, lighter while the pointer is over them.
juce::Image getDeviceButton (bool add, bool mouseOver);

// Gives an image button the pictures above: no overlay colour, full opacity,
// and no picture of its own for the pressed state.
void setDeviceButtonImages (juce::ImageButton&, bool add);
} // namespace OptionsImages
