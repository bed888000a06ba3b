#include "ui/toolkit/windows/OwnedWindow.h"
#include "ui/toolkit/windows/NativeWindowState.h"

#if JUCE_LINUX || JUCE_BSD
 #include <X11/Xlib.h>
 #include <X11/Xutil.h>
#endif

namespace OwnedWindow
{
juce::Component* findOwner (juce::Component* component)
{
    for (auto* c = component; c != nullptr; c = c->getParentComponent())
        if (c->isOnDesktop())
            return c;

    return nullptr;
}

bool attach (juce::Component& window, juce::Component& owner)
{
    auto* windowPeer = window.getPeer();
    auto* ownerPeer = owner.getPeer();

    if (windowPeer == nullptr || ownerPeer == nullptr || windowPeer == ownerPeer)
        return false;

#if JUCE_LINUX || JUCE_BSD
    // The framework's own display connection is private to it; properties set
    // through a connection of our own are the same properties on the server.
    auto* display = XOpenDisplay (nullptr);

    if (display == nullptr)
        return false;

    const auto windowId = (::Window) (juce::pointer_sized_uint) windowPeer->getNativeHandle();
    const auto ownerId = (::Window) (juce::pointer_sized_uint) ownerPeer->getNativeHandle();

    // A transient window is kept above its owner and minimised with it.
    XSetTransientForHint (display, windowId, ownerId);
    XFlush (display);
    XCloseDisplay (display);

    // Off the task bar and above other windows.
    NativeWindowState::set (window, { "_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_ABOVE" }, true);
    return true;
#else
    return false;
#endif
}
} // namespace OwnedWindow
