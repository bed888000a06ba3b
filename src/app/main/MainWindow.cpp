#include "app/main/MainWindow.h"
#include "app/main/AppServices.h"
#include "storage/AppSettings.h"
#include "app/crash/CrashReport.h"
#include "app/crash/RunMarker.h"
#include "storage/KeptSettings.h"
#include "app/commands/AppCommands.h"
#include "app/commands/KeyMappingsFile.h"
#include "app/main/UiComponent.h"
#include "app/topbar/ViewBar.h"
#include "engine/AudioCore.h"
#include "ui/toolkit/meters/MeterUpdater.h"
#include "ui/toolkit/windows/StopAllKeys.h"
#include "ui/toolkit/windows/TextFieldKeys.h"
#include "ui/toolkit/looks/UiColours.h"

namespace
{
    // Without real-time scheduling the device's callback waits behind every
    // busy thread of the machine, and audio drops out under load: worth
    // seeing at a glance.
    juce::String describeAudioThread (const GraphProcessor& graph)
    {
        if (graph.getAudioThreadPolicy() < 0)
            return "Audio thread: not running yet";

        if (graph.isAudioThreadRealtime())
            return "Audio thread: real-time (priority " + juce::String (graph.getAudioThreadPriority()) + ")";

        return "Audio thread: NOT real-time (normal priority)";
    }
}

juce::StringArray describeEngineStatus (DataModule& data)
{
    auto* core = data.getAudioCore();
    auto* device = core->getCurrentAudioDevice();
    juce::StringArray lines;

    if (device != nullptr)
    {
        lines.add ("Audio device: " + device->getTypeName() + " / " + device->getName());
        lines.add (juce::String (core->getCurrentSampleRate(), 0) + " Hz, "
                   + juce::String (core->getCurrentBufferSize()) + " samples, "
                   + juce::String (core->getNumActiveInputChannels (false)) + " in / "
                   + juce::String (core->getNumActiveOutputChannels (false)) + " out");
        lines.add (describeAudioThread (*core->getGraphProcessor()));
        // The threads that run, the audio thread among them: fewer than chosen
        // where this process may use few CPUs.
        lines.add ("Processing threads: " + juce::String ((int) core->getProcessingGraph()->getPlayer().getNumThreads() + 1));
        lines.add ("CPU: " + juce::String (core->getCpuUsage() * 100.0, 1) + " %");
    }
    else
    {
        lines.add ("AUDIO DEVICE OFFLINE");

        if (data.getAudioDeviceError().isNotEmpty())
            lines.add (data.getAudioDeviceError());
    }

    return lines;
}

ApplicationWindow::ApplicationWindow()
    : ksMainWindow ("Kestrum", juce::Colour (0xffd3d3d3), juce::DocumentWindow::allButtons)
{
    setBackgroundColour (UiColours::windowBackground);
    setUsingNativeTitleBar (false);
    setResizable (true, false);

    settingsStore = createSettingsStore();
    appSettings = settingsStore.get();
    updateCrashMarkers (*appSettings);

    dataModule = new DataModule();

    uiComponent = new UiComponent (dataModule);
    setContentOwned (uiComponent, true);
    dataModule->getProject()->setUiComponent (uiComponent);
    dataModule->getProject()->setShell (uiComponent);
    setMenuBar (uiComponent);

    centreWithSize (getWidth(), getHeight());
    restoreWindowStateFromString (appSettings->getValue ("MainWindowStateString"));
    setVisible (true);

    // Key presses anywhere in the window reach the commands; the main
    // component has registered them all by now, so the user's own keys can
    // go over their defaults.
    if (commandManager != nullptr)
    {
        commandManager->registerAllCommandsForTarget (this);
        commandManager->setFirstCommandTarget (this);
        addKeyListener (commandManager->getKeyMappings());
        KeyMappingsFile::restore (*commandManager->getKeyMappings());
        textFieldKeys = std::make_unique<TextFieldKeys> (*commandManager);
        stopAllKeys = std::make_unique<StopAllKeys> (*commandManager, AppCommands::stopAllCues);
    }

    dataModule->getProject()->startEmptyProject();
    dataModule->getAudioCore()->resumeProcessing();
    setFullScreenMode (*this, appSettings->getBoolValue ("MainWindowFullScreen", false));

    // The run before ended without a clean quit: its traces are gathered
    // before anything of this run's can change them. A window built outside
    // the application (in a test) belongs to no run of the program.
    if (previousRunCrashed && juce::JUCEApplication::getInstance() != nullptr)
        CrashReport::run();

    // The level meters refresh only while there is a window to show them.
    if (auto* updater = MeterUpdater::getInstance())
        updater->setRunning (true);
}

ApplicationWindow::~ApplicationWindow()
{
    if (auto* updater = MeterUpdater::getInstance())
        updater->setRunning (false);

    stopAllKeys.reset();
    textFieldKeys.reset();

    if (commandManager != nullptr)
    {
        removeKeyListener (commandManager->getKeyMappings());

        if (commandManager->getFirstCommandTarget (0) == this)
            commandManager->setFirstCommandTarget (nullptr);
    }

    setMenuBar (nullptr);

    // The window lets go of the model first; the content's reference is then
    // the last one, so the model goes (saving the audio settings) with it.
    dataModule = nullptr;
    uiComponent = nullptr;
    clearContentComponent();

    if (appSettings == settingsStore.get())
    {
        appSettings->saveIfNeeded();
        appSettings = nullptr;
    }
}

void ApplicationWindow::updateCrashMarkers (SettingsStore& store)
{
    if (store.getIntValue ("AppVerionNumber", -1) < currentVersionNumber)
    {
        store.setValue ("CrashCounter", juce::String());
        store.setValue ("AppVerionNumber", currentVersionNumber);
    }

    // Set from start-up to a clean quit: still set means the last run ended
    // some other way, and still loading that it ended inside a project load.
    previousRunCrashed = store.getBoolValue ("APPRUNNING", false);

    if (previousRunCrashed)
    {
        const auto markedBy = store.getValue ("RunningProcess");

        // Another program runs on these settings (started beside this one,
        // or this one could not take the instance lock): its run goes on.
        if (RunMarker::isRunning (markedBy))
            previousRunCrashed = false;
        else if (unsavedQuit = KeptSettings::findQuit (markedBy); unsavedQuit.isNotEmpty())
            previousRunCrashed = false;
    }

    if (previousRunCrashed)
    {
        store.setValue ("CrashCounter", store.getIntValue ("CrashCounter", 0) + 1);

        // The project that was loading is not reopened by itself: it may be
        // what brought the program down.
        if (store.getBoolValue ("PROJECTLOADING", false))
        {
            reopeningStopped = store.getBoolValue ("OpenProjectOnStartup", false);
            store.setValue ("OpenProjectOnStartup", juce::String());
        }
    }

    store.setValue ("APPRUNNING", true);
    store.setValue ("RunningProcess", RunMarker::thisRun());
    store.saveIfNeeded();
}

juce::ApplicationCommandTarget* ApplicationWindow::getNextCommandTarget()
{
    return uiComponent;
}

void ApplicationWindow::getCommandInfo (juce::CommandID id, juce::ApplicationCommandInfo& info)
{
    if (uiComponent != nullptr)
        uiComponent->getCommandInfo (id, info);
}

juce::Rectangle<int> ApplicationWindow::getTopBarOnScreen() const
{
    auto* bar = uiComponent != nullptr ? uiComponent->getViewBar() : nullptr;
    return bar != nullptr && bar->isShowing() ? bar->getScreenBounds() : juce::Rectangle<int>();
}

void ApplicationWindow::closeButtonPressed()
{
    if (appSettings != nullptr)
    {
        appSettings->setValue ("MainWindowFullScreen", isInFullScreenMode());
        appSettings->setValue ("MainWindowStateString", getWindowStateAsString());
    }

    // Closing the window quits the program; a window living outside the
    // application (in a test) has nobody to ask, and simply stays.
    if (auto* app = juce::JUCEApplication::getInstance())
        app->systemRequestedQuit();
}
