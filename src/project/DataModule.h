#pragma once

#include <juce_core/juce_core.h>

#include <memory>

class AudioCore;
class ControllerManager;
class GlobalSnapshotList;
class KsProject;
class ProcessorAddRemoveListener;
class UiComponent;
class pluginSelection;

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
    ControllerManager* getControllerManager() const noexcept { return controllerManager.get(); }
    KsProject* getProject() const noexcept { return project.get(); }

    // The program-wide processor selection; it outlives every processor.
    pluginSelection* getProcessorSelection() const noexcept { return processorSelection.get(); }

    // The device state in "AudioMidiSettings.xml" of the settings folder.
    void saveAudioMidiSettings();
    void loadAudioMidiSettings();

    // The error text of the last attempt to open the audio device, if any.
    const juce::String& getAudioDeviceError() const noexcept { return audioDeviceError; }

    //==============================================================================
    // Global snapshots and the processor add/remove broadcast.

    // Called once by the main user-interface component: creates the global
    // snapshot list (replacing any earlier one), keeps the component, and
    // registers the list for processors coming and going here and with the
    // chain manager.
    void createGlobalSnapshotList (UiComponent* ui);
    GlobalSnapshotList* getGlobalSnapshotList() const noexcept { return globalSnapshots.get(); }
    UiComponent* getUiComponent() const noexcept { return uiComponent; }

    // Null and duplicates are ignored; the broadcast calls the listener added
    // last first and tolerates listeners leaving during a call.
    void addProcessorAddRemoveListener (ProcessorAddRemoveListener*);
    void removeProcessorAddRemoveListener (ProcessorAddRemoveListener*);

private:
    // Declared first, so they go last: processors leave the selection as they go.
    std::unique_ptr<KsProject> project;
    std::unique_ptr<pluginSelection> processorSelection;
    std::unique_ptr<ControllerManager> controllerManager;
    std::unique_ptr<AudioCore> audioCore;
    juce::String audioDeviceError;

    // Global snapshots; declared after the audio core, so the list leaves the
    // MIDI inputs before the engine goes.
    juce::Array<ProcessorAddRemoveListener*> processorListeners;
    UiComponent* uiComponent = nullptr;
    std::unique_ptr<GlobalSnapshotList> globalSnapshots;

    JUCE_DECLARE_NON_COPYABLE (DataModule)
};
