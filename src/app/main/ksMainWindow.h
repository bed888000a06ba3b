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

    // Where the bar at the top of the main view stands on the screen: its
    // status bar tells of a lost audio device. Empty while it does not show
    // (and in a window without one).
    virtual juce::Rectangle<int> getTopBarOnScreen() const { return {}; }

    // The menu bar lies inside the title bar, right of the window's icon.
    void resized() override;
    juce::BorderSize<int> getContentComponentBorder() override;

    static constexpr int titleBarHeight = 23;

    // Where the menu bar sits in the title bar: menuY while the window is
    // maximised or full screen, 4 px lower otherwise.
    int menuHeight = 20;
    int menuX = 40;
    int menuY = 2;
    int menuWidth = 390;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ksMainWindow)
};

// The one switch between windowed and full-screen mode: on, the window becomes
// the desktop's kiosk-mode component and fills its display; off, it returns to
// its previous bounds with the program's own title bar.
void setFullScreenMode (ksMainWindow& window, bool on);

// Where a window of the program opens that has no place of its own yet: the
// bounds asked for, moved below the main window's top bar when they would
// cover it, and shortened (not below minimumHeight) to stay on the display;
// above the bar when they only fit there. The alarm of a lost device stays
// in sight whatever opens. Unchanged while no main window shows.
juce::Rectangle<int> keepTopBarInSight (juce::Rectangle<int> bounds, int minimumHeight);
