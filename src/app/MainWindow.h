#pragma once

#include "app/ksMainWindow.h"
#include "project/DataModule.h"

#include <juce_gui_basics/juce_gui_basics.h>

// The lines of the engine's status the main window shows: the running device,
// its format, whether its audio thread runs real-time, the processing threads
// and the load; or that no device is open and why. Message thread.
juce::StringArray describeEngineStatus (DataModule&);

// The main window. Its constructor opens the settings store, builds the model
// (which opens the audio device) and starts audio processing.
class ApplicationWindow : public ksMainWindow
{
public:
    ApplicationWindow();
    ~ApplicationWindow() override;

    void closeButtonPressed() override;

    DataModule* getDataModule() const noexcept { return dataModule.get(); }

private:
    std::unique_ptr<juce::PropertiesFile> settingsStore;
    DataModule::Ptr dataModule;
};
