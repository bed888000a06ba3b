/*
 * Points mainWindow at the window built last, until that window is destroyed.
 */
#include "app/ksMainWindow.h"

ksMainWindow* mainWindow = nullptr;

ksMainWindow::ksMainWindow (const juce::String& name, juce::Colour backgroundColour, int requiredButtons,
                            bool addToDesktop)
    : juce::DocumentWindow (name, backgroundColour, requiredButtons, addToDesktop)
{
    mainWindow = this;
}

ksMainWindow::~ksMainWindow()
{
    // An older window must not clear a newer one's pointer.
    if (mainWindow == this)
        mainWindow = nullptr;
}
