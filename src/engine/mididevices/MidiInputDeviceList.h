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

private:
    MidiOutputDeviceList& outputList;
};
