#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Puts a window's present picture on the screen while the message thread is
// kept busy (a project load runs on it from start to end).
//
// The framework paints an X window through shared memory and will not paint
// it again until the server's completion event for the last picture has been
// read, which only the message loop does: during a long task the window
// would keep its first picture. This draws a snapshot of the component
// straight onto its window through a display connection of our own, which
// does not wait for that event. Message thread.
namespace PaintWhileBusy
{
// True when the picture went to the screen (false without an X window of a
// depth it can fill, or on other platforms).
bool showNow (juce::Component& window);
} // namespace PaintWhileBusy
