#include "AppSettings.h"
#include "MainWindow.h"
#include "../engine/AudioCore.h"

#include <juce_gui_basics/juce_gui_basics.h>

class Kestrum2Application : public juce::JUCEApplication
{
public:
    const juce::String getApplicationName() override { return "Kestrum"; }
    const juce::String getApplicationVersion() override { return "2022.2.2"; }
    bool moreThanOneInstanceAllowed() override { return true; }

    void initialise (const juce::String&) override
    {
        window = std::make_unique<ApplicationWindow>();

        logger = std::make_unique<juce::FileLogger> (getSettingsFolderFile ("/CrashLogs/debuglog.log"), "DebugLog", 128 * 1024);
        debugLogger = logger.get();
        juce::Logger::setCurrentLogger (logger.get());
    }

    void shutdown() override
    {
        debugLogger = nullptr;
        juce::Logger::setCurrentLogger (nullptr);
        window.reset();
        logger.reset();
    }

    void systemRequestedQuit() override
    {
        writeToDebugLog ("systemRequestedQuit");

        if (appSettings != nullptr)
            appSettings->setValue ("APPRUNNING", "");

        if (window != nullptr)
            window->getDataModule()->getAudioCore()->stopProcessing();

        quit();
    }

    void anotherInstanceStarted (const juce::String&) override {}

private:
    std::unique_ptr<juce::FileLogger> logger;
    std::unique_ptr<ApplicationWindow> window;
};

START_JUCE_APPLICATION (Kestrum2Application)
