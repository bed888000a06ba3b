#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

struct _XDisplay;

// Puts a window's present picture on the screen while the message thread is
// kept busy (a project load runs on it from start to end).
//
// The framework paints an X window through shared memory and will not paint
// it again until the server's completion event for the last picture has been
// read, which only the message loop does: during a long task the window
// would keep its first picture. This draws a snapshot of the component
// straight onto its window through a display connection of its own, which
// does not wait for that event. The connection is opened at the first
// picture and kept until this goes, and only the lines that changed since the
// last picture are sent: a load shows one picture per plug-in, and a new
// connection and a whole window per picture cost a show of 256 plug-ins
// most of a second.
// Message thread.
class PaintWhileBusy
{
public:
    PaintWhileBusy() = default;
    ~PaintWhileBusy();

    // True when the picture went to the screen (false without an X window of
    // a depth it can fill, or on other platforms).
    bool showNow (juce::Component& window);

private:
    _XDisplay* display = nullptr;
    // The window whose visual takes the pixels as they are, that visual and
    // its depth, and the last picture put on that window.
    unsigned long fillableWindow = 0;
    void* visual = nullptr;
    int depth = 0;
    std::vector<juce::uint32> lastPixels;

    JUCE_DECLARE_NON_COPYABLE (PaintWhileBusy)
};
