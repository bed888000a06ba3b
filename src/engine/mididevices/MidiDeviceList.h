#pragma once

#include <juce_events/juce_events.h>
#include <juce_gui_basics/juce_gui_basics.h>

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

    // Whether another device of this list holds the port: a row's port menu
    // offers its own port and the ports no other device of the same direction
    // uses.
    bool isPortUsedByOther (int portIndex, int ownPortIndex) const
    {
        if (portIndex == ownPortIndex)
            return false;

        return std::any_of (devices.begin(), devices.end(),
                            [portIndex] (const DevicePtr& d) { return d->getHardwareIndex() == portIndex; });
    }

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

protected:
    // The device choosers of other windows: "No Device Selected" (-1), then
    // every device a user can tell apart and the graph can route, that is
    // enabled, labelled and with a node id, under its label; then, when
    // given, the entry for every device of the list (10001).
    void fillDeviceComboBox (juce::ComboBox& box, const juce::String& allDevicesText) const
    {
        box.clear (juce::dontSendNotification);
        box.addItem ("No Device Selected", -1);

        for (auto& device : devices)
            if (device->isEnabled() && device->getUserLabel().isNotEmpty() && device->getDeviceId() != 0)
                box.addItem (device->getUserLabel(), device->getDeviceId());

        if (allDevicesText.isNotEmpty())
            box.addItem (allDevicesText, allDevicesItemId);
    }

    static constexpr int allDevicesItemId = 10001;

private:
    std::vector<DevicePtr> devices;
};
