#include "DataModule.h"
#include "../app/AppSettings.h"
#include "../control/ControllerManager.h"
#include "../engine/AudioCore.h"
#include "../processors/ChainManager.h"
#include "../processors/GlobalSnapshotList.h"
#include "../processors/pluginSelection.h"
#include "KsProject.h"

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
    processorListeners.clear();
    controllerManager.reset();

    if (globalSnapshots != nullptr)
        audioCore->getChainManager()->removeProcessorAddRemoveListener (globalSnapshots.get());

    globalSnapshots.reset();
    audioCore.reset();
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

//==============================================================================
void DataModule::createGlobalSnapshotList (UiComponent* ui)
{
    if (globalSnapshots != nullptr)
    {
        removeProcessorAddRemoveListener (globalSnapshots.get());
        audioCore->getChainManager()->removeProcessorAddRemoveListener (globalSnapshots.get());
        globalSnapshots.reset();
    }

    uiComponent = ui;
    globalSnapshots = std::make_unique<GlobalSnapshotList> (this, ui);
    addProcessorAddRemoveListener (globalSnapshots.get());
    audioCore->getChainManager()->addProcessorAddRemoveListener (globalSnapshots.get());
}

void DataModule::addProcessorAddRemoveListener (ProcessorAddRemoveListener* listener)
{
    if (listener != nullptr)
        processorListeners.addIfNotAlreadyThere (listener);
}

void DataModule::removeProcessorAddRemoveListener (ProcessorAddRemoveListener* listener)
{
    processorListeners.removeFirstMatchingValue (listener);
}
