#include "app/main/ksMainWindow.h"
#include "ui/toolkit/windows/NativeWindowState.h"

ksMainWindow* mainWindow = nullptr;

ksMainWindow::ksMainWindow (const juce::String& name, juce::Colour backgroundColour, int requiredButtons,
                            bool addToDesktop)
    : juce::DocumentWindow (name, backgroundColour, requiredButtons, addToDesktop)
{
    mainWindow = this;
    setTitleBarHeight (titleBarHeight);
}

ksMainWindow::~ksMainWindow()
{
    // The desktop would otherwise keep pointing at a deleted window.
    if (isInFullScreenMode())
        juce::Desktop::getInstance().setKioskModeComponent (nullptr, false);

    if (mainWindow == this)
        mainWindow = nullptr;
}

void ksMainWindow::resized()
{
    juce::DocumentWindow::resized();

    if (auto* maximise = getMaximiseButton())
        maximise->setToggleState (isFullScreen(), juce::dontSendNotification);

    if (auto* menuBar = getMenuBarComponent())
    {
        const auto y = isFullScreen() || isInFullScreenMode() ? menuY : menuY + 4;
        menuBar->setBounds (menuX, y, menuWidth, menuHeight);
    }
}

juce::BorderSize<int> ksMainWindow::getContentComponentBorder()
{
    // The framework adds the menu bar's height below the title bar; here the
    // menu bar takes no room of its own.
    auto border = getBorderThickness();

    if (! isUsingNativeTitleBar())
        border.setTop (border.getTop() + juce::jmin (getHeight() - 4, getTitleBarHeight()));

    return border;
}

bool ksMainWindow::isInFullScreenMode() const
{
    return juce::Desktop::getInstance().getKioskModeComponent() == this;
}

void setFullScreenMode (ksMainWindow& window, bool on)
{
    auto& desktop = juce::Desktop::getInstance();

    if (on)
    {
        desktop.setKioskModeComponent (&window, false);
    }
    else
    {
        if (desktop.getKioskModeComponent() == &window)
            desktop.setKioskModeComponent (nullptr);

        window.setUsingNativeTitleBar (false);
    }

    // On X11 the framework's kiosk mode only resizes the window; the state
    // tells a window manager to leave out its frame and panels as well.
    NativeWindowState::set (window, { "_NET_WM_STATE_FULLSCREEN" }, on);
}
