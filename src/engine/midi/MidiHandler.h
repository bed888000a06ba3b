#pragma once

#include "engine/mididevices/MidiInputDeviceList.h"
#include "engine/midi/MidiLearnerSender.h"
#include "engine/mididevices/MidiOutputDeviceList.h"
#include "engine/mididevices/MidiPortProvider.h"

#include <juce_data_structures/juce_data_structures.h>

#include <map>
#include <memory>

namespace AudioEngine { class Router; }

// The one owner of the rig's MIDI devices: it creates and removes the input
// and output devices, registers each as a graph node under its device id,
// saves and restores the device setup (in a project, and as the user's default
// in "DefaultMidiDeviceSetup.xml"), registers listeners on every input at
// once, sends to every output at once, and owns the MIDI learn sender.
//
// A saved setup names ports, not indexes: each device is matched to the present
// port of the same name, and one whose port is absent is still created, with
// its id, label and routing, but without a port.
//
// Device ids are graph node ids: inputs from 10, outputs from 64, each the
// smallest id that no device and no other graph node holds, so the ranges may
// grow into each other without two nodes ever sharing an id.
//
// Threads: message thread only. The MIDI input and audio threads never touch
// the lists: the graph and the input devices hold their own references.
class MidiHandler : public juce::ChangeListener,
                    public juce::ChangeBroadcaster
{
public:
    // Device chooser ids stored by controllers, cue lists and the MIDI clock
    // besides the device ids themselves.
    static constexpr int noDeviceId = -1;
    static constexpr int allDevicesId = 10001;
    static constexpr int firstInputId = 10;
    static constexpr int firstOutputId = 64;

    // Without a port provider, the platform's ports.
    explicit MidiHandler (AudioEngine::Router*, std::shared_ptr<MidiPortProvider> = nullptr);
    ~MidiHandler() override;

    MidiInputDeviceList* getInputDeviceList() const noexcept { return inputList.get(); }
    MidiOutputDeviceList* getOutputDeviceList() const noexcept { return outputList.get(); }
    MidiLearnerSender* getLearnerSender() const noexcept { return learnSender.get(); }
    MidiPortProvider& getPorts() const noexcept { return *ports; }

    // Creating and removing devices. A negative id asks for a free one; a
    // given id that is already taken (or 0) is replaced by a free one, with a
    // line in the debug log.
    std::shared_ptr<MidiInputDevice> createInputDevice (int portIndex, int deviceId, const juce::String& label, bool enabled);
    std::shared_ptr<MidiOutputDevice> createOutputDevice (int portIndex, int deviceId, const juce::String& label, bool enabled);
    void addNewInputDevice();
    void addNewOutputDevice();
    void removeInputDevice (const std::shared_ptr<MidiInputDevice>&);
    void removeOutputDevice (const std::shared_ptr<MidiOutputDevice>&);
    void removeInputDeviceAt (int listIndex);
    void removeOutputDeviceAt (int listIndex);
    void removeAllInputDevices();
    void removeAllOutputDevices();
    void createDevicesForAllPorts();

    // Closing a project (and start-up): the user's default setup, or one device
    // per present port when there is none.
    void resetDeviceSetup();

    int getFreeInputId (int start) const;
    int getFreeOutputId (int start) const;

    // The setup tree ("MidiInputDevices" and "MidiOutputDevices").
    void storeDeviceSetup (juce::ValueTree&) const;
    void restoreDeviceSetup (const juce::ValueTree&, bool notify);

    // "DefaultMidiDeviceSetup.xml". Loading answers false, changing nothing,
    // when the file is missing, damaged or holds no device setup; one that is
    // there but not taken is kept aside and told of (RefusedFile). Saving
    // writes a temporary file and renames it over the old one, so a failed
    // write leaves the old file whole; it answers false and logs the failure.
    bool loadDefaultSetup();
    bool saveDefaultSetup();
    static juce::File getSettingsFile (const juce::String& fileName);

    // Index of the first present port with exactly this name, or -2.
    int findInputPortByName (const juce::String&) const;
    int findOutputPortByName (const juce::String&) const;

    // Lookups.
    MidiInputDevice* getInputDevice (int deviceId) const;
    MidiDeviceProcessor* getDeviceProcessor (int deviceId) const;
    juce::String getInputDeviceName (int deviceId) const;

    // Listeners and sending. Only the input devices present now get or lose
    // the listener.
    void addListenerToAllInputs (MidiListener*);
    void removeListenerFromAllInputs (MidiListener*);
    void addMidiListener (MidiListener* l) { addListenerToAllInputs (l); }
    void removeMidiListener (MidiListener* l) { removeListenerFromAllInputs (l); }
    // A listener that follows a device id rather than a device object: it is
    // moved at once onto every input device later created under that id, as
    // restoring or resetting the setup recreates the devices. One id per
    // listener; allDevicesId follows every input device, noDeviceId stops
    // following (a listener must stop before it goes).
    void followInputDevice (MidiListener*, int deviceId);
    void startMidiLearn();
    void stopMidiLearn();
    void sendToAllOutputs (const juce::MidiMessage&);

    void changeListenerCallback (juce::ChangeBroadcaster*) override;

private:
    int getFreeId (int start) const;
    int chooseDeviceId (int requested, int start, const juce::String& label, bool isInput) const;
    bool isIdTaken (int id) const;
    void addDeviceNode (const std::shared_ptr<juce::AudioProcessor>&, int deviceId);
    void restoreOutputs (const juce::ValueTree&, std::map<int, int>& outputIdFor);
    void restoreInputs (const juce::ValueTree&, const std::map<int, int>& outputIdFor);

    AudioEngine::Router* router;
    std::shared_ptr<MidiPortProvider> ports;
    std::unique_ptr<MidiOutputDeviceList> outputList;
    std::unique_ptr<MidiInputDeviceList> inputList;
    std::unique_ptr<MidiLearnerSender> learnSender;
    bool suppressChangeMessages = false;
    std::map<MidiListener*, int> inputFollowers; // message thread

    JUCE_DECLARE_NON_COPYABLE (MidiHandler)
};
