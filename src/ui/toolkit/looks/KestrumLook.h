#pragma once

#include "ui/toolkit/looks/HalvornLookAndFeel.h"

class ksMainWindow;

// The application's default look: the program's style, except that the main
// window's title bar carries the program's three coloured dots instead of a
// name. Installed as the framework's default by the application at start-up.
class KestrumLook : public HalvornLookAndFeel
{
public:
    KestrumLook() = default;

    void drawDocumentWindowTitleBar (juce::DocumentWindow&, juce::Graphics&, int w, int h,
                                     int titleSpaceX, int titleSpaceW, const juce::Image* icon,
                                     bool drawTitleTextOnLeft) override;

    virtual void drawMainWindowTitleBar (ksMainWindow&, juce::Graphics&, int w, int h,
                                         int titleSpaceX, int titleSpaceW, const juce::Image* icon,
                                         bool drawTitleTextOnLeft);
};
