#pragma once

#include <juce_core/juce_core.h>

#include <memory>

class AudioCore;

// The root of the model: it owns the engine and every model manager, and every
// user-interface component reaches the model through it. Reference-counted;
// message thread only.
class DataModule : public juce::ReferenceCountedObject
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<DataModule>;

    // Creates the audio core and, when asked, opens the audio device from the
    // per-user audio settings and starts processing.
    explicit DataModule (bool openAudioDevice = true);
    ~DataModule() override;

    AudioCore* getAudioCore() const noexcept { return audioCore.get(); }

    // The device state in "AudioMidiSettings.xml" of the settings folder.
    void saveAudioMidiSettings();
    void loadAudioMidiSettings();

    // The error text of the last attempt to open the audio device, if any.
    const juce::String& getAudioDeviceError() const noexcept { return audioDeviceError; }

private:
    std::unique_ptr<AudioCore> audioCore;
    juce::String audioDeviceError;

    JUCE_DECLARE_NON_COPYABLE (DataModule)
};
