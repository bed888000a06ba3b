#include "app/AppSettings.h"
#include "app/ApplicationLooks.h"
#include "app/MainWindow.h"
#include "control/osc/OscRemoteHost.h"
#include "engine/AudioCore.h"
#include "ui/toolkit/meters/MeterUpdater.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace
{
    // The debug log lives only while the program runs: a clean shut-down
    // deletes it, so a log found at start-up is the trace of a crash.
    juce::File getDebugLogFile() { return getSettingsFolderFile ("CrashLogs/debuglog.log"); }

    // A log left by a crash is kept, but only its last 128 KB.
    constexpr juce::int64 debugLogKeptBytes = 128 * 1024;
}

class Kestrum2Application : public juce::JUCEApplication
{
public:
    const juce::String getApplicationName() override { return "Kestrum"; }
    const juce::String getApplicationVersion() override { return "2022.2.2"; }

    // Asked before initialise, so the settings store does not exist yet: a
    // store of its own is opened just to read the one value.
    bool moreThanOneInstanceAllowed() override
    {
        return createSettingsStore()->getBoolValue ("AllowMulitpleInstances", false);
    }

    void initialise (const juce::String&) override
    {
        // The logger comes first, so that whatever goes wrong while the audio
        // device opens is in the log.
        logger = std::make_unique<juce::FileLogger> (getDebugLogFile(), "DebugLog", debugLogKeptBytes);
        debugLogger = logger.get();
        juce::Logger::setCurrentLogger (logger.get());

        looks = std::make_unique<ApplicationLooks>();
        commands = std::make_unique<juce::ApplicationCommandManager>();
        commandManager = commands.get();
        OscRemoteHost::get().commands = commands.get(); // OSC controllers reach the commands by address

        // Made before any window, so that it is the one updater every level
        // meter registers with; the main window runs it while it exists.
        meterUpdater = std::make_unique<MeterUpdater>();

        window = std::make_unique<ApplicationWindow>();
    }

    void shutdown() override
    {
        // The window goes while the log is still open: a crash while the model
        // tears down leaves its trace.
        window.reset();
        meterUpdater.reset();

        commandManager = nullptr;
        OscRemoteHost::get().commands = nullptr;
        commands.reset();
        looks.reset();

        debugLogger = nullptr;
        juce::Logger::setCurrentLogger (nullptr);
        logger.reset();

        getDebugLogFile().deleteFile();
    }

    void systemRequestedQuit() override
    {
        writeToDebugLog ("systemRequestedQuit");

        if (appSettings != nullptr)
            appSettings->setValue ("APPRUNNING", "");

        if (meterUpdater != nullptr)
            meterUpdater->setRunning (false);

        if (window != nullptr)
            window->getDataModule()->getAudioCore()->stopProcessing();

        quit();
    }

    void anotherInstanceStarted (const juce::String&) override {}

private:
    std::unique_ptr<juce::FileLogger> logger;
    std::unique_ptr<ApplicationLooks> looks;
    std::unique_ptr<juce::ApplicationCommandManager> commands;
    std::unique_ptr<MeterUpdater> meterUpdater;
    std::unique_ptr<ApplicationWindow> window;
};

START_JUCE_APPLICATION (Kestrum2Application)
