// The channel model of the audio core: device channels, active channels,
// virtual channels and their labels.
#include "engine/AudioCore.h"
#include "storage/AppSettings.h"
#include "storage/SafeXmlFile.h"
#include "storage/SettingsWrites.h"

namespace
{
    void setSize (juce::StringArray& list, int size)
    {
        size = juce::jmax (0, size);

        while (list.size() > size)
            list.remove (list.size() - 1);

        while (list.size() < size)
            list.add ({});
    }
}

const AudioCore::AudioDeviceSetup* AudioCore::awaitedSetup() const
{
    if (getCurrentAudioDevice() != nullptr || deviceWatch == nullptr || ! deviceWatch->isDeviceMissing())
        return nullptr;

    return &deviceWatch->getAwaitedSetup();
}

juce::StringArray AudioCore::getDeviceChannelNames (bool isInput)
{
    auto* device = getCurrentAudioDevice();

    if (device == nullptr)
    {
        // A device not there yet: the channels its setup asks for, by number
        // until the device names them.
        juce::StringArray names;

        if (const auto* setup = awaitedSetup())
            for (int c = 0; c <= (isInput ? setup->inputChannels : setup->outputChannels).getHighestBit(); ++c)
                names.add ((isInput ? "Input " : "Output ") + juce::String (c + 1));

        return names;
    }

    auto names = isInput ? device->getInputChannelNames() : device->getOutputChannelNames();
    const auto identity = device->getTypeName() + "/" + device->getName();
    auto& known = isInput ? knownDeviceChannels.inputs : knownDeviceChannels.outputs;

    if (device->isOpen() && ! names.isEmpty())
    {
        knownDeviceChannels.device = identity;
        known = names;
        return names;
    }

    // A device stopped under the program (its server or driver gone) lists no
    // channels until it is back. It keeps those it had meanwhile, so that the
    // virtual channels, the labels and the hardware nodes stay on their
    // channels rather than moving down onto the device's.
    if (! device->isOpen() && names.isEmpty() && knownDeviceChannels.device == identity)
        return known;

    return names;
}

int AudioCore::getNumDeviceInputChannels() { return getDeviceChannelNames (true).size(); }
int AudioCore::getNumDeviceOutputChannels() { return getDeviceChannelNames (false).size(); }

juce::BigInteger AudioCore::getActiveInputChannels()
{
    if (auto* device = getCurrentAudioDevice())
        return device->getActiveInputChannels();

    const auto* setup = awaitedSetup();
    return setup != nullptr ? setup->inputChannels : juce::BigInteger();
}

juce::BigInteger AudioCore::getActiveOutputChannels()
{
    if (auto* device = getCurrentAudioDevice())
        return device->getActiveOutputChannels();

    const auto* setup = awaitedSetup();
    return setup != nullptr ? setup->outputChannels : juce::BigInteger();
}

int AudioCore::getNumActiveInputChannels (bool includeVirtual)
{
    return getActiveInputChannels().countNumberOfSetBits() + (includeVirtual ? numVirtualInputs : 0);
}

int AudioCore::getNumActiveOutputChannels (bool includeVirtual)
{
    return getActiveOutputChannels().countNumberOfSetBits() + (includeVirtual ? numVirtualOutputs : 0);
}

bool AudioCore::isVirtualChannel (int channel, bool isInput)
{
    return channel >= (isInput ? getNumDeviceInputChannels() : getNumDeviceOutputChannels());
}

juce::String AudioCore::ChannelLabels::at (int channel, int numDeviceChannels) const
{
    return channel < numDeviceChannels ? device[channel] : virtualChannels[channel - numDeviceChannels];
}

juce::StringArray AudioCore::getLabels (bool isInput)
{
    // The device's channels are counted once: for JACK each count lists the ports.
    const auto& labels = labelsOf (isInput);
    const auto numDevice = isInput ? getNumDeviceInputChannels() : getNumDeviceOutputChannels();
    const auto total = numDevice + (isInput ? numVirtualInputs : numVirtualOutputs);
    juce::StringArray list;

    for (int c = 0; c < total; ++c)
        list.add (labels.at (c, numDevice));

    return list;
}

void AudioCore::storeLabel (bool isInput, int channel, const juce::String& text)
{
    auto& labels = labelsOf (isInput);
    const auto numDevice = isInput ? getNumDeviceInputChannels() : getNumDeviceOutputChannels();
    const auto numVirtual = isInput ? numVirtualInputs : numVirtualOutputs;

    if (channel < 0 || channel >= numDevice + numVirtual)
        return;

    auto& list = channel < numDevice ? labels.device : labels.virtualChannels;
    const auto index = channel < numDevice ? channel : channel - numDevice;

    while (list.size() <= index)
        list.add ({});

    list.set (index, text);
}

juce::String AudioCore::getChannelName (int channel, bool isInput)
{
    // The device's names are asked once: for JACK each asking lists the ports.
    const auto deviceNames = getDeviceChannelNames (isInput);
    const auto numDevice = deviceNames.size();
    const auto& labels = labelsOf (isInput);

    if (! juce::isPositiveAndBelow (channel, numDevice + (isInput ? numVirtualInputs : numVirtualOutputs)))
        return {};

    if (const auto label = labels.at (channel, numDevice); label.isNotEmpty())
        return label;

    if (channel < numDevice)
        return deviceNames[channel];

    return juce::String (isInput ? "Input " : "Output ") + juce::String (channel + 1) + " (Virtual)";
}

void AudioCore::updateActiveChannelNames()
{
    auto rebuild = [this] (bool isInput, juce::StringArray& names)
    {
        const auto numDevice = isInput ? getNumDeviceInputChannels() : getNumDeviceOutputChannels();
        const auto numVirtual = isInput ? numVirtualInputs : numVirtualOutputs;
        const auto active = isInput ? getActiveInputChannels() : getActiveOutputChannels();

        setSize (names, isInput ? getNumActiveInputChannels (true) : getNumActiveOutputChannels (true));
        int position = 0;

        for (int c = 0; c < numDevice + numVirtual; ++c)
        {
            if (c < numDevice && ! active[c])
                continue;

            if (position < names.size())
                names.set (position, getChannelName (c, isInput));
            else
                names.add (getChannelName (c, isInput));

            ++position;
        }
    };

    rebuild (true, activeInputNames);
    rebuild (false, activeOutputNames);
}

void AudioCore::setInputLabel (int channel, const juce::String& text)
{
    storeLabel (true, channel, text);
    updateActiveChannelNames();
    sendChangeMessage();
}

void AudioCore::setOutputLabel (int channel, const juce::String& text)
{
    storeLabel (false, channel, text);
    updateActiveChannelNames();
    sendChangeMessage();
}

void AudioCore::setNumVirtualChannels (bool isInput, int count)
{
    auto& labels = labelsOf (isInput).virtualChannels;
    auto& numVirtual = isInput ? numVirtualInputs : numVirtualOutputs;
    count = juce::jmax (0, count);

    // New virtual channels are labelled "Virtual n"; removed ones take their
    // labels with them.
    while (numVirtual < count)
    {
        ++numVirtual;
        labels.set (numVirtual - 1, "Virtual " + juce::String (numVirtual));
    }

    numVirtual = juce::jmin (numVirtual, count);
    labels.removeRange (numVirtual, labels.size());

    if (isInput)
        setNumInputs (getNumDeviceInputChannels() + numVirtual);
    else
        setNumOutputs (getNumDeviceOutputChannels() + numVirtual);

    sendChangeMessage();
}

void AudioCore::addVirtualInput() { setNumVirtualChannels (true, numVirtualInputs + 1); }
void AudioCore::addVirtualOutput() { setNumVirtualChannels (false, numVirtualOutputs + 1); }

void AudioCore::removeVirtualInput()
{
    if (numVirtualInputs > 0)
        setNumVirtualChannels (true, numVirtualInputs - 1);
}

void AudioCore::removeVirtualOutput()
{
    if (numVirtualOutputs > 0)
        setNumVirtualChannels (false, numVirtualOutputs - 1);
}

void AudioCore::removeAllVirtualInputs() { setNumVirtualChannels (true, 0); }
void AudioCore::removeAllVirtualOutputs() { setNumVirtualChannels (false, 0); }

void AudioCore::setNumInputs (int n)
{
    numInputs = n;
    setInputChannelActive (n - 1, true);
    pushHardwareChannelCounts();
    updateActiveChannelNames();
    sendChangeMessage();
}

void AudioCore::setNumOutputs (int n)
{
    numOutputs = n;
    setOutputChannelActive (n - 1, true);
    pushHardwareChannelCounts();
    updateActiveChannelNames();
    sendChangeMessage();
}

// Both hardware nodes get their own side's active device channels plus its
// virtual channels, now rather than at the next device-change pass: routing
// restored or changed straight after a channel change must find its channels,
// and a node given the other side's count would refuse them.
bool AudioCore::pushHardwareChannelCounts()
{
    return router->setHardwareChannelCounts (getNumActiveInputChannels (true), getNumActiveOutputChannels (true));
}

// What a saved project must ask for on this side so that a reload gives the
// same hardware node: with virtual channels every device channel counts, since
// the virtual ones are appended after all of them; without, the active ones.
int AudioCore::requiredChannelCount (bool isInput)
{
    const auto numVirtual = isInput ? numVirtualInputs : numVirtualOutputs;

    if (numVirtual > 0)
        return (isInput ? getNumDeviceInputChannels() : getNumDeviceOutputChannels()) + numVirtual;

    return isInput ? getNumActiveInputChannels (false) : getNumActiveOutputChannels (false);
}

// Every activation records the count the hardware node will get, virtual
// channels included, so that a save and reload gives the same node back.
void AudioCore::applyChannelMask (bool isInput, const juce::BigInteger& mask)
{
    auto setup = getAudioDeviceSetup();
    (isInput ? setup.inputChannels : setup.outputChannels) = mask;
    (isInput ? setup.useDefaultInputChannels : setup.useDefaultOutputChannels) = false;
    applySetup (setup, isInput ? "Input channel activation" : "Output channel activation");

    if (isInput)
        numInputs = mask.countNumberOfSetBits() + numVirtualInputs;
    else
        numOutputs = mask.countNumberOfSetBits() + numVirtualOutputs;
}

void AudioCore::setChannelActive (bool isInput, int channel, bool active)
{
    if (channel < 0 || channel >= (isInput ? getNumDeviceInputChannels() : getNumDeviceOutputChannels()))
        return;

    // The last channel of a side stays on.
    if (! active && (isInput ? getNumActiveInputChannels (true) : getNumActiveOutputChannels (true)) <= 1)
        return;

    auto mask = isInput ? getAudioDeviceSetup().inputChannels : getAudioDeviceSetup().outputChannels;
    mask.setBit (channel, active);
    applyChannelMask (isInput, mask);
}

void AudioCore::setActiveChannels (bool isInput, const juce::BigInteger& mask)
{
    if (getCurrentAudioDevice() == nullptr)
    {
        pushHardwareChannelCounts();
        return;
    }

    if (mask.countNumberOfSetBits() > 1)
        applyChannelMask (isInput, mask);
}

void AudioCore::setInputChannelActive (int channel, bool active) { setChannelActive (true, channel, active); }
void AudioCore::setOutputChannelActive (int channel, bool active) { setChannelActive (false, channel, active); }
void AudioCore::setActiveInputChannels (const juce::BigInteger& mask) { setActiveChannels (true, mask); }
void AudioCore::setActiveOutputChannels (const juce::BigInteger& mask) { setActiveChannels (false, mask); }

void AudioCore::activateAllInputs()
{
    if (getCurrentAudioDevice() == nullptr)
        return;

    auto setup = getAudioDeviceSetup();
    setup.inputChannels.setRange (0, getTotalNumInputChannels(), true);
    setup.useDefaultInputChannels = false;
    applySetup (setup, "Input channel activation");
}

void AudioCore::activateAllOutputs()
{
    if (getCurrentAudioDevice() == nullptr)
        return;

    auto setup = getAudioDeviceSetup();
    setup.outputChannels.setRange (0, getTotalNumOutputChannels(), true);
    setup.useDefaultOutputChannels = false;
    applySetup (setup, "Output channel activation");
}

bool AudioCore::isInputChannelActive (int channel)
{
    return channel >= getNumDeviceInputChannels() || getActiveInputChannels()[channel];
}

bool AudioCore::isOutputChannelActive (int channel)
{
    return channel >= getNumDeviceOutputChannels() || getActiveOutputChannels()[channel];
}

void AudioCore::writeUserLabels (juce::XmlElement& parent)
{
    auto* labels = parent.createNewChildElement ("AudioUserLabels");

    auto writeList = [labels] (const char* name, const juce::StringArray& list)
    {
        auto* element = labels->createNewChildElement (name);

        for (auto& label : list)
            element->createNewChildElement ("label")->addTextElement (label);
    };

    writeList ("InputLabels", getInputLabels());
    writeList ("OutputLabels", getOutputLabels());
}

void AudioCore::applyUserLabels (const juce::XmlElement& parent)
{
    auto* labels = parent.getChildByName ("AudioUserLabels");

    if (labels == nullptr)
        return;

    // The channels there are now take the file's labels; a label beyond them
    // is dropped.
    auto readList = [this, labels] (const char* name, bool isInput)
    {
        const auto total = isInput ? getTotalNumInputChannels() : getTotalNumOutputChannels();

        for (int c = 0; c < total; ++c)
            storeLabel (isInput, c, {});

        if (auto* element = labels->getChildByName (name))
        {
            int k = 0;

            for (auto* label : element->getChildWithTagNameIterator ("label"))
                storeLabel (isInput, k++, label->getAllSubText());
        }
    };

    readList ("InputLabels", true);
    readList ("OutputLabels", false);
    updateActiveChannelNames();
}

juce::File AudioCore::getDefaultLabelsFile (const juce::String& fileName)
{
    return getSettingsFolderFile (fileName);
}

// "DefaultAudioLabels.xml" keeps the settings-file layout (a "PROPERTIES" root
// with a "VALUE" named "UserLabels"), read and written here directly so that a
// file from elsewhere goes through the same checks as any imported file.
bool AudioCore::saveDefaultUserLabels()
{
    juce::XmlElement properties ("PROPERTIES");
    auto* value = properties.createNewChildElement ("VALUE");
    value->setAttribute ("name", "UserLabels");

    juce::XmlElement root ("root");
    writeUserLabels (root);

    if (auto* labels = root.getChildByName ("AudioUserLabels"))
        value->addChildElement (new juce::XmlElement (*labels));

    juce::String error;

    if (SettingsWrites::write (properties, getDefaultLabelsFile ("DefaultAudioLabels.xml"), error))
        return true;

    writeToDebugLog ("Saving the default labels failed: " + error);

    if (showMessage)
        showMessage ("Save Default Labels", "The default labels could not be saved: " + error);

    return false;
}

bool AudioCore::loadDefaultUserLabels()
{
    const auto file = getDefaultLabelsFile ("DefaultAudioLabels.xml");

    if (! file.existsAsFile())
        return false;

    juce::String error;
    auto properties = SafeXmlFile::read (file, error);

    if (properties == nullptr)
    {
        writeToDebugLog ("DefaultAudioLabels.xml was not read: " + error);
        return false;
    }

    for (auto* value : properties->getChildWithTagNameIterator ("VALUE"))
    {
        if (value->getStringAttribute ("name") != "UserLabels")
            continue;

        std::unique_ptr<juce::XmlElement> labels;

        if (auto* child = value->getFirstChildElement())
            labels = std::make_unique<juce::XmlElement> (*child);
        else
            labels = SafeXmlFile::parse (value->getStringAttribute ("val"), error);

        if (labels == nullptr)
            return false;

        juce::XmlElement root ("root");
        root.addChildElement (labels.release());
        applyUserLabels (root);
        return true;
    }

    return false;
}
