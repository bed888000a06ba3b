#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class ksMainWindow;

// The main window, while one exists: windows that float above it attach to its
// native window, and the look draws its title bar apart. Message thread.
extern ksMainWindow* mainWindow;

// The base of the application's main window. The look tells the main window
// from every other document window by this type.
class ksMainWindow : public juce::DocumentWindow
{
public:
    ksMainWindow (const juce::String& name, juce::Colour backgroundColour, int requiredButtons,
                  bool addToDesktop = true);
    ~ksMainWindow() override;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ksMainWindow)
};
