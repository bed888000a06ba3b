#pragma once

#include "ui/controllers/ControllerEditor.h"
#include "ui/controllers/ControllersList.h"

#include <juce_gui_basics/juce_gui_basics.h>

class ControllerManager;
class DataModule;

// The content of the controllers window: the strip of controllers, the
// controller editor below it and "Close", which hides the window.
// Message thread only.
class ControllersView : public juce::Component,
                        public juce::Button::Listener
{
public:
    ControllersView (ControllerManager* manager, DataModule* data);

    void setMapMode (bool mapMode) { controllerEditor.setMapMode (mapMode); }

    void buttonClicked (juce::Button*) override;
    void paint (juce::Graphics&) override;
    void resized() override;

    // The editor first: the list is given it.
    ControllerEditor controllerEditor;
    ControllersList controllerList;
    juce::TextButton closeButton { "Close" };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ControllersView)
};

// The controllers window: made once, kept for the whole run; closing it only
// hides it, so it keeps its state until shown again. Message thread only.
class ControllerTopWindow : public juce::DocumentWindow
{
public:
    ControllerTopWindow (ControllerManager* manager, DataModule* data);

    ControllersView& getView() noexcept { return *view; }

    void closeButtonPressed() override { setVisible (false); }

private:
    ControllersView* view;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ControllerTopWindow)
};
