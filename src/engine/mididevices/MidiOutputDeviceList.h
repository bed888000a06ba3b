#pragma once

#include "engine/mididevices/MidiDeviceList.h"
#include "engine/mididevices/MidiOutputDevice.h"

// The rig's MIDI output devices.
class MidiOutputDeviceList : public MidiDeviceList<MidiOutputDevice>
{
};
