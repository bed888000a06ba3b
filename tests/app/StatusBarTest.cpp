#include "app/topbar/DSPlogComp.h"
#include "app/topbar/StatusBar.h"
#include "control/ControllerManager.h"
#include "cues/lists/CueList.h"
#include "cues/lists/CueListManager.h"
#include "cues/CueTestSupport.h"
#include "engine/AudioCore.h"
#include "engine/graph/GraphProcessor.h"
#include "project/DataModule.h"
#include "support/JackServer.h"
#include "support/TemporarySettings.h"
#include "support/TestAudioDeviceType.h"
#include "support/UiTestHarness.h"
#include "ui/toolkit/looks/UiColours.h"

#include <gtest/gtest.h>

#include <algorithm>

// The status bar on a model without a window; its timer is left to itself
// (2000 ms) and each test ticks it by hand with loads of its own choosing.
namespace
{
struct StatusRig
{
    // The bar measures a device that runs: a test device unless asked for none.
    explicit StatusRig (bool withDevice = true)
    {
        if (withDevice)
        {
            auto& core = *data->getAudioCore();
            core.addAudioDeviceType (std::make_unique<TestAudioDeviceType> (2, 2));
            EXPECT_EQ (core.initialise (2, 2, nullptr, false, "Test Device"), juce::String());
        }

        bar.setDataModule (*data);
        bar.measure = [this] { return StatusBar::Measurement { load, overruns }; };
    }

    ~StatusRig() { data->getAudioCore()->closeAudioDevice(); }

    void tick (double newLoad, int overrunCount = 0)
    {
        load = newLoad;
        overruns = overrunCount;
        bar.timerCallback();
    }

    juce::Colour barColour() { return bar.getLoadBar().findColour (juce::Slider::thumbColourId); }

    TemporarySettings settings;
    DataModule::Ptr data { new DataModule (false) };
    StatusBar bar { *data };
    double load = 0.0;
    int overruns = 0;
};
} // namespace

TEST (StatusBar, ColoursTheLoadWithHysteresis)
{
    const auto blue = juce::Colour (StatusBar::initialBarColour);
    const auto pink = UiColours::attention;
    // 0x99eb3f brightened by 0.4: each channel 255 - (255 - c) / 1.4.
    const auto green = juce::Colour (0xffb6f075);
    EXPECT_EQ (StatusBar::getRecoveredColour(), green);

    const struct
    {
        const char* what;
        std::vector<double> loads;
        juce::Colour expected;
    } cases[] = {
        { "a first load in between", { 0.8 }, blue },
        { "exactly the upper threshold", { 0.9 }, blue },
        { "overloaded", { 0.95 }, pink },
        { "overloaded, then in between", { 0.95, 0.8 }, pink },
        { "overloaded, then exactly the lower threshold", { 0.95, 0.75 }, pink },
        { "overloaded, then recovered", { 0.95, 0.8, 0.7 }, green },
        { "recovered, then in between", { 0.95, 0.7, 0.85 }, green },
        { "overloaded again", { 0.95, 0.7, 0.91 }, pink },
        { "a low load from the start", { 0.1 }, blue },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        StatusRig rig;

        for (auto load : c.loads)
            rig.tick (load);

        EXPECT_EQ (rig.barColour(), c.expected);
    }
}

TEST (StatusBar, ShowsTheLoadBufferAndRate)
{
    StatusRig rig (false);
    // No device: never the figures of one that does not run.
    rig.tick (0.125);
    EXPECT_EQ (rig.bar.getDspLabel().getText(), "NO AUDIO DEVICE");
    EXPECT_DOUBLE_EQ (rig.bar.getLoadBar().getValue(), 0.0);

    // The device's own figures, once it says it changed.
    auto& core = *rig.data->getAudioCore();
    core.addAudioDeviceType (std::make_unique<TestAudioDeviceType> (2, 2));
    ASSERT_EQ (core.initialise (2, 2, nullptr, false, "Test Device"), juce::String());
    ui::pumpMessages (50);
    rig.tick (0.125);
    EXPECT_DOUBLE_EQ (rig.bar.getLoadBar().getValue(), 0.125 * 105.0);

    // Past about 0.952 the bar is full; a load over 1 counts as 1.
    rig.tick (0.96);
    EXPECT_DOUBLE_EQ (rig.bar.getLoadBar().getValue(), 100.0);
    rig.tick (1.7);
    EXPECT_TRUE (rig.bar.getDspLabel().getText().startsWith ("100.0%\nBuffer:")) << rig.bar.getDspLabel().getText();
    EXPECT_DOUBLE_EQ (rig.data->getAndResetPeakLoad(), 1.0);

    for (auto [rate, text] : { std::pair { 44100.0, "12.5%\nBuffer:256 @ 44.1" }, std::pair { 48000.0, "12.5%\nBuffer:256 @ 48" } })
    {
        auto setup = core.getAudioDeviceSetup();
        setup.sampleRate = rate;
        setup.bufferSize = 256;
        ASSERT_EQ (core.setAudioDeviceSetup (setup, true), juce::String());
        ui::pumpMessages (50);
        rig.tick (0.125);
        EXPECT_EQ (rig.bar.getDspLabel().getText(), juce::String (text));
    }

    // Offline: the readout says so and the history rests.
    const auto position = rig.bar.getHistoryWritePosition();
    core.setOfflineMode (true);
    rig.tick (0.5);
    EXPECT_EQ (rig.bar.getDspLabel().getText(), "AUDIO DEVICE OFFLINE");
    EXPECT_EQ (rig.bar.getHistoryWritePosition(), position);
    core.setOfflineMode (false);
    core.closeAudioDevice();
}

// The real device's load, measured by the device manager while the private
// JACK server runs the graph.
TEST (StatusBar, ReadsTheRunningDevicesLoad)
{
    JackServer jack;
    ASSERT_TRUE (jack.isRunning()) << jack.getProblem();
    TemporarySettings settings;
    DataModule::Ptr data { new DataModule (false) };
    auto& core = *data->getAudioCore();
    core.getAvailableDeviceTypes();
    core.setCurrentAudioDeviceType ("JACK", true);
    core.initialise (2, 2, JackServer::makeAudioSettings().get(), false);
    ASSERT_NE (core.getCurrentAudioDevice(), nullptr);
    core.resumeProcessing();

    {
        StatusBar bar (*data);
        bar.setDataModule (*data);
        core.sendChangeMessage();
        ui::pumpMessages (300);
        bar.timerCallback();

        const auto load = bar.getLoadHistory()[0];
        EXPECT_GE (load, 0.0);
        EXPECT_LE (load, 1.0);
        EXPECT_TRUE (bar.getDspLabel().getText().endsWith ("%\nBuffer:256 @ 48")) << bar.getDspLabel().getText();

        // Hovering the load tells how the device runs, real-time or not.
        EXPECT_TRUE (bar.getLoadBar().getTooltip().contains ("Audio thread: ")) << bar.getLoadBar().getTooltip();
        EXPECT_EQ (bar.getDspLabel().getTooltip(), bar.getLoadBar().getTooltip());
    }

    core.closeAudioDevice();
}

TEST (StatusBar, FollowsTheCuesTheTempoAndTheProject)
{
    StatusRig rig;
    auto& cues = *rig.data->getCueListManager();

    // No armed list: both cue fields empty and dimmed.
    cues.notifyCueListListeners();
    ui::pumpMessages (20);

    for (auto* label : { &rig.bar.getActiveCueLabel(), &rig.bar.getNextCueLabel() })
    {
        EXPECT_EQ (label->getText(), juce::String());
        EXPECT_FLOAT_EQ (label->getAlpha(), 0.4f);
    }

    EXPECT_EQ (rig.bar.getProjectLabel().getText(), "No Project");

    auto* list = cues.addCueList();
    auto* intro = new cuetest::RecordingCue ("Intro");
    auto* verse = new cuetest::RecordingCue ("Verse");
    list->insertCue (intro, 0, false);
    list->insertCue (verse, 1, false);
    intro->setCueNumber ("3");
    verse->setCueNumber ("4");
    list->setNextCue (intro);

    cues.fireNextCue();
    ASSERT_TRUE (ui::pumpUntil ([&] { return rig.bar.getActiveCueLabel().getText() == "3 Intro"; }));
    EXPECT_FLOAT_EQ (rig.bar.getActiveCueLabel().getAlpha(), 1.0f);
    EXPECT_EQ (rig.bar.getNextCueLabel().getText(), "4 Verse");
    EXPECT_FLOAT_EQ (rig.bar.getNextCueLabel().getAlpha(), 1.0f);

    // Typed tempi: what the transport refuses leaves the tempo, and the label
    // shows the tempo as it stands.
    auto& transport = *rig.data->getAudioCore()->getGraphProcessor();
    const auto typed = (double) 128.26f;
    const char* entries[] = { "128.26", "abc", "0", "1e39", "-5", "nan", "1000" };

    for (auto* entry : entries)
    {
        SCOPED_TRACE (entry);
        rig.bar.getTempoLabel().setText (entry, juce::sendNotificationSync);
        ui::pumpMessages (20);
        EXPECT_EQ (transport.getTempo(), typed);
        EXPECT_EQ (rig.bar.getTempoLabel().getText(), "128.3");
    }
}

TEST (StatusBar, KeepsTwentyMinutesOfLoadAndMarksOverrunsOnlyWhenAsked)
{
    StatusRig rig;
    EXPECT_FALSE (rig.bar.getShowDspOverruns());

    // 700 ticks, overruns growing all the while but not shown: the oldest 100
    // have been written over, no overrun is marked. The last 50 are full load.
    for (int i = 0; i < 700; ++i)
        rig.tick (i >= 650 ? 1.0 : 0.0, 3 + i);

    EXPECT_EQ (rig.bar.getHistoryWritePosition(), 100);
    EXPECT_EQ (rig.bar.getLoadHistory()[99], 1.0);
    EXPECT_EQ (std::count (rig.bar.getOverrunHistory().begin(), rig.bar.getOverrunHistory().end(), 1.0), 0);

    DSPlogComp graph (rig.bar);
    graph.setSize (600, 120);

    // The toggle writes the setting at once, to the file as well.
    graph.getDeviceLogToggle().triggerClick();
    ui::pumpMessages (20);
    EXPECT_TRUE (rig.bar.getShowDspOverruns());
    EXPECT_TRUE (appSettings->getFile().loadFileAsString().contains ("ShowDSPoverruns"));
    EXPECT_TRUE (appSettings->getBoolValue ("ShowDSPoverruns", false));

    // From here each tick with more overruns than the last is marked.
    for (int i = 0; i < 50; ++i)
        rig.tick (0.0, 1000 + i);

    EXPECT_EQ (rig.bar.getOverrunHistory()[100], 1.0);
    rig.tick (0.0, 1049);
    EXPECT_EQ (rig.bar.getOverrunHistory()[150], 0.0) << "no new overruns";

    // The curve has 600 points between its two corners.
    const auto curve = DSPlogComp::makeCurve (rig.bar.getLoadHistory(), rig.bar.getHistoryWritePosition());
    int points = 0;

    for (juce::Path::Iterator it (curve); it.next();)
        points += it.elementType == juce::Path::Iterator::lineTo ? 1 : 0;

    EXPECT_EQ (points, 1 + StatusBar::historySize + 1);

    // Painted, newest at the right: the 50 marked overruns as a pink block at
    // the right edge, the 50 full loads before them in green, nothing older.
    const auto image = ui::paintComponent (graph);
    ui::saveImage (image, "dsp-log.png");
    EXPECT_TRUE (ui::pixelIs (image, 575, 60, UiColours::attention, 8)) << "the overruns";
    EXPECT_TRUE (ui::pixelIs (image, 525, 60, juce::Colour (0xffa3e963), 8)) << "the full load";
    EXPECT_FALSE (ui::pixelIs (image, 300, 60, juce::Colour (0xffa3e963), 30));
    EXPECT_FALSE (ui::pixelIs (image, 300, 60, UiColours::attention, 30));
}
