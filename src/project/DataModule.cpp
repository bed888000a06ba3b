#include "DataModule.h"
#include "../app/AppSettings.h"
#include "../engine/AudioCore.h"

namespace
{
    juce::File getAudioSettingsFile() { return getSettingsFolderFile ("AudioMidiSettings.xml"); }
}

DataModule::DataModule (bool openAudioDevice)
{
    audioCore = std::make_unique<AudioCore> (*this);

    if (! openAudioDevice)
        return;

    std::unique_ptr<juce::XmlElement> saved;

    if (getAudioSettingsFile().existsAsFile())
    {
        saved = juce::XmlDocument::parse (getAudioSettingsFile());

        if (saved == nullptr)
            writeToDebugLog ("AudioMidiSettings.xml could not be read; opening the default audio device");
    }

    audioDeviceError = audioCore->restoreDeviceState (saved.get());

    if (audioDeviceError.isNotEmpty())
        writeToDebugLog ("Audio device: " + audioDeviceError);

    audioCore->resumeProcessing();
}

DataModule::~DataModule()
{
    saveAudioSettings();
    audioCore.reset();
}

void DataModule::saveAudioSettings()
{
    if (audioCore == nullptr || audioCore->getCurrentAudioDevice() == nullptr)
        return;

    if (auto state = audioCore->saveDeviceState())
    {
        // Written beside the real file first, so a crash mid-write never leaves
        // a half-written device state behind.
        juce::TemporaryFile temp (getAudioSettingsFile());

        if (state->writeTo (temp.getFile()) && temp.overwriteTargetFileWithTemporary())
            return;

        writeToDebugLog ("AudioMidiSettings.xml could not be written");
    }
}
