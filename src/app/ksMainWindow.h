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

    // True while the window is the desktop's kiosk-mode component.
    bool isInFullScreenMode() const;

    static constexpr int titleBarHeight = 23;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ksMainWindow)
};

// The one switch between windowed and full-screen mode: on, the window becomes
// the desktop's kiosk-mode component and fills its display; off, it returns to
// its previous bounds with the program's own title bar.
void setFullScreenMode (ksMainWindow& window, bool on);
