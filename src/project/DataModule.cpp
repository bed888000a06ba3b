#include "DataModule.h"
#include "../app/AppSettings.h"
#include "../control/ControllerManager.h"
#include "../engine/AudioCore.h"
#include "../processors/ChainManager.h"
#include "../processors/PluginManager.h"
#include "../processors/pluginSelection.h"
#include "KsProject.h"

#include <limits>

namespace
{
    // The per-user audio settings: a settings file whose key "AudioMidiSettings"
    // holds an element of that name with the device state inside.
    std::unique_ptr<juce::PropertiesFile> openAudioSettings()
    {
        juce::PropertiesFile::Options options;
        options.storageFormat = juce::PropertiesFile::storeAsXML;
        options.millisecondsBeforeSaving = 3000;
        return std::make_unique<juce::PropertiesFile> (getSettingsFolderFile ("AudioMidiSettings.xml"), options);
    }
}

DataModule::DataModule (bool openAudioDevice)
    : project (std::make_unique<KsProject>()),
      processorSelection (std::make_unique<pluginSelection>())
{
    controllerManager = std::make_unique<ControllerManager> (this);
    pluginManager = std::make_unique<PluginManager> (*this);
    audioCore = std::make_unique<AudioCore> (*this);

    if (! openAudioDevice)
        return;

    loadAudioMidiSettings();
    audioCore->resumeProcessing();
}

DataModule::~DataModule()
{
    saveAudioMidiSettings();
    audioCore->closeAudioDevice();
    controllerManager.reset();
    audioCore.reset();

    // Last: the engine has let go of every plug-in, and the known list is
    // written on the way out.
    pluginManager.reset();
}

bool DataModule::isProcessorIdInUse (int id) const
{
    if (id < firstFreeProcessorId)
        return true;

    if (audioCore != nullptr)
    {
        if (audioCore->getRouter()->hasNode ((std::uint32_t) id))
            return true;

        if (auto* chains = audioCore->getChainManager())
            if (chains->getChainById (id) != nullptr)
                return true;
    }

    return false;
}

int DataModule::createUniqueProcessorId (int proposal) const
{
    constexpr juce::int64 largestId = std::numeric_limits<juce::int32>::max();

    juce::int64 id = proposal;

    if (id <= 0)
    {
        // The millisecond counter, halved once its top bit is set.
        auto counter = juce::Time::getApproximateMillisecondCounter();

        if (counter > (juce::uint32) largestId)
            counter >>= 1;

        id = counter;
    }

    for (juce::int64 tries = 0; tries <= largestId; ++tries, ++id)
    {
        if (id > largestId || id < firstFreeProcessorId)
            id = firstFreeProcessorId;

        if (! isProcessorIdInUse ((int) id))
            return (int) id;
    }

    jassertfalse; // every positive id taken
    return firstFreeProcessorId;
}

void DataModule::loadAudioMidiSettings()
{
    auto stored = openAudioSettings()->getXmlValue ("AudioMidiSettings");
    audioDeviceError = audioCore->restoreDeviceState (stored.get());
}

void DataModule::saveAudioMidiSettings()
{
    if (audioCore == nullptr || audioCore->getCurrentAudioDevice() == nullptr)
        return;

    juce::XmlElement settingsElement ("AudioMidiSettings");
    audioCore->saveDeviceState (settingsElement);

    auto file = openAudioSettings();
    file->setValue ("AudioMidiSettings", &settingsElement);

    if (! file->saveIfNeeded())
        writeToDebugLog ("AudioMidiSettings.xml could not be written");
}
