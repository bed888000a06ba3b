#pragma once

#include "ui/toolkit/buttons/IconButton.h"

#include <juce_gui_basics/juce_gui_basics.h>

class ControllerManager;
class DataModule;

// The add menu of the controllers strip, shown in a call-out: one button per
// kind of new controller and "Load From File". A click first dismisses the
// call-out, which deletes the menu, so the chosen action runs afterwards from
// the message loop, holding only the manager. Message thread only.
class NewControllerMenu : public juce::Component,
                          public juce::Button::Listener
{
public:
    NewControllerMenu (ControllerManager* manager, DataModule* data);

    void buttonClicked (juce::Button*) override;
    void paint (juce::Graphics&) override;
    void resized() override;

    juce::Label label { "label", "Add new controller:" };
    IconButton newMidiController { "newMidiController", "Create a new MIDI Controller" };
    IconButton newOSCcontroller { "newOSCcontroller", "Create a new OSC controller" };
    IconButton newCompanion { "newCompanion", "Create new controller for use with Companion & Stream Deck" };
    IconButton newMCU { "newMCU", "Create new Midi controller for use with Mackie MCU protocol" };
    IconButton loadControllerButton { "loadControllerButton", "Load a controller from file" };

private:
    juce::WeakReference<ControllerManager> manager;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NewControllerMenu)
};
