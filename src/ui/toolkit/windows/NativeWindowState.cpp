/*
 * Talks to the X server directly for things the framework does not pass on: window states,
 * stacking order, held modifier keys and the pointer's place. Each function opens a short-lived
 * display connection, does its one job and closes it on the way out, so no state is shared between
 * calls. The two that act on a window need its peer to exist first. Off X11, raising falls back to
 * the peer and the pointer to the framework's record, while the other two just return false.
 */
#include "ui/toolkit/windows/NativeWindowState.h"

#if JUCE_LINUX || JUCE_BSD
 #include <X11/Xlib.h>
 #include <X11/Xatom.h>

 #include <algorithm>
 #include <vector>
#endif

namespace NativeWindowState
{
bool set (juce::Component& window, const juce::StringArray& stateNames, bool on)
{
    auto* peer = window.getPeer();

    if (peer == nullptr)
        return false;

#if JUCE_LINUX || JUCE_BSD
    // The framework's own display connection is private to it; properties set
    // through a connection of our own are the same properties on the server.
    auto* display = XOpenDisplay (nullptr);

    if (display == nullptr)
        return false;

    const auto windowId = (::Window) (juce::pointer_sized_uint) peer->getNativeHandle();
    const auto stateAtom = XInternAtom (display, "_NET_WM_STATE", False);

    // Passing False makes the server create a name it does not know yet, so this works even before
    // a window manager has registered the states.
    std::vector<Atom> wanted;

    for (const auto& name : stateNames)
        wanted.push_back (XInternAtom (display, name.toRawUTF8(), False));

    std::vector<Atom> states;
    Atom type = None;
    int format = 0;
    unsigned long count = 0, remaining = 0;
    unsigned char* data = nullptr;

    if (XGetWindowProperty (display, windowId, stateAtom, 0, 64, False, XA_ATOM, &type, &format, &count,
                            &remaining, &data) == Success && data != nullptr)
    {
        // Xlib hands back 32-bit items as an array of C longs, which is the size of Atom, so the
        // cast holds on 64-bit systems too. An absent property has type None and leaves the list
        // empty.
        if (type == XA_ATOM && format == 32)
            states.assign (reinterpret_cast<Atom*> (data), reinterpret_cast<Atom*> (data) + count);

        XFree (data);
    }

    // States not named are kept and none is added twice: with A and B present, switching on B and
    // C gives A, B, C; switching B and C off instead leaves A.
    for (auto atom : wanted)
    {
        const auto found = std::find (states.begin(), states.end(), atom);

        if (on && found == states.end())
            states.push_back (atom);
        else if (! on && found != states.end())
            states.erase (found);
    }

    XChangeProperty (display, windowId, stateAtom, XA_ATOM, 32, PropModeReplace,
                     reinterpret_cast<const unsigned char*> (states.data()), (int) states.size());

    // Once a window is mapped the manager owns its state, so a change must be requested by a
    // message to the root window.
    XWindowAttributes attributes {};

    if (XGetWindowAttributes (display, windowId, &attributes) != 0 && attributes.map_state != IsUnmapped)
    {
        const auto root = DefaultRootWindow (display);

        for (auto atom : wanted)
        {
            XEvent event {};
            event.xclient.type = ClientMessage;
            event.xclient.window = windowId;
            event.xclient.message_type = stateAtom;
            event.xclient.format = 32;
            event.xclient.data.l[0] = on ? 1 : 0; // add or remove
            event.xclient.data.l[1] = (long) atom;
            event.xclient.data.l[3] = 1; // from a normal application
            XSendEvent (display, root, False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
        }
    }

    XFlush (display);
    XCloseDisplay (display);
    return true;
#else
    juce::ignoreUnused (stateNames, on);
    return false;
#endif
}

bool raise (juce::Component& window)
{
    auto* peer = window.getPeer();

    if (peer == nullptr)
        return false;

#if JUCE_LINUX || JUCE_BSD
    auto* display = XOpenDisplay (nullptr);

    if (display == nullptr)
        return false;

    XRaiseWindow (display, (::Window) (juce::pointer_sized_uint) peer->getNativeHandle());
    XFlush (display);
    XCloseDisplay (display);
    return true;
#else
    // False raises the window without making it active.
    peer->toFront (false);
    return true;
#endif
}

bool refreshModifierKeys()
{
#if JUCE_LINUX || JUCE_BSD
    auto* display = XOpenDisplay (nullptr);

    if (display == nullptr)
        return false;

    ::Window root = 0, child = 0;
    int rootX = 0, rootY = 0, x = 0, y = 0;
    unsigned int held = 0;
    const auto read = XQueryPointer (display, DefaultRootWindow (display), &root, &child, &rootX, &rootY, &x, &y, &held) != False;
    XCloseDisplay (display);

    // The query fails when the pointer is on another screen; the record then stays as it was.
    if (! read)
        return false;

    using Keys = juce::ModifierKeys;
    // Only the keyboard flags are cleared, so a mouse button held during a drag stays recorded.
    auto keys = Keys::currentModifiers.withoutFlags (Keys::allKeyboardModifiers);

    if ((held & ShiftMask) != 0)
        keys = keys.withFlags (Keys::shiftModifier);

    if ((held & ControlMask) != 0)
        keys = keys.withFlags (Keys::ctrlModifier);

    if ((held & Mod1Mask) != 0)
        keys = keys.withFlags (Keys::altModifier);

    Keys::currentModifiers = keys;
    return true;
#else
    return false;
#endif
}

juce::Point<int> pointerPosition()
{
#if JUCE_LINUX || JUCE_BSD
    if (auto* display = XOpenDisplay (nullptr))
    {
        ::Window root = 0, child = 0;
        int rootX = 0, rootY = 0, x = 0, y = 0;
        unsigned int held = 0;
        const auto read = XQueryPointer (display, DefaultRootWindow (display), &root, &child, &rootX, &rootY, &x, &y, &held) != False;
        XCloseDisplay (display);

        // The server counts physical pixels: on a single display at scale 2, 800, 600 becomes 400,
        // 300.
        if (read)
            return juce::Desktop::getInstance().getDisplays().physicalToLogical (juce::Point<int> (rootX, rootY));
    }
#endif
    return juce::Desktop::getMousePosition();
}
} // namespace NativeWindowState
