#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Windows that float above the main window (tool windows, floating panels,
// plug-in windows) are top-level windows owned by another window: they stay in
// front of their owner and have no task-bar entry of their own. The framework
// has no notion of an owner, so this small platform layer sets it on the
// native windows after they exist. Message thread.
namespace OwnedWindow
{
// The program's style bit asking for an owned pop-up window. It must never
// reach the framework's window creation: there the same bit asks for a
// semi-transparent (32-bit visual) window.
constexpr int ownedPopupStyleFlag = 0x40000000;

// The component whose native window owns windows opened from this one: the
// component itself when it is on the desktop, else its nearest ancestor that
// is; null when there is none (or when given null).
juce::Component* findOwner (juce::Component* component);

// Marks the native window of window as owned by that of owner (on X11: transient
// for it). Returns false, changing nothing, when either has no native window.
bool attach (juce::Component& window, juce::Component& owner);
} // namespace OwnedWindow
