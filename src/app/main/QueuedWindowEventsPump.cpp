#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>
#include <juce_events/native/juce_linux_EventLoopInternal.h>

#include "app/main/QueuedWindowEventsPump.h"

namespace
{
// Short enough that a click is taken before the user can tell.
constexpr int pollIntervalMs = 15;
}

QueuedWindowEventsPump::QueuedWindowEventsPump()
{
    startTimer (pollIntervalMs);
}

void QueuedWindowEventsPump::timerCallback()
{
    auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();
    auto* display = windowSystem != nullptr ? windowSystem->getDisplay() : nullptr;

    if (display == nullptr)
        return;

    auto* x11 = juce::X11Symbols::getInstance();
    int queued = 0;
    int connection = -1;

    {
        juce::XWindowSystemUtilities::ScopedXLock lock;
        // Only what was already read: this never waits on the server.
        queued = x11->xEventsQueued (display, QueuedAlready);
        connection = x11->xConnectionNumber (display);
    }

    if (queued <= 0)
        return;

    // The same handler the message loop runs when the socket has data: it
    // takes every event in the queue.
    juce::LinuxEventLoopInternal::invokeEventLoopCallbackForFd (connection);
}
