#pragma once

#include "project/DataModule.h"
#include "project/KsProject.h"

#include <juce_gui_basics/juce_gui_basics.h>

// The main window's content: for now the engine's status view, sized to 80 %
// of the main display's user area. It opens the project named on a command
// line, and takes no input while a close tears the rig down under it.
// Message thread.
class UiComponent : public juce::Component,
                    public KsProject::Shell
{
public:
    UiComponent (DataModule::Ptr data, std::unique_ptr<juce::Component> statusView);
    ~UiComponent() override;

    // Quotes removed, an existing file named there is opened (a relative
    // path from the program's working folder); an empty line opens the most
    // recent project when "OpenProjectOnStartup" is set and its file exists.
    // Anything else opens nothing.
    void handleCommandLine (const juce::String& commandLine);

    void paint (juce::Graphics&) override;
    void resized() override;

    // KsProject::Shell
    void setTakingInput (bool shouldTakeInput) override { setEnabled (shouldTakeInput); }
    void setMetersRunning (bool shouldRun) override;

    DataModule* getDataModule() const noexcept { return dataModule.get(); }

private:
    DataModule::Ptr dataModule;
    std::unique_ptr<juce::Component> statusView;

    JUCE_DECLARE_NON_COPYABLE (UiComponent)
};
