#pragma once

#include "engine/mididevices/MidiDeviceList.h"
#include "engine/mididevices/MidiInputDevice.h"

class MidiOutputDeviceList;

// The rig's MIDI input devices. It knows the output list, from which its
// table offers each input's thru output.
class MidiInputDeviceList : public MidiDeviceList<MidiInputDevice>
{
public:
    explicit MidiInputDeviceList (MidiOutputDeviceList& outputs) : outputList (outputs) {}

    MidiOutputDeviceList& getOutputList() const noexcept { return outputList; }

    // Ends with "All input devices" only when asked: the MIDI controllers
    // offer it, the project's MIDI options do not.
    void fillComboBox (juce::ComboBox& box, bool includeAll) const
    {
        fillDeviceComboBox (box, includeAll ? "All input devices" : juce::String());
    }

private:
    MidiOutputDeviceList& outputList;
};
