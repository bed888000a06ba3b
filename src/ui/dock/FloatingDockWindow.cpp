#include "ui/dock/FloatingDockWindow.h"
#include "ui/toolkit/windows/OwnedWindow.h"

namespace FloatingDockWindow
{
void addToDesktop (juce::Component& window, juce::Component* anchor)
{
    // No title bar (the panel's own title bar moves it) and no task-bar entry.
    // Not a temporary window: on X11 that would be override-redirect, which a
    // window manager never gives the keyboard focus, and a floating panel
    // holds editors that need it.
    window.addToDesktop (0);

    if (auto* owner = OwnedWindow::findOwner (anchor != nullptr ? anchor->getTopLevelComponent() : nullptr))
        OwnedWindow::attach (window, *owner);
}
} // namespace FloatingDockWindow
