#pragma once

#include <juce_events/juce_events.h>

#include <algorithm>
#include <memory>
#include <vector>

// The devices of one direction, in creation order: the common part of
// MidiInputDeviceList and MidiOutputDeviceList. The lists are also the models
// of the MIDI device tables of the options page, which announce their edits as
// change messages.
//
// Message thread only: the MIDI input thread and the audio thread never read
// the lists (the graph and the input devices hold their own references).
template <typename Device>
class MidiDeviceList : public juce::ChangeBroadcaster
{
public:
    using DevicePtr = std::shared_ptr<Device>;

    int getNumDevices() const noexcept { return (int) devices.size(); }

    // Empty when the index is outside the list.
    DevicePtr getDevice (int index) const
    {
        return juce::isPositiveAndBelow (index, getNumDevices()) ? devices[(size_t) index] : DevicePtr();
    }

    // Empty when no device has the id (never for -1, "no device").
    DevicePtr getDeviceById (int id) const
    {
        if (id == -1)
            return {};

        for (auto& device : devices)
            if (device->getDeviceId() == id)
                return device;

        return {};
    }

    bool hasDeviceId (int id) const { return getDeviceById (id) != nullptr; }

    void addDevice (DevicePtr device)
    {
        if (device != nullptr)
            devices.push_back (std::move (device));
    }

    // Removes every entry of the device.
    void removeDevice (const DevicePtr& device)
    {
        devices.erase (std::remove (devices.begin(), devices.end(), device), devices.end());
    }

    void clearDevices()
    {
        devices.clear();
        devices.shrink_to_fit();
    }

    auto begin() const noexcept { return devices.begin(); }
    auto end() const noexcept { return devices.end(); }

private:
    std::vector<DevicePtr> devices;
};
