#include "app/main/Kestrum2Application.h"
#include "app/main/AppServices.h"
#include "app/commands/AppCommands.h"
#include "storage/AppSettings.h"
#include "app/main/ApplicationLooks.h"
#include "app/crash/CrashReport.h"
#include "app/crash/CrashSignals.h"
#include "app/crash/KsSplashScreen.h"
#include "app/main/MainWindow.h"
#include "app/main/NoticeWindow.h"
#include "app/main/QuitSignals.h"
#include "app/main/SingleInstance.h"
#include "app/main/UiComponent.h"
#include "app/main/UnsavedSettings.h"
#include "control/osc/OscRemoteHost.h"
#include "engine/AudioCore.h"
#include "project/KsProject.h"
#include "project/ProjectDialogs.h"
#include "storage/RefusedFile.h"
#include "storage/SafeXmlFile.h"
#include "ui/controllers/inputs/ControllerEditors.h"
#include "ui/project/ProjectWindows.h"
#include "ui/toolkit/meters/MeterUpdater.h"

#include <iostream>
#include <unistd.h>

namespace
{
    // The debug log lives only while the program runs: a clean shut-down
    // deletes it, so a log found at start-up is the trace of a crash.
    juce::File getDebugLogFile() { return getSettingsFolderFile ("CrashLogs/debuglog.log"); }

    // A log left by a crash is kept, but only its last 128 KB.
    constexpr juce::int64 debugLogKeptBytes = 128 * 1024;

    // The lock of the one program that runs on this settings folder; none
    // when it cannot be had, and refusal then says why. Something the
    // program cannot open or lock in the lock's place (a folder, a file left
    // by a run under another user) is no other program: it is kept aside
    // and a lock of this run's own taken in its place.
    std::unique_ptr<SingleInstance> takeInstanceLock (const juce::File& lockFile, juce::String& refusal)
    {
        auto instance = std::make_unique<SingleInstance> (lockFile);

        if (instance->isFirst() || instance->isAnotherRunning())
            return instance;

        refusal = instance->getLockProblem();
        instance.reset();

        if (const auto aside = SafeXmlFile::keepAside (lockFile); aside != juce::File())
        {
            refusal << "; it was kept as " << aside.getFileName();
            instance = std::make_unique<SingleInstance> (lockFile);

            if (instance->isFirst() || instance->isAnotherRunning())
                return instance;

            refusal << ", and the new lock file " << instance->getLockProblem().fromFirstOccurrenceOf ("it ", false, false);
        }
        else
        {
            refusal << " and could not be moved aside";
        }

        refusal << ". The program runs without it: a second start is not kept from running beside this one";
        return {};
    }

    // How long the program holding the lock may stay out of reach (its
    // socket gone a moment before its lock, as it ends) before this one
    // gives up on it.
    constexpr juce::uint32 unreachableLimitMs = 10000;

    // Hands the command line to the program that holds the lock: true once
    // that one has it, and this one has nothing more to do. One that is
    // quitting takes nothing (it would drop the line as it ends): this one
    // then waits, says so where it was started, and tries again, until the
    // running one takes the line after all (its quit cancelled at the save
    // question) or has ended, when this one takes the lock and runs in its
    // place with the line: false then.
    bool handOverCommandLine (std::unique_ptr<SingleInstance>& instance, const juce::File& lockFile,
                              const juce::String& commandLine, juce::String& lockRefusal)
    {
        bool told = false;
        juce::uint32 unreachableSince = 0;

        while (instance != nullptr && instance->isAnotherRunning())
        {
            juce::String refusal;

            if (instance->sendToFirst (commandLine, &refusal))
                return true;

            if (refusal.isNotEmpty())
            {
                unreachableSince = 0;

                if (! told)
                {
                    std::cerr << "Kestrum: the running program " << refusal << ": "
                              << (commandLine.isEmpty() ? juce::String ("this one waits, and starts")
                                                        : "\"" + commandLine + "\" goes to it should it run on, or opens here")
                              << " once it has ended" << std::endl;
                    told = true;
                }
            }
            else if (unreachableSince == 0)
            {
                unreachableSince = juce::jmax ((juce::uint32) 1, juce::Time::getMillisecondCounter());
            }
            else if (juce::Time::getMillisecondCounter() - unreachableSince > unreachableLimitMs)
            {
                std::cerr << "Kestrum: the running program does not answer; the command line was not handed over" << std::endl;
                return true;
            }

            instance.reset();
            juce::Thread::sleep (Kestrum2Application::handOverRetryMs);
            lockRefusal = {};
            instance = takeInstanceLock (lockFile, lockRefusal);
        }

        return false;
    }
} // namespace

Kestrum2Application::Kestrum2Application() = default;
Kestrum2Application::~Kestrum2Application() = default;

juce::String Kestrum2Application::makeAbsoluteCommandLine (const juce::StringArray& arguments)
{
    const auto folder = juce::File::getCurrentWorkingDirectory();
    juce::StringArray absolute;

    for (auto argument : arguments)
    {
        argument = argument.unquoted();

        if (argument.isNotEmpty())
            argument = folder.getChildFile (argument).getFullPathName();

        absolute.add (argument.containsChar (' ') ? argument.quoted() : argument);
    }

    return absolute.joinIntoString (" ").trim();
}

void Kestrum2Application::initialise (const juce::String&)
{
    const auto commandLine = makeAbsoluteCommandLine (getCommandLineParameterArray());

    const auto lockFile = getSettingsFolderFile ("instance.lock");
    juce::String lockRefusal;

    // Decided before anything is opened: a program that only hands its
    // command line over must leave the running one's files alone.
    if (! createSettingsStore()->getBoolValue ("AllowMulitpleInstances", false))
        instance = takeInstanceLock (lockFile, lockRefusal);

    if (instance != nullptr && handOverCommandLine (instance, lockFile, commandLine, lockRefusal))
    {
        instance.reset();
        setApplicationReturnValue (0);
        quit();
        return;
    }

    if (instance != nullptr)
    {
        instance->refuseCommandLine = [this] { return refuseHandOver(); };
        instance->onCommandLine = [this] (const juce::String& line) { anotherInstanceStarted (line); };
    }

    initialised = true;

    // What the last run's quit could not write goes back before anything
    // reads the settings folder.
    UnsavedSettings::takeBack();

    // A file where the log's folder belongs would leave this run without a
    // log and a crash without its traces.
    if (const auto crashLogs = getSettingsFolderFile ("CrashLogs"); crashLogs.exists() && ! crashLogs.isDirectory())
        RefusedFile::setAside (crashLogs, "it is not a folder, so the debug log and the crash reports could not be kept in it");

    // The logger comes first, so that whatever goes wrong while the audio
    // device opens or the start-up project loads is in the log.
    logger = std::make_unique<juce::FileLogger> (getDebugLogFile(), "DebugLog", debugLogKeptBytes);
    debugLogger = logger.get();
    juce::Logger::setCurrentLogger (logger.get());

    // Told in the notice window once it exists, and where the program was
    // started from: it says why nothing keeps a second start out.
    if (lockRefusal.isNotEmpty())
    {
        std::cerr << "Kestrum: instance.lock refused: " << lockRefusal << std::endl;
        RefusedFile::report (lockFile, lockRefusal);
    }

    crashSignals = std::make_unique<CrashSignals> (CrashReport::getSignalReportFile());

    quitSignals = std::make_unique<QuitSignals> ([this] { systemRequestedQuit(); });

    looks = std::make_unique<ApplicationLooks>();

    // The model asks for names, templates and a load's progress through its
    // hooks: they get the program's windows before the model is built.
    ProjectWindows::install();
    ControllerEditors::install();

    // It deletes itself once its timer runs (below); until then the pointer
    // follows it.
    splash = new KsSplashScreen();

    commands = std::make_unique<juce::ApplicationCommandManager>();
    commandManager = commands.get();
    commands->registerAllCommandsForTarget (this);
    commands->getKeyMappings()->resetToDefaultMappings();
    commands->setFirstCommandTarget (this);
    OscRemoteHost::get().commands = commands.get(); // OSC controllers reach the commands by address
    OscRemoteHost::get().exactAddressOnly = { juce::StandardApplicationCommandIDs::quit, AppCommands::exitProgram,
                                              AppCommands::closeProject, AppCommands::newProject, AppCommands::openProject };

    // Made before any window, so that it is the one updater every level
    // meter registers with; the main window runs it while it exists.
    meters = std::make_unique<MeterUpdater>();
    meterUpdater = meters.get();

    window = std::make_unique<ApplicationWindow>();

    // A quit asked while the window was built has been posted: the run ends
    // as a quit ends it, with nothing opened first.
    if (quitting)
    {
        endRun();
        return;
    }

    // Whatever the settings files refused so far (they are read while the
    // window is built) shows now, in front of the window; so does from now on
    // whatever the model tells without stopping the show.
    notices = std::make_unique<NoticeWindow> (window.get());
    RefusedFile::setNotice ([this] (const juce::String& fileName, const juce::String& message)
                            { notices->add (fileName, message); });
    ProjectDialogs::showNotice = [this] (const juce::String& title, const juce::String& message)
    { notices->addNotice (title, message); };
    ProjectDialogs::withdrawNotice = [this] (const juce::String& title, const juce::String& message)
    { notices->removeNotice (title, message); };
    ProjectDialogs::showUntoldNotices();
    UnsavedSettings::startTelling (window->getUnsavedQuit());

    if (splash != nullptr)
    {
        // A project that opens at start brings its own windows, which the
        // splash must not cover. Otherwise it goes back in front of the main
        // window, which was mapped after it.
        splash->keepInFront (! settings::getBool ("OpenProjectOnStartup", false));

        splash->deleteAfterDelay (juce::RelativeTime::seconds (splashSeconds), true);
    }

    undo = std::make_unique<juce::UndoManager>();
    undoManager = undo.get();

    window->getUiComponent()->handleCommandLine (commandLine, UiComponent::LineFrom::programStart);
    // The process id ties this run's lines to a crash report of its own.
    writeToDebugLog ("Start-up complete, process " + juce::String ((int) ::getpid()));
}

void Kestrum2Application::shutdown()
{
    // A program that only handed its command line over built nothing, and the
    // files in the settings folder belong to the one that runs.
    if (! initialised)
        return;

    initialised = false;
    writeToDebugLog ("Main::ShutDown");

    if (meters != nullptr)
        meters->setRunning (false);

    quitSignals.reset();
    delete splash.getComponent();

    RefusedFile::setNotice (nullptr);
    ProjectDialogs::showNotice = nullptr;
    ProjectDialogs::withdrawNotice = nullptr;
    notices.reset();

    // A device whose server has stopped answering (a JACK server stopped,
    // not ended) never returns from its close: the program ends without it
    // rather than wait for good (a system shutdown waits for its kill).
    if (window != nullptr && ! window->getDataModule()->getAudioCore()->closeDeviceWithin (deviceCloseLimitMs))
        endWithoutTheDevice();

    // The window goes while the log is still open: a crash while the model
    // tears down leaves its trace.
    window.reset();

    undoManager = nullptr;
    undo.reset();
    meterUpdater = nullptr;
    meters.reset();

    commandManager = nullptr;
    OscRemoteHost::get().commands = nullptr;
    OscRemoteHost::get().exactAddressOnly.clear();
    commands.reset();
    looks.reset();

    debugLogger = nullptr;
    juce::Logger::setCurrentLogger (nullptr);
    logger.reset();

    getDebugLogFile().deleteFile();
    crashSignals.reset();

    // Last: until now a second program must not start on these files.
    instance.reset();
}

void Kestrum2Application::systemRequestedQuit()
{
    // The save question and the grace period below run message loops, in
    // which another request (a second signal, the close button again) may
    // arrive: it has nothing to add.
    if (quitting)
        return;

    if (window == nullptr)
    {
        // Asked while the main window is still being built (a signal handled
        // in a loop its construction runs, before it is ours to hold): the
        // quit is the program's own all the same. The window's constructor
        // may still set the clean-run marker after this; initialise clears
        // it once the window is there.
        quitting = initialised;
        writeToDebugLog ("systemRequestedQuit during start-up");
        quit();
        return;
    }

    // Asked while a project closes or loads (a signal, a remote Quit, both
    // handled in the loops the load runs): the quit waits for its end, as a
    // close run inside the load would tear down the rig the load is building.
    if (window->getDataModule()->getProject()->isClosingOrLoading())
    {
        juce::Timer::callAfterDelay (100, [] {
            if (auto* app = getInstance())
                app->systemRequestedQuit();
        });
        return;
    }

    quitting = true;
    writeToDebugLog ("systemRequestedQuit");

    // The user may cancel at the save question: the program then runs on,
    // and a crash later in this run still counts as one.
    if (! window->getDataModule()->getProject()->closeProject())
    {
        quitting = false;
        return;
    }

    endRun();

    // The main loop runs on through the grace period rather than a loop
    // nested in this call: the request mostly arrives inside a callback of the
    // framework's message queue, and a quit posted from a loop nested there
    // was seen never to be dispatched on a loaded machine, leaving the program
    // running with its project closed.
    juce::Timer::callAfterDelay (quitGraceMs, [] { quit(); });
}

void Kestrum2Application::endRun()
{
    settings::setValue ("APPRUNNING", juce::String());

    if (appSettings != nullptr)
        appSettings->saveIfNeeded();

    // The device in use is kept now, while it is surely open, not only when
    // the model is torn down.
    window->getDataModule()->saveAudioMidiSettings();

    UnsavedSettings::tellAtQuit();

    window->getDataModule()->getAudioCore()->stopProcessing();

    if (meters != nullptr)
        meters->setRunning (false);
}

void Kestrum2Application::endWithoutTheDevice()
{
    const auto message = "The audio device did not close within " + juce::String (deviceCloseLimitMs / 1000)
                         + " s (its server does not answer); the program ends without it";
    writeToDebugLog (message);
    std::cerr << "Kestrum: " << message << std::endl;

    // The quit has cleared the clean-run marker and kept the device in use;
    // what the settings got since goes with them.
    if (appSettings != nullptr)
        appSettings->saveIfNeeded();

    debugLogger = nullptr;
    juce::Logger::setCurrentLogger (nullptr);
    logger.reset();
    getDebugLogFile().deleteFile();
    instance.reset();

    // None of the framework's or the libraries' own ends runs: the device's
    // thread waits inside the client library, and they would wait with it.
    std::cout.flush();
    ::_exit (0);
}

juce::String Kestrum2Application::refuseHandOver() const
{
    // A program on its way out would drop the line as it ends.
    if (quitting)
        return "is quitting";

    // The main window is built in loops of its own (the crash report's
    // question among them), where a line would find nothing to open it.
    if (window == nullptr)
        return "is still starting";

    // A show opened inside the loops of a close or a load would close the
    // rig that load is building; the line is taken once it is done.
    if (window->getDataModule()->getProject()->isClosingOrLoading())
        return "is closing or loading a project";

    return {};
}

void Kestrum2Application::anotherInstanceStarted (const juce::String& commandLine)
{
    if (window == nullptr || quitting)
        return;

    window->getUiComponent()->handleCommandLine (commandLine, UiComponent::LineFrom::handOver);
    window->toFront (true);
    writeToDebugLog ("Handed-over command line done: \"" + commandLine + "\"");
}
