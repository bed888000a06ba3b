#pragma once

#include "engine/mididevices/MidiDeviceList.h"
#include "engine/mididevices/MidiOutputDevice.h"

// The rig's MIDI output devices.
class MidiOutputDeviceList : public MidiDeviceList<MidiOutputDevice>
{
public:
    void fillComboBox (juce::ComboBox& box) const { fillDeviceComboBox (box, "All output devices"); }

    // An input's thru choices: "Not Connected" (-1), then every enabled
    // output under its label, an empty one too, with its device id.
    void fillPopupMenu (juce::PopupMenu& menu) const
    {
        menu.clear();
        menu.addItem (-1, "Not Connected");

        for (auto& device : *this)
            if (device->isEnabled())
                menu.addItem (device->getDeviceId(), device->getUserLabel());
    }
};
