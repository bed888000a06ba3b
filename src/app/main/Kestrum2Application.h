#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class ApplicationLooks;
class ApplicationWindow;
class CrashSignals;
class KsSplashScreen;
class MeterUpdater;
class QuitSignals;
class NoticeWindow;
class SingleInstance;

// The program's application object: it builds the program-wide objects in a
// fixed order, hands the command line to the main component, and tears it all
// down again. With the main window it keeps the clean-run marker "APPRUNNING"
// in the settings, from which the next start learns that this run did not end
// with a clean quit. Message thread.
class Kestrum2Application : public juce::JUCEApplication
{
public:
    Kestrum2Application();
    ~Kestrum2Application() override;

    const juce::String getApplicationName() override { return "Kestrum"; }
    const juce::String getApplicationVersion() override { return "2022.2.2"; }

    // The framework's own check is one lock file in /var/tmp for all users,
    // and hands over an empty command line; initialise decides instead.
    bool moreThanOneInstanceAllowed() override { return true; }

    void initialise (const juce::String& commandLine) override;
    void shutdown() override;
    void systemRequestedQuit() override;
    void anotherInstanceStarted (const juce::String& commandLine) override;

    ApplicationWindow* getMainWindow() const noexcept { return window.get(); }

    // The command line with each argument made an absolute path from the
    // working folder (quoted when it holds a space), so that it means the
    // same files to a program running in another folder.
    static juce::String makeAbsoluteCommandLine (const juce::StringArray& arguments);

    // How long the quit lets messages run after audio has stopped.
    static constexpr int quitGraceMs = 4000;

    // How long the quit gives the audio device to close before the program
    // ends without it.
    static constexpr int deviceCloseLimitMs = 3000;

    // How long a program that may not run beside the running one waits
    // between its tries while that one is quitting.
    static constexpr int handOverRetryMs = 500;

    // How long the splash screen stays at least, from its creation.
    static constexpr double splashSeconds = 6.0;

private:
    // What every quit the program carries out does once nothing more asks:
    // the clean-run marker cleared, the device kept, audio stopped.
    void endRun();

    // Ends the process at once, as cleanly as a quit does, with the audio
    // device still closing on a thread of its own.
    [[noreturn]] void endWithoutTheDevice();

    // Why a command line handed over is not taken now ("is quitting"), or
    // nothing when it is.
    juce::String refuseHandOver() const;

    bool initialised = false;
    bool quitting = false;
    std::unique_ptr<SingleInstance> instance;
    std::unique_ptr<juce::FileLogger> logger;
    std::unique_ptr<CrashSignals> crashSignals;
    std::unique_ptr<QuitSignals> quitSignals;
    std::unique_ptr<ApplicationLooks> looks;
    juce::Component::SafePointer<KsSplashScreen> splash;
    std::unique_ptr<juce::ApplicationCommandManager> commands;
    std::unique_ptr<MeterUpdater> meters;
    std::unique_ptr<juce::UndoManager> undo;
    std::unique_ptr<ApplicationWindow> window;
    std::unique_ptr<NoticeWindow> notices;
};
