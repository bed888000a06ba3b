#include "app/AppSettings.h"
#include "app/MainWindow.h"
#include "engine/AudioCore.h"
#include "support/JackServer.h"

#include <gtest/gtest.h>

#include <cstdlib>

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

    auto window = std::make_unique<ApplicationWindow>();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (200);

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
}
