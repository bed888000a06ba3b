#pragma once

#include "ui/toolkit/looks/HalvornLookAndFeel.h"

class ksMainWindow;

// The application's default look: the program's style, except that the main
// window's title bar carries the program's three coloured dots instead of a
// name, and the framework's own file browser keeps its texts readable on its
// dark list and light dialog. Installed as the framework's default by the
// application at start-up.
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

    void drawFileBrowserRow (juce::Graphics&, int width, int height, const juce::File&, const juce::String& filename,
                             juce::Image* icon, const juce::String& fileSizeDescription,
                             const juce::String& fileTimeDescription, bool isDirectory, bool isItemSelected,
                             int itemIndex, juce::DirectoryContentsDisplayComponent&) override;
    juce::Button* createFileBrowserGoUpButton() override;
    void layoutFileBrowserComponent (juce::FileBrowserComponent&, juce::DirectoryContentsDisplayComponent*,
                                     juce::FilePreviewComponent*, juce::ComboBox* currentPathBox,
                                     juce::TextEditor* filenameBox, juce::Button* goUpButton) override;
};
