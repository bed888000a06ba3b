#pragma once

#include "app/main/ksMainWindow.h"
#include "app/main/QueuedWindowEventsPump.h"
#include "project/DataModule.h"
#include "storage/SettingsStore.h"

#include <juce_gui_basics/juce_gui_basics.h>

// The lines of the engine's status: the running device, its format, whether
// its audio thread runs real-time, the processing threads and the load; or
// that no device is open and why. For diagnostics: the status bar shows the
// load, buffer and rate. Message thread.
juce::StringArray describeEngineStatus (DataModule&);

class StopAllKeys;
class TextFieldKeys;
class UiComponent;

// The main window. Its constructor opens the settings store and updates the
// crash markers in it, builds the model (which opens the audio device) and the
// main component, restores its place on the screen and its full-screen mode,
// leaves an empty project and starts audio processing. Its close button
// stores where it was and asks the application to quit.
// It is the command manager's first target: it declares no command and hands
// every one on to the main component.
class ApplicationWindow : public ksMainWindow,
                          public juce::ApplicationCommandTarget
{
public:
    ApplicationWindow();
    ~ApplicationWindow() override;

    void closeButtonPressed() override;
    juce::Rectangle<int> getTopBarOnScreen() const override;

    juce::ApplicationCommandTarget* getNextCommandTarget() override;
    void getAllCommands (juce::Array<juce::CommandID>&) override {}
    void getCommandInfo (juce::CommandID, juce::ApplicationCommandInfo&) override;
    bool perform (const InvocationInfo&) override { return false; }

    DataModule* getDataModule() const noexcept { return dataModule.get(); }
    UiComponent* getUiComponent() const noexcept { return uiComponent; }

    // Whether the run before this one ended without a clean quit.
    bool didPreviousRunCrash() const noexcept { return previousRunCrashed; }
    // Whether it ended inside a project load, so that the most recent
    // project, to be opened at start, is not: it may be what ended it.
    bool wasReopeningStopped() const noexcept { return reopeningStopped; }
    // Why the run before could not clear its marker, when it quit as asked
    // but its settings could not be written (so it was not taken for a
    // crash); empty otherwise.
    const juce::String& getUnsavedQuit() const noexcept { return unsavedQuit; }

    // "AppVerionNumber" of this program: an older value in the settings
    // restarts the crash count.
    static constexpr int currentVersionNumber = 52;

private:
    void updateCrashMarkers (SettingsStore&);

    std::unique_ptr<SettingsStore> settingsStore;
    DataModule::Ptr dataModule;
    UiComponent* uiComponent = nullptr; // owned as the window's content
    QueuedWindowEventsPump queuedEventsPump;
    std::unique_ptr<TextFieldKeys> textFieldKeys;
    std::unique_ptr<StopAllKeys> stopAllKeys;
    bool previousRunCrashed = false;
    bool reopeningStopped = false;
    juce::String unsavedQuit;
};
