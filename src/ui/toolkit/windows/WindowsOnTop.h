#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Whether a shown window of the program keeps itself on top (tooltips aside).
// A modal box opened meanwhile must stay on top too: below such a window it
// would open out of sight, and its modal state would leave the user nothing
// to click. Message thread.
namespace WindowsOnTop
{
bool isAnyShown();

// Launches the dialog, on top while such a window shows, and returns its
// modal result once it has closed; 0 when no dialog could be made.
int runModal (juce::DialogWindow::LaunchOptions&);
} // namespace WindowsOnTop
