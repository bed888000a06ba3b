#pragma once

#include "ui/controllers/CallOutCloser.h"
#include "ui/toolkit/buttons/LiquidButtonBar.h"

#include <juce_gui_basics/juce_gui_basics.h>

class ControllerMapPresetList;
class KsController;

// A controller's stored map presets, for one controllable: those of another
// type show grey, and a double click applies one to the active map. Shown in
// a call-out, which closes when the controller is deleted meanwhile, since
// the controller owns the list.
//
// Message thread only.
class ControllerMapPresetListBox : public juce::Component
{
public:
    ControllerMapPresetListBox (KsController& controller, const juce::String& controllableId);
    ~ControllerMapPresetListBox() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    juce::Label headLabel { "headLabel", "Map Presets:" };
    juce::ListBox listBox { "listBox" };
    LiquidButtonBar buttonBar;

private:
    juce::WeakReference<KsController> controller;
    juce::String controllableId;
    CallOutCloser closer;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ControllerMapPresetListBox)
};
