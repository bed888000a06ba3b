#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// A document window for tools that float above the main window (the cue list
// windows derive from it). Built with a parent, it goes on the desktop at once,
// owned by the parent's window and always on top, with no task-bar entry.
// Without a parent it stays off the desktop until its owner adds it.
// Message thread.
class ToolBoxStyleWindow : public juce::DocumentWindow
{
public:
    ToolBoxStyleWindow (const juce::String& name, juce::Colour backgroundColour, juce::Component* parent);
    ~ToolBoxStyleWindow() override;

    // Never on the task bar. The owned-window request is not among these
    // flags: the framework's window creation reads every flag returned here,
    // so ownership is set by the platform layer instead (OwnedWindow).
    int getDesktopWindowStyleFlags() const override;

    void parentHierarchyChanged() override;

private:
    // The window that owns this one. The framework recreates the native
    // window on some changes (always-on-top, look-and-feel, title bar), so the
    // ownership is set again for every new native window.
    juce::Component::SafePointer<juce::Component> owner;
    void* ownedNativeWindow = nullptr;

    void attachToOwner();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ToolBoxStyleWindow)
};
