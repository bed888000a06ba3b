/*
 * Gives the main window a title bar of three coloured dots in place of icon and name, and leaves
 * other windows to the base look.
 */
#include "ui/toolkit/looks/KestrumLook.h"
#include "ui/toolkit/looks/UiColours.h"
#include "app/main/ksMainWindow.h"

void KestrumLook::drawDocumentWindowTitleBar (juce::DocumentWindow& window, juce::Graphics& g, int w, int h,
                                              int titleSpaceX, int titleSpaceW, const juce::Image* icon,
                                              bool drawTitleTextOnLeft)
{
    // The choice goes by the window's runtime type. The shared background must come first, since
    // it fills the whole area and would cover the dots.
    if (auto* main = dynamic_cast<ksMainWindow*> (&window))
    {
        fillTitleBarBackground (window, g, w, h);
        drawMainWindowTitleBar (*main, g, w, h, titleSpaceX, titleSpaceW, icon, drawTitleTextOnLeft);
        return;
    }

    HalvornLookAndFeel::drawDocumentWindowTitleBar (window, g, w, h, titleSpaceX, titleSpaceW, icon,
                                                    drawTitleTextOnLeft);
}

void KestrumLook::drawMainWindowTitleBar (ksMainWindow&, juce::Graphics& g, int, int, int, int,
                                          const juce::Image*, bool)
{
    const juce::Colour dots[] = { juce::Colour (0xff29aae1), juce::Colour (0xfff300ff), UiColours::accent };

    for (int i = 0; i < 3; ++i)
    {
        g.setColour (dots[i]);
        // Dots start at x 4, 14 and 24, each 10 wide, so they touch.
        g.fillEllipse ((float) (4 + 10 * i), 7.0f, 10.0f, 10.0f);
    }
}
