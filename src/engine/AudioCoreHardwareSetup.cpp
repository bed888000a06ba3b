// The audio core's device state (the user's machine-wide device choice) and a
// project's hardware setup tree.
#include "engine/AudioCore.h"
#include "engine/midi/MidiHandler.h"
#include "storage/AppSettings.h"
#include "storage/StoredValues.h"
#include "storage/SafeXmlFile.h"

#include <optional>

namespace
{
    juce::var maskToVar (const juce::BigInteger& mask)
    {
        return juce::var (mask.toMemoryBlock());
    }

    // A stored channel mask, or an empty one when the property is not binary.
    juce::BigInteger maskFromVar (const juce::var& value)
    {
        juce::BigInteger mask;

        if (auto* block = value.getBinaryData())
            mask.loadFromMemoryBlock (*block);

        return mask;
    }

    // A stored "RequiredInputs"/"RequiredOutputs": a whole number from 0 to
    // the limit, as text (XML) or a number (binary project trees). Anything
    // else is not a channel count.
    std::optional<int> readChannelCount (const juce::var& value)
    {
        juce::int64 count = 0;

        if (storedValues::readInteger (value, count) && count >= 0 && count <= AudioCore::maxChannelsPerSide)
            return (int) count;

        return {};
    }

    // The channel count stored under `key`, the fallback when there is none,
    // and the fallback (with a note in the log) when the stored one is unusable.
    int readRequiredChannels (const juce::ValueTree& properties, const juce::Identifier& key, int fallback)
    {
        if (! properties.hasProperty (key))
            return fallback;

        if (const auto count = readChannelCount (properties[key]))
            return *count;

        writeToDebugLog (key.toString() + " \"" + properties[key].toString().substring (0, 32)
                         + "\" is not a channel count; " + juce::String (fallback) + " is used");
        return fallback;
    }

    // Why a channel-setup file cannot be applied, or nothing when it can.
    juce::String describeUnusableSetup (const juce::ValueTree& tree)
    {
        const auto properties = tree.getChildWithName ("IOdeviceProperties");

        if (! properties.isValid())
            return "it holds no audio device setup";

        for (const auto* key : { "RequiredInputs", "RequiredOutputs", "VirtualInputs", "VirtualOutputs" })
            if (properties.hasProperty (key) && ! readChannelCount (properties[key]).has_value())
                return juce::String (key) + " is not a channel count from 0 to " + juce::String (AudioCore::maxChannelsPerSide);

        return {};
    }

    // How many virtual channels a side had when the tree was written: its
    // "VirtualInputs"/"VirtualOutputs", or in a tree written before those were
    // kept, the positions listed beyond the active device channels.
    int readVirtualChannels (const juce::ValueTree& tree, const juce::ValueTree& properties, bool isInput)
    {
        const juce::Identifier key (isInput ? "VirtualInputs" : "VirtualOutputs");

        if (properties.hasProperty (key))
            return readRequiredChannels (properties, key, 0);

        const auto side = tree.getChildWithName (isInput ? "AudioInputs" : "AudioOutputs");
        const auto active = maskFromVar (properties.getProperty (isInput ? "ActiveInputChannels" : "ActiveOutputChannels"));
        return juce::jlimit (0, AudioCore::maxChannelsPerSide, side.getNumChildren() - active.countNumberOfSetBits());
    }

    // The device channels a side needs. Trees written before the virtual
    // channels were kept apart counted them in "RequiredInputs" as well.
    int readRequiredHardware (const juce::ValueTree& properties, bool isInput, int fallback, int virtualChannels)
    {
        const auto required = readRequiredChannels (properties, isInput ? "RequiredInputs" : "RequiredOutputs", fallback);
        const bool keptApart = properties.hasProperty (isInput ? "VirtualInputs" : "VirtualOutputs");
        return keptApart ? required : juce::jmax (0, required - virtualChannels);
    }

    // The device a saved device state asks for, read as the device manager
    // reads it.
    juce::AudioDeviceManager::AudioDeviceSetup readSavedSetup (const juce::XmlElement& state)
    {
        juce::AudioDeviceManager::AudioDeviceSetup setup;

        if (const auto both = state.getStringAttribute ("audioDeviceName"); both.isNotEmpty())
        {
            setup.inputDeviceName = setup.outputDeviceName = both;
        }
        else
        {
            setup.inputDeviceName = state.getStringAttribute ("audioInputDeviceName");
            setup.outputDeviceName = state.getStringAttribute ("audioOutputDeviceName");
        }

        setup.bufferSize = state.getIntAttribute ("audioDeviceBufferSize", setup.bufferSize);
        setup.sampleRate = state.getDoubleAttribute ("audioDeviceRate", setup.sampleRate);
        setup.inputChannels.parseString (state.getStringAttribute ("audioDeviceInChans", "11"), 2);
        setup.outputChannels.parseString (state.getStringAttribute ("audioDeviceOutChans", "11"), 2);
        setup.useDefaultInputChannels = ! state.hasAttribute ("audioDeviceInChans");
        setup.useDefaultOutputChannels = ! state.hasAttribute ("audioDeviceOutChans");
        return setup;
    }

    // The device channel number of each position of a hardware node: the
    // active device channels in ascending order, then the virtual positions.
    int deviceChannelAt (const juce::BigInteger& active, int position)
    {
        int seen = 0;

        for (int bit = active.findNextSetBit (0); bit >= 0; bit = active.findNextSetBit (bit + 1))
            if (seen++ == position)
                return bit;

        return position;
    }
}

void AudioCore::saveDeviceState (juce::XmlElement& parent)
{
    auto* element = parent.createNewChildElement ("AudioDeviceState");

    // The framework keeps only a device chosen explicitly; one the program
    // opened by itself (the default, or one that appeared later) is kept too,
    // as the framework would write it.
    auto state = createStateXml();

    if (state == nullptr)
        state = describeDeviceInUse();

    if (state != nullptr)
        element->addChildElement (state.release());
}

std::unique_ptr<juce::XmlElement> AudioCore::describeDeviceInUse()
{
    auto* device = getCurrentAudioDevice();
    const auto setup = getAudioDeviceSetup();

    if (device == nullptr || (setup.outputDeviceName.isEmpty() && setup.inputDeviceName.isEmpty()))
        return nullptr;

    auto state = std::make_unique<juce::XmlElement> ("DEVICESETUP");
    state->setAttribute ("deviceType", getCurrentAudioDeviceType());
    state->setAttribute ("audioOutputDeviceName", setup.outputDeviceName);
    state->setAttribute ("audioInputDeviceName", setup.inputDeviceName);
    state->setAttribute ("audioDeviceRate", device->getCurrentSampleRate());
    state->setAttribute ("audioDeviceBufferSize", device->getCurrentBufferSizeSamples());

    if (! setup.useDefaultInputChannels)
        state->setAttribute ("audioDeviceInChans", setup.inputChannels.toString (2));

    if (! setup.useDefaultOutputChannels)
        state->setAttribute ("audioDeviceOutChans", setup.outputChannels.toString (2));

    return state;
}

juce::String AudioCore::restoreDeviceState (const juce::XmlElement* parent)
{
    std::unique_ptr<juce::XmlElement> saved;

    if (parent != nullptr)
        if (auto* stateElement = parent->getChildByName ("AudioDeviceState"))
            if (auto* first = stateElement->getFirstChildElement())
                saved = std::make_unique<juce::XmlElement> (*first);

    // Keep the rate the device runs at when the clock comes from elsewhere.
    if (saved != nullptr && settings::getBool ("SlaveSampleRate", false))
        saved->setAttribute ("audioDeviceRate", 0);

    getAvailableDeviceTypes(); // the framework ignores a type choice until the types are scanned
    auto error = initialise (128, 128, saved.get(), false);

    if (error.isEmpty() && getCurrentAudioDevice() == nullptr)
        error = "No audio device could be opened";

    if (error.isNotEmpty())
        writeToDebugLog ("Audio device: " + error);

    // The device the user chose is not there yet (its interface or server
    // starts later): it is shown as missing and taken once it appears.
    if (saved != nullptr && getCurrentAudioDevice() == nullptr)
    {
        deviceWatch->waitFor (saved->getStringAttribute ("deviceType", getCurrentAudioDeviceType()), readSavedSetup (*saved));
        // Its channels stand in for it meanwhile.
        changeListenerCallback (this);
    }

    // Nothing chosen yet and no device there (a JACK server not started
    // yet): the first device that appears is taken.
    if (saved == nullptr && getCurrentAudioDevice() == nullptr)
    {
        // The device page shows a type to choose a device of meanwhile,
        // rather than a blank box and no settings at all.
        if (getCurrentAudioDeviceType().isEmpty() && ! getAvailableDeviceTypes().isEmpty())
            setCurrentAudioDeviceType (getAvailableDeviceTypes().getFirst()->getTypeName(), false);

        deviceWatch->lookForAnyDevice();
    }

    tellUnansweredServer();
    return error;
}

void AudioCore::writeIODeviceProperties (juce::ValueTree& tree)
{
    // Offline, the project keeps the hardware it was made for. The labels are
    // the user's, not the hardware's: they go as they are now.
    if (offlineMode)
    {
        for (const auto& child : storedDeviceProperties)
            if (! child.hasType ("ChannelLabels"))
                tree.appendChild (child.createCopy(), nullptr);

        writeChannelLabels (tree);
        return;
    }

    // A device waited for is the project's device still: the project keeps
    // it and its channels rather than the empty setup the manager holds.
    const auto* awaited = awaitedSetup();
    const auto setup = awaited != nullptr ? *awaited : getAudioDeviceSetup();
    const auto activeIns = getActiveInputChannels();
    const auto activeOuts = getActiveOutputChannels();
    const auto numActiveIns = activeIns.countNumberOfSetBits();
    const auto numActiveOuts = activeOuts.countNumberOfSetBits();

    juce::ValueTree properties ("IOdeviceProperties");
    properties.setProperty ("audioDeviceType", awaited != nullptr ? deviceWatch->getAwaitedType() : getCurrentAudioDeviceType(), nullptr);
    properties.setProperty ("inputDeviceName", setup.inputDeviceName, nullptr);
    properties.setProperty ("outputDeviceName", setup.outputDeviceName, nullptr);
    properties.setProperty ("ActiveInputChannels", maskToVar (setup.inputChannels), nullptr);
    properties.setProperty ("ActiveOutputChannels", maskToVar (setup.outputChannels), nullptr);
    // The device channels the project needs, and apart from them its virtual
    // channels: counted together, the machine it was made on would look
    // short of channels to it.
    properties.setProperty ("RequiredInputs", juce::jmax (numInputs - numVirtualInputs, numActiveIns), nullptr);
    properties.setProperty ("RequiredOutputs", juce::jmax (numOutputs - numVirtualOutputs, numActiveOuts), nullptr);
    properties.setProperty ("VirtualInputs", numVirtualInputs, nullptr);
    properties.setProperty ("VirtualOutputs", numVirtualOutputs, nullptr);
    tree.appendChild (properties, nullptr);

    auto writeSide = [] (const char* type, const char* childType, int count, const juce::BigInteger& active,
                         const juce::StringArray& labels)
    {
        juce::ValueTree side (type);

        for (int i = 0; i < count; ++i)
        {
            juce::ValueTree channel (childType);
            channel.setProperty ("Index", deviceChannelAt (active, i), nullptr);
            channel.setProperty ("UserLabel", labels[i], nullptr);
            side.appendChild (channel, nullptr);
        }

        return side;
    };

    tree.appendChild (writeSide ("AudioInputs", "InputChannel", numActiveIns + numVirtualInputs, activeIns, getInputLabels()), nullptr);
    tree.appendChild (writeSide ("AudioOutputs", "OutputChannel", numActiveOuts + numVirtualOutputs, activeOuts, getOutputLabels()), nullptr);

    juce::ValueTree midiDevices ("MidiDevices");

    if (midiHandler != nullptr)
        midiHandler->storeDeviceSetup (midiDevices);

    tree.appendChild (midiDevices, nullptr);
    writeChannelLabels (tree);
}

// Every label the user gave, by channel: "AudioInputs" and "AudioOutputs" hold
// those of the active channels only, by position, so a label of a channel
// switched off or absent for the moment would not come back from them.
void AudioCore::writeChannelLabels (juce::ValueTree& tree)
{
    juce::ValueTree labels ("ChannelLabels");

    auto writeList = [&labels] (const char* type, const juce::StringArray& list)
    {
        juce::ValueTree side (type);

        for (int c = 0; c < list.size(); ++c)
            if (list[c].isNotEmpty())
                side.appendChild (juce::ValueTree ("Label", { { "Channel", c }, { "Text", list[c] } }), nullptr);

        labels.appendChild (side, nullptr);
    };

    writeList ("Inputs", inputLabels.device);
    writeList ("VirtualInputs", inputLabels.virtualChannels);
    writeList ("Outputs", outputLabels.device);
    writeList ("VirtualOutputs", outputLabels.virtualChannels);
    tree.appendChild (labels, nullptr);
}

// The project's labels replace those of the channels it names. A tree without
// "ChannelLabels" (written before they were kept) gives its "AudioInputs" and
// "AudioOutputs" labels to the channel numbers of their positions, as they
// were taken from there.
void AudioCore::readChannelLabels (const juce::ValueTree& tree)
{
    const auto labels = tree.getChildWithName ("ChannelLabels");

    if (! labels.isValid())
    {
        for (const auto isInput : { true, false })
        {
            int position = 0;

            for (const auto& channel : tree.getChildWithName (isInput ? "AudioInputs" : "AudioOutputs"))
                storeLabel (isInput, position++, channel.getProperty ("UserLabel").toString());
        }

        return;
    }

    auto readList = [&labels] (const char* type, juce::StringArray& list, int limit)
    {
        const auto side = labels.getChildWithName (type);

        if (! side.isValid())
            return;

        list.clear();

        for (const auto& label : side)
        {
            juce::int64 channel = -1;

            if (! storedValues::readInteger (label.getProperty ("Channel"), channel) || channel < 0 || channel >= limit)
                continue;

            while (list.size() <= (int) channel)
                list.add ({});

            list.set ((int) channel, label.getProperty ("Text").toString());
        }
    };

    readList ("Inputs", inputLabels.device, maxChannelsPerSide);
    readList ("Outputs", outputLabels.device, maxChannelsPerSide);

    // Virtual channels added for device channels this device lacks come
    // first; the project's own virtual channels follow them.
    for (const auto isInput : { true, false })
    {
        auto& current = labelsOf (isInput).virtualChannels;
        juce::StringArray saved;
        readList (isInput ? "VirtualInputs" : "VirtualOutputs", saved, maxChannelsPerSide);

        if (! labels.getChildWithName (isInput ? "VirtualInputs" : "VirtualOutputs").isValid())
            continue;

        const auto savedCount = readVirtualChannels (tree, tree.getChildWithName ("IOdeviceProperties"), isInput);
        const auto offset = juce::jmax (0, current.size() - savedCount);

        for (int j = offset; j < current.size(); ++j)
            current.set (j, saved[j - offset]);
    }
}

void AudioCore::readIODeviceProperties (const juce::ValueTree& tree)
{
    if (! tree.isValid())
        return;

    offlineMode = false;

    // Kept as loaded, not copied: nothing changes a loaded tree, and a copy
    // would hold a large section of the project twice.
    storedDeviceProperties = tree;

    // What was open before, so that a tree without a device setup never leaves
    // a live rig without its device. The device stays open meanwhile: a
    // project for the device in use keeps it running as it is (closing it
    // would take the program's ports away from whatever else uses them), and
    // it is reopened only where the project's setup differs.
    const auto previousType = getCurrentAudioDeviceType();
    auto setup = getAudioDeviceSetup();
    // With no device running (one missing, lost, or none there at all)
    // nothing asks about the device: there is none to compare the project's
    // with, and a box would hold the keys for nothing.
    const bool deviceRan = isDeviceRunning();
    const bool lookingForAny = deviceWatch->isLookingForDevice();
    const bool deviceLost = deviceWatch->isDeviceLost() && ! deviceWatch->isDeviceMissing();

    // A device lost under the program becomes one waited for, as one missing
    // at start is: opening its setup now would fail and count as the user's
    // choice of no device, and the program would never take it back.
    if (deviceLost)
    {
        const auto lostType = deviceWatch->getAwaitedType();
        const auto lostSetup = deviceWatch->getAwaitedSetup();
        auto none = getAudioDeviceSetup();
        none.inputDeviceName = none.outputDeviceName = {};
        setAudioDeviceSetup (none, false);
        deviceWatch->waitFor (lostType, lostSetup);
        setup = getAudioDeviceSetup();
    }

    const auto properties = tree.getChildWithName ("IOdeviceProperties");
    const bool silent = settings::getBool ("silentProjectLoad", false);

    if (! properties.isValid())
    {
        writeToDebugLog ("The project holds no audio device setup; reopening the device in use");

        if (previousType.isNotEmpty() && previousType != getCurrentAudioDeviceType())
            setCurrentAudioDeviceType (previousType, false);

        applySetup (setup, "Reopening the audio device");
        updateActiveChannelNames();

        if (midiHandler != nullptr)
            midiHandler->restoreDeviceSetup (tree.getChildWithName ("MidiDevices"), true);

        return;
    }

    const auto savedOutput = properties.getProperty ("outputDeviceName", juce::String()).toString();
    // A damaged or hand-made project may hold no name: the question says so
    // rather than naming a blank.
    const auto shownOutput = savedOutput.trim().isNotEmpty() ? savedOutput : juce::String ("(its name is missing from the project)");
    // The project's device when the user chose to open it.
    juce::String wantedType;
    AudioDeviceSetup wantedSetup;
    // While a device is waited for, the manager holds no device: the project
    // is compared with the one awaited.
    const auto currentOutput = awaitedSetup() != nullptr ? awaitedSetup()->outputDeviceName : setup.outputDeviceName;

    // A running device is kept unless the user answers to take the
    // project's. With none running nothing asks: a device awaited stays the
    // one waited for, and with none chosen at all the project's own device
    // is the one to open, or to wait for.
    auto takeProjectDevice = [&]
    {
        if (! deviceRan)
            return lookingForAny && savedOutput.trim().isNotEmpty();

        return ! silent && askYesNo != nullptr
            && askYesNo ("Different audio device",
                         "This project was last saved with the audio device " + shownOutput + " \nDo you want to load this audio device?");
    };

    if (savedOutput != currentOutput && takeProjectDevice())
    {
        const auto savedType = properties.getProperty ("audioDeviceType", getCurrentAudioDeviceType()).toString();

        if (savedType != getCurrentAudioDeviceType())
            setCurrentAudioDeviceType (savedType, false);

        setup = getAudioDeviceSetup();
        setup.outputDeviceName = savedOutput;
        setup.inputDeviceName = properties.getProperty ("inputDeviceName", juce::String()).toString();
        wantedType = savedType;
        wantedSetup = setup;
        applySetup (setup, "Opening the project's audio device");
    }

    const auto storedInputs = maskFromVar (properties.getProperty ("ActiveInputChannels"));
    const auto storedOutputs = maskFromVar (properties.getProperty ("ActiveOutputChannels"));
    const int virtualInputs = readVirtualChannels (tree, properties, true);
    const int virtualOutputs = readVirtualChannels (tree, properties, false);
    const int requiredInputs = readRequiredHardware (properties, true, numInputs - numVirtualInputs, virtualInputs);
    const int requiredOutputs = readRequiredHardware (properties, false, numOutputs - numVirtualOutputs, virtualOutputs);

    // No device is there for the project: the one it asked for, or else the
    // one awaited already, is waited for with the project's channels, which
    // stand in for the device's meanwhile. The hardware nodes keep the
    // project's channels and its connections to them, and these carry sound
    // as soon as the device is taken.
    if (getCurrentAudioDevice() == nullptr)
    {
        const auto* awaited = awaitedSetup();
        auto type = wantedType.isNotEmpty() ? wantedType : awaited != nullptr ? deviceWatch->getAwaitedType() : juce::String();
        auto awaitedChannels = wantedType.isNotEmpty() ? wantedSetup : awaited != nullptr ? *awaited : AudioDeviceSetup();

        auto channelsOf = [] (const juce::BigInteger& stored, int required)
        {
            auto mask = stored;

            if (mask.isZero())
                mask.setRange (0, required, true);

            return mask;
        };

        awaitedChannels.inputChannels = channelsOf (storedInputs, requiredInputs);
        awaitedChannels.outputChannels = channelsOf (storedOutputs, requiredOutputs);
        awaitedChannels.useDefaultInputChannels = awaitedChannels.useDefaultOutputChannels = false;

        if (type.isNotEmpty())
            deviceWatch->waitFor (type, awaitedChannels);
    }

    // With no device open, one is opened on its default channels; a side
    // the project names no channels of takes the default ones too.
    if (getCurrentAudioDevice() == nullptr || storedInputs.isZero() || storedOutputs.isZero())
    {
        setup = getAudioDeviceSetup();
        setup.useDefaultInputChannels = true;
        setup.useDefaultOutputChannels = true;
        applySetup (setup, "Opening the audio device");
    }

    setup = getAudioDeviceSetup();

    const auto deviceInputs = getNumDeviceInputChannels();
    const auto deviceOutputs = getNumDeviceOutputChannels();
    const bool missing = deviceInputs < requiredInputs || deviceOutputs < requiredOutputs;

    // The project's virtual channels, and one for each device channel this
    // device lacks; all of a side at once: one by one, each would resize the
    // hardware node and rebuild the names again.
    setNumVirtualChannels (true, juce::jmax (numVirtualInputs, virtualInputs + juce::jmax (0, requiredInputs - deviceInputs)));
    setNumVirtualChannels (false, juce::jmax (numVirtualOutputs, virtualOutputs + juce::jmax (0, requiredOutputs - deviceOutputs)));

    setup = getAudioDeviceSetup();

    if (! storedInputs.isZero())
    {
        auto mask = storedInputs;
        mask.setRange (deviceInputs, juce::jmax (0, mask.getHighestBit() + 1 - deviceInputs), false);
        setup.inputChannels = mask;
        setup.useDefaultInputChannels = false;
    }

    if (! storedOutputs.isZero())
    {
        auto mask = storedOutputs;
        mask.setRange (deviceOutputs, juce::jmax (0, mask.getHighestBit() + 1 - deviceOutputs), false);
        setup.outputChannels = mask;
        setup.useDefaultOutputChannels = false;
    }

    if (missing && ! silent)
    {
        if (showMessage != nullptr)
            showMessage ("Missing inputs and outputs",
                         "The current audio device does not have enough inputs/outputs for this project. Virtual I/O will "
                         "be added and the project is now in offline-mode, Audio & midi hardware settings will not be saved");

        offlineMode = true;
    }

    applySetup (setup, "Opening the audio device");
    readChannelLabels (tree);
    updateActiveChannelNames();

    if (midiHandler != nullptr)
        midiHandler->restoreDeviceSetup (tree.getChildWithName ("MidiDevices"), true);
}

bool AudioCore::exportChannelSetup (const juce::File& file)
{
    juce::ValueTree tree ("AudioChannels");
    writeIODeviceProperties (tree);

    juce::String error;

    if (auto xml = tree.createXml())
        if (SafeXmlFile::write (*xml, file.withFileExtension ("xml"), error))
            return true;

    writeToDebugLog ("Channel setup export failed: " + error);

    if (showMessage != nullptr)
        showMessage ("Save setup to file", "The channel setup could not be saved: " + error);

    return false;
}

bool AudioCore::importChannelSetup (const juce::File& file)
{
    juce::String error;
    juce::ValueTree tree;

    if (auto xml = SafeXmlFile::read (file, error))
    {
        tree = juce::ValueTree::fromXml (*xml);
        error = describeUnusableSetup (tree);
    }

    // Checked before anything is applied: reading a setup closes and reopens
    // the live device and leaves offline mode.
    const bool applied = error.isEmpty();

    if (applied)
    {
        readIODeviceProperties (tree);
    }
    else
    {
        writeToDebugLog ("Channel setup import refused (" + file.getFullPathName() + "): " + error);

        if (showMessage != nullptr)
            showMessage ("Load setup from file", file.getFileName() + " is not a channel setup: " + error);
    }

    sendChangeMessage();
    return applied;
}
