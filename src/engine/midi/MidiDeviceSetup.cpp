// The MIDI handler's device setup: the setup tree of a project and the user's
// default file "DefaultMidiDeviceSetup.xml".
#include "engine/midi/MidiHandler.h"
#include "engine/graph/Router.h"
#include "storage/AppSettings.h"
#include "storage/RefusedFile.h"
#include "storage/SafeXmlFile.h"
#include "storage/SettingsWrites.h"

#include <limits>

namespace
{
    const juce::String defaultSetupFileName ("DefaultMidiDeviceSetup.xml");

    // Larger than any setup of a real rig; a bigger file is damaged.
    constexpr juce::int64 maxDefaultSetupBytes = 4 * 1024 * 1024;

    // "ID" is stored as a 64-bit integer; one outside the 32-bit range is as
    // unusable as a missing one.
    int readDeviceId (const juce::ValueTree& entry)
    {
        const auto stored = (juce::int64) entry.getProperty ("ID", 0);
        return stored >= std::numeric_limits<int>::min() && stored <= std::numeric_limits<int>::max() ? (int) stored : 0;
    }

    int findPortByName (const juce::Array<juce::MidiDeviceInfo>& available, const juce::String& name)
    {
        if (name.isNotEmpty())
            for (int i = 0; i < available.size(); ++i)
                if (available.getReference (i).name == name)
                    return i;

        return MidiDeviceProcessor::portMissing;
    }

    void logMissingPort (const char* kind, const juce::String& label, const juce::String& portName)
    {
        writeToDebugLog (juce::String (kind) + " \"" + label + "\": its port \"" + portName
                         + "\" is not present; the device keeps its id and routing without a port");
    }
}

int MidiHandler::findInputPortByName (const juce::String& name) const
{
    return findPortByName (ports->getAvailableInputs(), name);
}

int MidiHandler::findOutputPortByName (const juce::String& name) const
{
    return findPortByName (ports->getAvailableOutputs(), name);
}

juce::File MidiHandler::getSettingsFile (const juce::String& fileName)
{
    return getSettingsFolderFile (fileName);
}

//==============================================================================
void MidiHandler::storeDeviceSetup (juce::ValueTree& tree) const
{
    juce::ValueTree inputs ("MidiInputDevices");

    for (auto& device : *inputList)
    {
        juce::ValueTree entry ("InputDevice");
        entry.setProperty ("ID", (juce::int64) device->getDeviceId(), nullptr);
        entry.setProperty ("HWname", device->getHardwareName(), nullptr);
        entry.setProperty ("HWindex", device->getHardwareIndex(), nullptr);
        entry.setProperty ("UserLabel", device->getUserLabel(), nullptr);
        entry.setProperty ("ThruDeviceId", device->getThruDeviceId(), nullptr);
        entry.setProperty ("ThruDeviceName", device->getThruDeviceText(), nullptr);
        entry.setProperty ("Enabled", device->isEnabled(), nullptr);
        inputs.appendChild (entry, nullptr);
    }

    tree.appendChild (inputs, nullptr);

    juce::ValueTree outputs ("MidiOutputDevices");

    for (auto& device : *outputList)
    {
        juce::ValueTree entry ("OutputDevice");
        entry.setProperty ("ID", (juce::int64) device->getDeviceId(), nullptr);
        entry.setProperty ("HWname", device->getHardwareName(), nullptr);
        entry.setProperty ("HWindex", device->getHardwareIndex(), nullptr);
        entry.setProperty ("UserLabel", device->getUserLabel(), nullptr);
        entry.setProperty ("Enabled", device->isEnabled(), nullptr);
        outputs.appendChild (entry, nullptr);
    }

    tree.appendChild (outputs, nullptr);
}

void MidiHandler::restoreOutputs (const juce::ValueTree& outputs, std::map<int, int>& outputIdFor)
{
    removeAllOutputDevices();

    for (const auto& entry : outputs)
    {
        const auto portName = entry.getProperty ("HWname").toString();
        const auto savedIndex = (int) entry.getProperty ("HWindex", 0);
        const auto savedId = readDeviceId (entry);
        const auto label = entry.getProperty ("UserLabel").toString();
        const auto enabled = (bool) entry.getProperty ("Enabled", false);
        const auto portIndex = savedIndex == MidiDeviceProcessor::noPort ? MidiDeviceProcessor::noPort : findOutputPortByName (portName);

        // A node left over under this id by an output device that is no longer
        // listed gives way; any other node keeps its id, and the device gets
        // a free one instead.
        if (router != nullptr)
            if (auto* node = router->getNodeForId ((std::uint32_t) savedId))
                if (dynamic_cast<MidiOutputDevice*> (node->processor.get()) != nullptr)
                    router->removeNode ((std::uint32_t) savedId);

        if (portIndex == MidiDeviceProcessor::portMissing)
            logMissingPort ("MIDI output", label, portName);

        auto device = createOutputDevice (portIndex, savedId, label, enabled);
        outputIdFor[savedId] = device->getDeviceId();
    }
}

void MidiHandler::restoreInputs (const juce::ValueTree& inputs, const std::map<int, int>& outputIdFor)
{
    removeAllInputDevices();

    for (const auto& entry : inputs)
    {
        const auto portName = entry.getProperty ("HWname").toString();
        const auto savedIndex = (int) entry.getProperty ("HWindex", 0);
        const auto savedId = readDeviceId (entry);
        const auto label = entry.getProperty ("UserLabel").toString();
        const auto enabled = (bool) entry.getProperty ("Enabled", false);
        const auto thruId = (int) entry.getProperty ("ThruDeviceId", 0);
        const auto portIndex = savedIndex == MidiDeviceProcessor::noPort ? MidiDeviceProcessor::noPort : findInputPortByName (portName);

        if (portIndex == MidiDeviceProcessor::portMissing)
            logMissingPort ("MIDI input", label, portName);

        auto device = createInputDevice (portIndex, savedId, label, enabled);

        if (thruId == -1)
        {
            device->setThruDevice (nullptr, false);
            continue;
        }

        // An output restored under a new id (its saved one was taken) is
        // still the thru of the inputs that named it.
        const auto renamed = outputIdFor.find (thruId);
        const auto thru = outputList->getDeviceById (renamed != outputIdFor.end() ? renamed->second : thruId);
        device->setThruDevice (thru, thru == nullptr);
    }
}

void MidiHandler::restoreDeviceSetup (const juce::ValueTree& tree, bool notify)
{
    suppressChangeMessages = true;

    // Outputs first, so that the inputs' thru ids find them.
    std::map<int, int> outputIdFor;
    const auto outputs = tree.getChildWithName ("MidiOutputDevices");
    const auto inputs = tree.getChildWithName ("MidiInputDevices");

    if (outputs.isValid())
        restoreOutputs (outputs, outputIdFor);

    if (inputs.isValid())
        restoreInputs (inputs, outputIdFor);

    suppressChangeMessages = false;

    if (notify)
        sendSynchronousChangeMessage();
}

//==============================================================================
bool MidiHandler::loadDefaultSetup()
{
    const auto file = getSettingsFile (defaultSetupFileName);

    if (! file.exists())
        return false;

    juce::String error;
    const auto xml = SafeXmlFile::read (file, error, maxDefaultSetupBytes);
    const auto tree = xml != nullptr ? juce::ValueTree::fromXml (*xml) : juce::ValueTree();

    // A document with neither list is not a device setup: loading it would
    // leave the rig without any MIDI device after a reset.
    if (xml != nullptr && ! tree.getChildWithName ("MidiInputDevices").isValid() && ! tree.getChildWithName ("MidiOutputDevices").isValid())
        error = "it holds no MIDI device setup";

    if (error.isNotEmpty())
    {
        // Kept aside, so that the next "Use As Default" does not write over
        // what the user may still want back.
        RefusedFile::setAside (file, "not read (" + error + "), one device per MIDI port is used");
        return false;
    }

    restoreDeviceSetup (tree, false);
    return true;
}

bool MidiHandler::saveDefaultSetup()
{
    juce::ValueTree tree ("MidiDeviceSetup");
    storeDeviceSetup (tree);

    const auto file = getSettingsFile (defaultSetupFileName);
    const auto xml = tree.createXml();
    juce::String error;

    if (xml != nullptr && SettingsWrites::write (*xml, file, error))
        return true;

    writeToDebugLog (error + "; the previous file is unchanged");
    return false;
}
