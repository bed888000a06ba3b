#pragma once

#include "MidiDeviceList.h"
#include "MidiOutputDevice.h"

// The rig's MIDI output devices.
class MidiOutputDeviceList : public MidiDeviceList<MidiOutputDevice>
{
};
