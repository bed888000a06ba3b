#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The window-manager states of a native window ("_NET_WM_STATE_ABOVE",
// "_NET_WM_STATE_FULLSCREEN", ...) that the framework leaves unset on X11:
// it sets them only when a window manager has already registered the names,
// and its kiosk mode only resizes the window. Message thread.
namespace NativeWindowState
{
// Adds (or removes) the named states on the component's native window: in the
// property a manager reads when it maps the window, and, when the window is
// already mapped, by asking the manager as it expects. False, changing
// nothing, when the component has no native window or no display is there.
bool set (juce::Component& window, const juce::StringArray& stateNames, bool on);

// Puts the component's native window above the program's other windows.
// The framework's toFront only asks a window manager to do it; without one
// (a bare X server) nothing restacks. False when there is no native window.
bool raise (juce::Component& window);

// Sets the framework's record of the modifier keys (Shift, Ctrl, Alt) to the
// keys held now. The framework follows them by the key events its windows
// receive: the release of a key pressed in a window that has gone since (a
// plug-in editor closed by its key) never reaches it, and every key after
// would carry that modifier until a click. False when no display is there.
bool refreshModifierKeys();

// Where the pointer is on the screen now, as the server has it. The
// framework knows it from the events of its own windows only, so not while
// the pointer is over a window a plug-in draws itself. The framework's last
// known position when no display is there.
juce::Point<int> pointerPosition();
} // namespace NativeWindowState
