#include "AppWindowRig.h"
#include "storage/AppSettings.h"
#include "app/main/ApplicationLooks.h"
#include "app/main/Kestrum2Application.h"
#include "app/main/MainWindow.h"
#include "app/main/UiComponent.h"
#include "engine/AudioCore.h"
#include "project/ProjectDialogs.h"
#include "project/ProjectRig.h"
#include "project/files/ProjectStream.h"
#include "processors/snapshots/GlobalSnapshotList.h"
#include "support/JackServer.h"
#include "support/UiTestHarness.h"
#include "ui/toolkit/meters/MeterUpdater.h"
#include "ui/toolkit/looks/UiColours.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>

#include <pthread.h>
#include <sched.h>

// The main window as the application builds it: it opens the settings store in
// the (redirected) settings folder, builds the model, opens the audio device of
// the private JACK server and shows itself.
TEST (ApplicationWindow, OpensShowsTheRunningDeviceAndCloses)
{
    if (std::getenv ("DISPLAY") == nullptr)
        KS_MISSING_DEPENDENCY() << "needs a display (run under xvfb-run)";

    // The settings folder lies below XDG_CONFIG_HOME, the test's temporary folder.
    const auto* tempFolder = std::getenv ("XDG_CONFIG_HOME");
    ASSERT_NE (tempFolder, nullptr);
    const auto settingsRoot = juce::File (juce::String (tempFolder));

    JackServer jack;
    ASSERT_TRUE (jack.isRunning()) << jack.getProblem();

    // The looks go in first, as the application's start-up installs them.
    ApplicationLooks looks;
    ASSERT_NE (specialLooks, nullptr);
    EXPECT_EQ (&juce::LookAndFeel::getDefaultLookAndFeel(), &looks.getDefaultLook());

    // The program's meter updater exists before the window, idle.
    MeterUpdater meters;
    ASSERT_EQ (MeterUpdater::getInstance(), &meters);
    EXPECT_FALSE (meters.isTimerRunning());

    auto window = std::make_unique<ApplicationWindow>();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (200);
    EXPECT_EQ (mainWindow, window.get());
    EXPECT_TRUE (meters.isTimerRunning());

    EXPECT_TRUE (window->isShowing());
    ASSERT_NE (window->getUiComponent(), nullptr);
    EXPECT_EQ (window->getContentComponent(), window->getUiComponent());
    EXPECT_EQ (window->getTitleBarHeight(), 23);

    // The content takes 80 % of the main display's user area.
    const auto area = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea;
    EXPECT_EQ (window->getUiComponent()->getWidth(), juce::roundToInt (area.getWidth() * 0.8));
    EXPECT_EQ (window->getUiComponent()->getHeight(), juce::roundToInt (area.getHeight() * 0.8));

    ASSERT_NE (appSettings, nullptr);
    EXPECT_TRUE (appSettings->getFile().isAChildOf (settingsRoot)) << appSettings->getFile().getFullPathName();
    EXPECT_TRUE (appSettings->getBoolValue ("APPRUNNING", false));

    auto* data = window->getDataModule();
    ASSERT_NE (data, nullptr);
    EXPECT_EQ (data->getAudioDeviceError(), juce::String());

    auto* device = data->getAudioCore()->getCurrentAudioDevice();
    ASSERT_NE (device, nullptr);
    EXPECT_EQ (device->getTypeName(), juce::String ("JACK"));
    EXPECT_EQ (data->getAudioCore()->getCurrentSampleRate(), 48000.0);
    EXPECT_EQ (data->getAudioCore()->getCurrentBufferSize(), 256);

    // Without an application object the close button has nobody to ask.
    window->closeButtonPressed();

    window.reset();
    EXPECT_EQ (appSettings, nullptr);
    EXPECT_EQ (mainWindow, nullptr);
    EXPECT_FALSE (meters.isTimerRunning());
}

// The main window in the program's look, on the real (virtual) screen: the
// screenshot stays in the build folder for a reader to look at.
TEST (ApplicationWindow, ShowsTheProgramsLookOnScreen)
{
    KS_REQUIRE_DISPLAY();

    JackServer jack;
    ASSERT_TRUE (jack.isRunning()) << jack.getProblem();

    ApplicationLooks looks;
    auto window = std::make_unique<ApplicationWindow>();
    window->toFront (true);
    // The live cue list's view without a list: an empty ground in the centre.
    window->getUiComponent()->setViewMode (2);
    ui::pumpMessages (500);

    const auto screenshot = juce::File (KESTRUM_SCREENSHOT_FOLDER).getChildFile ("main-window.png");
    ASSERT_TRUE (ui::takeScreenshot (screenshot)) << "imagemagick's import could not take a screenshot";

    const auto screen = juce::ImageFileFormat::loadFrom (screenshot);
    ASSERT_TRUE (screen.isValid());

    // The title bar's three dots, and the window's own background below it.
    const auto origin = window->getScreenPosition() + window->getTitleBarArea().getPosition();
    const std::pair<int, juce::Colour> dots[] = {
        { 9, juce::Colour (0xff29aae1) }, { 19, juce::Colour (0xfff300ff) }, { 29, UiColours::accent }
    };

    for (const auto& [x, colour] : dots)
        EXPECT_TRUE (ui::pixelIs (screen, origin.x + x, origin.y + 12, colour, 4));

    const auto titleBar = window->isActiveWindow() ? UiColours::titleBar : UiColours::titleBar.brighter (0.1f);
    EXPECT_TRUE (ui::pixelIs (screen, origin.x + 2, origin.y + 12, titleBar, 4));

    // The top bar's texts are written: text appears at all.
    auto* content = window->getUiComponent();
    const auto top = content->getScreenBounds().withHeight (30);
    auto written = 0;

    for (int y = top.getY(); y < top.getBottom(); ++y)
        written += ui::countInRow (screen, y, top.getX(), top.getRight(), juce::Colours::white, 16);

    EXPECT_GT (written, 100);

    const auto centre = content->getScreenBounds().getCentre();
    EXPECT_TRUE (ui::pixelIs (screen, centre.x, centre.y, juce::Colour (0xff1c1c20), 4)) << "the empty centre";

    window.reset();
}

// The status tells whether the device runs its audio thread real-time: under
// a real-time JACK server (as scripts/run.sh starts it where it may) it does,
// under one started with --no-realtime it does not.
TEST (ApplicationWindow, TheStatusSaysWhetherTheAudioThreadRunsRealtime)
{
    KS_REQUIRE_DISPLAY();

    const auto* tempFolder = std::getenv ("XDG_CONFIG_HOME");
    ASSERT_NE (tempFolder, nullptr);
    setenv ("HOME", tempFolder, 1);

    bool systemAllowsRealtime = false;
    std::thread probe ([&] {
        sched_param param {};
        param.sched_priority = 10;
        systemAllowsRealtime = pthread_setschedparam (pthread_self(), SCHED_FIFO, &param) == 0;
    });
    probe.join();

    const struct
    {
        bool realtimeServer;
        const char* expected;
    } cases[] = {
        { false, "Audio thread: NOT real-time (normal priority)" },
        { true, systemAllowsRealtime ? "Audio thread: real-time (priority " : "Audio thread: NOT real-time (normal priority)" },
    };

    ApplicationLooks looks;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.realtimeServer ? "real-time server" : "server without real-time");
        JackServer jack (c.realtimeServer);
        ASSERT_TRUE (jack.isRunning()) << jack.getProblem();

        auto window = std::make_unique<ApplicationWindow>();
        auto* data = window->getDataModule();
        ASSERT_NE (data->getAudioCore()->getCurrentAudioDevice(), nullptr);
        ASSERT_TRUE (ui::pumpUntil ([&] { return data->getAudioCore()->getGraphProcessor()->getAudioThreadPolicy() >= 0; }));

        const auto status = describeEngineStatus (*data);
        EXPECT_TRUE (status.joinIntoString ("\n").contains (c.expected)) << status.joinIntoString ("\n");
        window.reset();
    }
}


// The main component gives the model its global snapshot list: a project
// opened and saved again keeps its global snapshots.
TEST (MainComponent, AProjectKeepsItsGlobalSnapshotsWhenOpenedAndSaved)
{
    KS_REQUIRE_DISPLAY();
    AppWindowRig rig;
    ASSERT_TRUE (rig.jack.isRunning()) << rig.jack.getProblem();

    auto* snapshots = rig.window->getDataModule()->getGlobalSnapshotList();
    ASSERT_NE (snapshots, nullptr);
    snapshots->createSnapshotWithDialog ("Verse");
    snapshots->createSnapshotWithDialog ("Chorus");

    const auto show = rig.folder.getChildFile ("My Show.rack2");
    ASSERT_TRUE (rig.project().doSaveProject (show, true, false));
    ASSERT_EQ (countSavedSnapshots (show), 2);

    ASSERT_TRUE (rig.project().closeProject (show));
    EXPECT_EQ (snapshots->getNumSnapshots(), 2);

    const auto again = rig.folder.getChildFile ("Saved Again.rack2");
    ASSERT_TRUE (rig.project().doSaveProject (again, true, false));
    EXPECT_EQ (countSavedSnapshots (again), 2);
}

// While a close tears the rig down the main component takes no input, and
// while a load builds it the level meters rest; both come back afterwards.
TEST (MainComponent, RestsDuringACloseAndALoad)
{
    KS_REQUIRE_DISPLAY();
    AppWindowRig rig;
    ASSERT_TRUE (rig.jack.isRunning()) << rig.jack.getProblem();

    struct EnablementProbe : public juce::Component
    {
        void enablementChanged() override { states.add (isEnabled()); }
        juce::Array<bool> states;
    } probe;

    auto* ui = rig.window->getUiComponent();
    ui->addChildComponent (probe);

    juce::StringArray metersDuringSteps;
    const auto previousProgress = ProjectDialogs::showProgress;
    ProjectDialogs::showProgress = [&] (const juce::String& step)
    {
        if (step.isNotEmpty())
            metersDuringSteps.add (step + (rig.meters.isTimerRunning() ? ": running" : ": still"));
    };

    const auto show = rig.folder.getChildFile ("Show.rack2");
    ASSERT_TRUE (rig.project().doSaveProject (show, false, false));
    const auto loaded = rig.project().closeProject (show);
    ProjectDialogs::showProgress = previousProgress;
    ui->removeChildComponent (&probe);

    ASSERT_TRUE (loaded);
    EXPECT_EQ (probe.states, juce::Array<bool> (false, true));
    EXPECT_TRUE (ui->isEnabled());
    EXPECT_TRUE (metersDuringSteps.contains ("Globalsnapshots: still")) << metersDuringSteps.joinIntoString (", ");
    EXPECT_TRUE (rig.meters.isTimerRunning());
}

// A quit of a changed project asks to save; Cancel keeps the program running
// with its clean-run marker set, so a crash later in this run still counts.
TEST (Application, CancellingTheSaveQuestionKeepsTheProgramRunning)
{
    KS_REQUIRE_DISPLAY();
    JackServer jack;
    ASSERT_TRUE (jack.isRunning()) << jack.getProblem();

    Kestrum2Application app;
    app.initialise ({});
    ASSERT_NE (app.getMainWindow(), nullptr);
    ASSERT_NE (debugLogger, nullptr);
    app.getMainWindow()->getDataModule()->getProject()->setChanged();

    juce::String question;
    ui::whenModal ([&question] (juce::Component& modal)
    {
        if (auto* box = dynamic_cast<juce::AlertWindow*> (&modal))
            question = box->getName();

        ui::pressButton (modal, "Cancel");
    });
    app.systemRequestedQuit();

    EXPECT_EQ (question, "Save Project?");
    ASSERT_NE (app.getMainWindow(), nullptr);
    EXPECT_TRUE (app.getMainWindow()->isShowing());
    EXPECT_EQ (appSettings->getValue ("APPRUNNING"), "1");

    const auto log = getSettingsFolderFile ("CrashLogs/debuglog.log");
    app.shutdown();
    EXPECT_FALSE (log.exists());
}

// A program that ended before its start-up (a second instance that handed its
// command line over) leaves the running one's debug log alone.
TEST (Application, ShutdownWithoutStartUpTouchesNothing)
{
    const auto log = getSettingsFolderFile ("CrashLogs/debuglog.log");
    ASSERT_TRUE (log.replaceWithText ("the running program's log\n"));

    {
        Kestrum2Application app;
        app.shutdown();
    }

    EXPECT_TRUE (log.existsAsFile());
    log.deleteFile();
}

// A second program's command line names the same files from another folder.
TEST (Application, MakesTheCommandLineAbsolute)
{
    const auto folder = juce::File::getCurrentWorkingDirectory();
    EXPECT_EQ (Kestrum2Application::makeAbsoluteCommandLine ({ "Show.rack2" }), folder.getChildFile ("Show.rack2").getFullPathName());
    EXPECT_EQ (Kestrum2Application::makeAbsoluteCommandLine ({ "shows/My Show.rack2" }),
               folder.getChildFile ("shows/My Show.rack2").getFullPathName().quoted());
    EXPECT_EQ (Kestrum2Application::makeAbsoluteCommandLine ({ "/abs/x.rack2" }), "/abs/x.rack2");
    EXPECT_EQ (Kestrum2Application::makeAbsoluteCommandLine ({}), "");
}
