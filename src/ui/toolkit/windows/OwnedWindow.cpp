#include "ui/toolkit/windows/OwnedWindow.h"

#if JUCE_LINUX || JUCE_BSD
 #include <X11/Xlib.h>
 #include <X11/Xatom.h>
 #include <X11/Xutil.h>

 #include <algorithm>
 #include <vector>
#endif

#if JUCE_LINUX || JUCE_BSD
namespace
{
    // Off the task bar and above other windows. The framework sets these only
    // when a window manager has already registered the names, so on a bare
    // server (or before the manager starts) the window would lack them. The
    // property is what a manager reads when it maps the window; a window that
    // is already mapped is changed by asking the manager, as it expects.
    void addWindowStates (Display* display, ::Window window)
    {
        const auto stateAtom = XInternAtom (display, "_NET_WM_STATE", False);
        const Atom wanted[] = { XInternAtom (display, "_NET_WM_STATE_SKIP_TASKBAR", False),
                                XInternAtom (display, "_NET_WM_STATE_ABOVE", False) };

        std::vector<Atom> states;
        Atom type = None;
        int format = 0;
        unsigned long count = 0, remaining = 0;
        unsigned char* data = nullptr;

        if (XGetWindowProperty (display, window, stateAtom, 0, 64, False, XA_ATOM, &type, &format, &count,
                                &remaining, &data) == Success && data != nullptr)
        {
            if (type == XA_ATOM && format == 32)
                states.assign (reinterpret_cast<Atom*> (data), reinterpret_cast<Atom*> (data) + count);

            XFree (data);
        }

        for (auto atom : wanted)
            if (std::find (states.begin(), states.end(), atom) == states.end())
                states.push_back (atom);

        XChangeProperty (display, window, stateAtom, XA_ATOM, 32, PropModeReplace,
                         reinterpret_cast<const unsigned char*> (states.data()), (int) states.size());

        XWindowAttributes attributes {};

        if (XGetWindowAttributes (display, window, &attributes) == 0 || attributes.map_state == IsUnmapped)
            return;

        const auto root = DefaultRootWindow (display);

        for (auto atom : wanted)
        {
            XEvent event {};
            event.xclient.type = ClientMessage;
            event.xclient.window = window;
            event.xclient.message_type = stateAtom;
            event.xclient.format = 32;
            event.xclient.data.l[0] = 1; // add
            event.xclient.data.l[1] = (long) atom;
            event.xclient.data.l[3] = 1; // from a normal application
            XSendEvent (display, root, False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
        }
    }
}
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
    addWindowStates (display, windowId);

    XFlush (display);
    XCloseDisplay (display);
    return true;
#else
    return false;
#endif
}
} // namespace OwnedWindow
