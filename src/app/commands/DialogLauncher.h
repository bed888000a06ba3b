#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

// The program's dialogs (options, plug-in manager, shortcut editor, about
// box) open one way: titled, centred around the main component, sized by
// their content, resizable by the border, closed by Escape, modal (they take
// the focus and block the other windows of the program), above the rest of
// the program while another of its windows stays on top, and deleted when
// dismissed. Message thread.
namespace DialogLauncher
{
struct Options
{
    juce::String title;
    juce::Component* centreAround = nullptr;
    bool nativeTitleBar = false; // the look draws the title bar, unless asked
};

// Opens the dialog, which owns and deletes its content, and returns at once;
// null when there was no content.
juce::DialogWindow* launch (const Options&, std::unique_ptr<juce::Component> content);

// Opens the dialog with content the caller keeps, and returns once the
// dialog has closed, with its modal result.
int runUntilClosed (const Options&, juce::Component& content);

// Whether a window of the program other than these keeps itself on top.
bool isAnyWindowAlwaysOnTop();
} // namespace DialogLauncher
