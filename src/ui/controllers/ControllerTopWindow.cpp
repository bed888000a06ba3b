/*
 * Stacks the strip, the editor and the Close button at fixed positions; the window takes its size
 * from this view and cannot be resized.
 */
#include "ui/controllers/ControllerTopWindow.h"

#include "ui/toolkit/looks/UiColours.h"

ControllersView::ControllersView (ControllerManager* manager, DataModule* data)
    : controllerEditor (manager, data), controllerList (manager, data, controllerEditor)
{
    addAndMakeVisible (controllerEditor);
    addAndMakeVisible (controllerList);
    closeButton.addListener (this);
    addAndMakeVisible (closeButton);
    setSize (900, 800);
}

void ControllersView::buttonClicked (juce::Button* button)
{
    if (button == &closeButton)
        if (auto* window = getParentComponent())
            window->setVisible (false);
}

void ControllersView::paint (juce::Graphics& g)
{
    g.fillAll (UiColours::windowBackground);
}

void ControllersView::resized()
{
    // At the default height of 800 the strip ends at 60, the editor spans 62 to 765 and the button
    // 771 to 795.
    controllerList.setBounds (0, 0, getWidth(), 60);
    controllerEditor.setBounds (0, 62, getWidth(), getHeight() - 97);
    closeButton.setBounds (getWidth() - 152, getHeight() - 29, 150, 24);
}

ControllerTopWindow::ControllerTopWindow (ControllerManager* manager, DataModule* data)
    : juce::DocumentWindow ("Controllers", juce::Colours::black, juce::DocumentWindow::allButtons, true),
      view (new ControllersView (manager, data))
{
    // The window owns and deletes the view, so the raw pointer is only a shortcut to it.
    setContentOwned (view, true);
    setResizable (false, false);
}
