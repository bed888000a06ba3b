#include "ui/toolkit/windows/ToolBoxStyleWindow.h"
#include "ui/toolkit/windows/OwnedWindow.h"

ToolBoxStyleWindow::ToolBoxStyleWindow (const juce::String& name, juce::Colour backgroundColour,
                                        juce::Component* parent)
    : juce::DocumentWindow (name, backgroundColour, juce::DocumentWindow::allButtons, false)
{
    if (parent == nullptr)
        return;

    owner = OwnedWindow::findOwner (parent);

    // Always-on-top before the native window exists: on X11 the framework
    // sets it only while creating a window, and would otherwise create it twice.
    setAlwaysOnTop (true);
    addToDesktop (getDesktopWindowStyleFlags());
    attachToOwner();
}

ToolBoxStyleWindow::~ToolBoxStyleWindow() = default;

int ToolBoxStyleWindow::getDesktopWindowStyleFlags() const
{
    auto flags = (int) juce::ComponentPeer::windowAppearsOnTaskbar;

    if (isDropShadowEnabled())
        flags |= juce::ComponentPeer::windowHasDropShadow;

    if (isUsingNativeTitleBar())
        flags |= juce::ComponentPeer::windowHasTitleBar;

    if (isResizable() && isUsingNativeTitleBar())
        flags |= juce::ComponentPeer::windowIsResizable;

    // Flipping both bits leaves a tool window off the task bar and asks for the
    // native title bar exactly when the window does not draw its own.
    return flags ^ (juce::ComponentPeer::windowAppearsOnTaskbar | juce::ComponentPeer::windowHasTitleBar);
}

void ToolBoxStyleWindow::parentHierarchyChanged()
{
    juce::DocumentWindow::parentHierarchyChanged();

    if (auto* peer = getPeer(); peer != nullptr && peer->getNativeHandle() != ownedNativeWindow)
        attachToOwner();
}

void ToolBoxStyleWindow::attachToOwner()
{
    if (owner == nullptr || getPeer() == nullptr)
        return;

    if (OwnedWindow::attach (*this, *owner))
        ownedNativeWindow = getPeer()->getNativeHandle();
}
