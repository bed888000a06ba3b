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

juce::Rectangle<int> keepTopBarInSight (juce::Rectangle<int> bounds, int minimumHeight)
{
    const auto bar = mainWindow != nullptr ? mainWindow->getTopBarOnScreen() : juce::Rectangle<int>();

    if (bar.isEmpty() || ! bounds.intersects (bar))
        return bounds;

    const auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForRect (bar);

    if (display == nullptr)
        return bounds;

    constexpr int gap = 8;
    const auto area = display->userArea;
    auto below = bounds.withY (bar.getBottom() + gap);

    if (below.getBottom() > area.getBottom())
        below.setHeight (juce::jmax (juce::jmin (minimumHeight, bounds.getHeight()), area.getBottom() - below.getY()));

    if (below.getBottom() <= area.getBottom())
        return below;

    const auto above = bounds.withBottomY (bar.getY() - gap);
    return above.getY() >= area.getY() ? above : below;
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
