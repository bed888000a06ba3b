#include "app/AppSettings.h"
#include "app/ApplicationLooks.h"
#include "app/MainWindow.h"
#include "engine/AudioCore.h"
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
        GTEST_SKIP() << "needs a display (run under xvfb-run)";

    // JUCE puts the settings folder below $HOME/.config whatever XDG_CONFIG_HOME
    // says (it reads that name only from ~/.config/user-dirs.dirs), so HOME is
    // moved into the test's temporary folder as well.
    const auto* tempFolder = std::getenv ("XDG_CONFIG_HOME");
    ASSERT_NE (tempFolder, nullptr);
    setenv ("HOME", tempFolder, 1);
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
    EXPECT_NE (window->getContentComponent(), nullptr);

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

    const auto* tempFolder = std::getenv ("XDG_CONFIG_HOME");
    ASSERT_NE (tempFolder, nullptr);
    setenv ("HOME", tempFolder, 1);

    JackServer jack;
    ASSERT_TRUE (jack.isRunning()) << jack.getProblem();

    ApplicationLooks looks;
    auto window = std::make_unique<ApplicationWindow>();
    window->toFront (true);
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
    EXPECT_TRUE (ui::pixelIs (screen, origin.x + 10, origin.y + window->getHeight() - 20,
                              UiColours::windowBackground, 4));

    // The engine's status is written in the content: text appears at all.
    auto written = 0;

    for (int y = origin.y + 40; y < origin.y + 140; ++y)
        written += ui::countInRow (screen, y, origin.x, origin.x + 400, juce::Colours::white, 16);

    EXPECT_GT (written, 100);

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
