#pragma once

#include "ui/options/MidiDeviceTableModel.h"

#include <juce_gui_basics/juce_gui_basics.h>

class MidiHandler;

// The "MIDI Devices" page: the MIDI handler's input and output devices in two
// tables, buttons that add and remove devices, and the user's default device
// setup ("Use As Default" stores the current one, "Load Default" brings it
// back after a warning that the project's MIDI routing goes). The page holds
// no device data; every action reaches the live devices at once. Message
// thread.
class MidiOptionsComponent : public juce::Component,
                             public juce::Button::Listener
{
public:
    explicit MidiOptionsComponent (MidiHandler* midiHandler);
    ~MidiOptionsComponent() override;

    juce::TableListBox& getInputTable() noexcept { return inputPatchList; }
    juce::TableListBox& getOutputTable() noexcept { return outputPatchList; }
    MidiInputDeviceTableModel& getInputModel() noexcept { return inputModel; }
    MidiOutputDeviceTableModel& getOutputModel() noexcept { return outputModel; }

    void paint (juce::Graphics&) override;
    void resized() override;
    void buttonClicked (juce::Button*) override;

private:
    void addColumns (juce::TableListBox&, bool withThru);

    MidiHandler* midiHandler;
    MidiInputDeviceTableModel inputModel;
    MidiOutputDeviceTableModel outputModel;

    juce::Label midiInputPatchLabel { "midiInputPatchLabel", "MIDI Input Patch" };
    juce::Label midiOutputPatchLabel { "midiOutputPatchLabel", "MIDI Output Patch" };
    juce::TableListBox inputPatchList;
    juce::ImageButton buttonAddInputDevice { "buttonAddInputDevice" };
    juce::ImageButton buttonRemoveInputDevice { "buttonRemoveInputDevice" };
    juce::TableListBox outputPatchList;
    juce::ImageButton buttonAddOutputDevice { "buttonAddOutputDevice" };
    juce::ImageButton buttonRemoveOutputDevice { "buttonRemoveOutputDevice" };
    juce::TextButton RestoreDefaultButton { "Load Default" };
    juce::TextButton SaveDefaultButton { "Use As Default" };

    JUCE_DECLARE_NON_COPYABLE (MidiOptionsComponent)
};
