#include "../processors/FadingProcessor.h"
#include "../support/UiTestHarness.h"
#include "project/DataModule.h"
#include "ui/toolkit/meters/LevelMeter.h"
#include "ui/toolkit/meters/MIDILedMeter.h"
#include "ui/toolkit/meters/MeterUpdater.h"
#include "ui/toolkit/looks/UiColours.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace
{
// A processor playing blocks of a fixed peak on every channel; the meters read
// its own MeterSource, as they do in the program.
struct PlayingProcessor
{
    explicit PlayingProcessor (int channels = 2) : processor (*data, channels)
    {
        processor.prepareToPlay (48000.0, blockSize);
    }

    void play (float peak, int blocks = 1)
    {
        juce::AudioBuffer<float> block (processor.getTotalNumOutputChannels(), blockSize);
        juce::MidiBuffer midi;

        for (int i = 0; i < blocks; ++i)
        {
            block.clear();

            if (peak > 0.0f)
                for (int ch = 0; ch < block.getNumChannels(); ++ch)
                    block.setSample (ch, 7, peak);

            processor.processBlock (block, midi);
        }
    }

    void playMidi (bool withNote)
    {
        juce::AudioBuffer<float> block (processor.getTotalNumOutputChannels(), blockSize);
        block.clear();
        juce::MidiBuffer midi;

        if (withNote)
            midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);

        processor.processBlock (block, midi);
    }

    MeterSource& source() { return processor; }

    static constexpr int blockSize = 64;
    DataModule::Ptr data { new DataModule (false) };
    FadingProcessor processor;
};

struct MeterRig
{
    explicit MeterRig (int channels = 2, int width = 32, int height = 100, bool inputSide = false)
        : playing (channels), meter (inputSide)
    {
        meter.setSize (width, height);
        meter.setSource (&playing.source());
    }

    void tick() { updater.timerCallback(); }

    MeterUpdater updater; // before the meter, which registers with it
    PlayingProcessor playing;
    LevelMeter meter;
};

int litSegments (const LevelMeter& meter, float level)
{
    return juce::roundToInt ((meter.getHeight() - meter.levelToY (level)) / meter.getSegmentHeight());
}
} // namespace

TEST (LevelMeter, ShownLevelsDecayByTheRefreshFactorAndSnapToZero)
{
    MeterRig rig;
    ASSERT_EQ (rig.updater.getNumMeters(), 1);

    rig.playing.play (0.5f);
    rig.tick();
    EXPECT_FLOAT_EQ (rig.meter.getShownLevel (0), 0.5f);
    EXPECT_FALSE (rig.meter.isClipped (0));

    // Long silence takes the source's own slower decay out of the picture.
    rig.playing.play (0.0f, 300);
    float expected = 0.5f;

    for (int refresh = 0; refresh < 60; ++refresh)
    {
        rig.tick();
        expected *= 0.85f;
        ASSERT_FLOAT_EQ (rig.meter.getShownLevel (0), expected < 0.0001f ? 0.0f : expected) << "refresh " << refresh;
    }

    EXPECT_EQ (rig.meter.getShownLevel (0), 0.0f);
    EXPECT_EQ (rig.meter.getShownLevel (1), 0.0f);
}

TEST (LevelMeter, ClipMarkLatchesAboveTheThresholdAndAReleaseClearsIt)
{
    struct Case { float peak; bool clips; float shown; };

    for (const auto& c : { Case { 0.979f, false, 0.979f }, Case { 0.98f, true, 0.98f }, Case { 1.5f, true, 1.0f } })
    {
        MeterRig rig;
        rig.playing.play (c.peak);
        rig.tick();
        EXPECT_EQ (rig.meter.isClipped (0), c.clips) << c.peak;
        EXPECT_FLOAT_EQ (rig.meter.getShownLevel (0), c.shown) << c.peak;

        // The mark stays after the level has fallen.
        rig.playing.play (0.0f, 300);

        for (int i = 0; i < 10; ++i)
            rig.tick();

        EXPECT_EQ (rig.meter.isClipped (0), c.clips) << c.peak;
    }
}

TEST (LevelMeter, AClickOnTheMeterClearsTheClipMarks)
{
    KS_REQUIRE_DISPLAY();
    MeterRig rig;
    rig.playing.play (1.0f);
    rig.tick();
    ASSERT_TRUE (rig.meter.isClipped (0) && rig.meter.isClipped (1));

    ui::TestWindow shown (rig.meter);
    const auto centre = ui::screenCentreOf (rig.meter);
    ui::clickAt (centre.x, centre.y);
    EXPECT_TRUE (ui::pumpUntil ([&] { return ! rig.meter.isClipped (0); }));
    EXPECT_FALSE (rig.meter.isClipped (1));
}

TEST (LevelMeter, OnlyTheFirstSixteenChannelsAreUpdatedAndShown)
{
    MeterRig rig (20, 160, 100);
    ASSERT_EQ (rig.meter.getNumShownChannels(), 20);
    EXPECT_FLOAT_EQ (rig.meter.getChannelWidth(), 10.0f);

    rig.playing.play (0.5f);
    rig.tick();
    EXPECT_FLOAT_EQ (rig.meter.getShownLevel (15), 0.5f);
    EXPECT_EQ (rig.meter.getShownLevel (16), 0.0f);
    EXPECT_EQ (rig.meter.getShownLevel (19), 0.0f);

    // Narrow meters keep 2-pixel columns.
    rig.meter.setSize (20, 100);
    EXPECT_FLOAT_EQ (rig.meter.getChannelWidth(), 2.0f);
}

TEST (LevelMeter, ASideWithoutChannelsHidesTheMeterUntilChannelsArrive)
{
    MeterRig rig;
    EXPECT_TRUE (rig.meter.isVisible());

    rig.playing.source().setNumChannels (2, 0);
    rig.playing.source().dispatchPendingMessages();
    EXPECT_FALSE (rig.meter.isVisible());
    EXPECT_EQ (rig.meter.getNumShownChannels(), 0);

    rig.playing.source().setNumChannels (2, 4);
    rig.playing.source().dispatchPendingMessages();
    EXPECT_TRUE (rig.meter.isVisible());
    EXPECT_EQ (rig.meter.getNumShownChannels(), 4);
    EXPECT_FLOAT_EQ (rig.meter.getChannelWidth(), 8.0f);

    rig.meter.setSource (nullptr);
    EXPECT_FALSE (rig.meter.isVisible());
}

TEST (LevelMeter, LevelToYLightsSegmentsByTheFourthRoot)
{
    MeterRig rig (2, 32, 180);
    struct Case { float level; int lit; };

    for (const auto& c : { Case { 0.0f, 0 }, Case { 0.0001f, 2 }, Case { 0.01f, 6 }, Case { 0.5f, 15 }, Case { 1.0f, 18 }, Case { 4.0f, 18 } })
        EXPECT_EQ (litSegments (rig.meter, c.level), c.lit) << c.level;

    rig.meter.setSize (32, 100);
    EXPECT_EQ (rig.meter.levelToY (1.0f), 10);
    rig.meter.setSize (32, 90);
    EXPECT_EQ (rig.meter.levelToY (1.0f), 0);
}

TEST (LevelMeter, PaintsSegmentsInTheSideColourAndTheClipMark)
{
    const juce::Colour background (0xff1f1f1f);

    {
        // Full scale at height 100: the column starts at row 12, its clip rows stay hidden.
        MeterRig rig (1, 32, 100);
        rig.playing.play (0.97f);
        rig.tick();
        const auto image = ui::paintComponent (rig.meter);
        EXPECT_TRUE (ui::pixelIs (image, 16, 3, background));
        EXPECT_TRUE (ui::pixelIs (image, 16, 50, UiColours::output));
        EXPECT_TRUE (ui::pixelIs (image, 0, 50, juce::Colours::black)); // the column's frame
        EXPECT_EQ (ui::countInColumn (image, 16, 0, 100, UiColours::attention), 0);
    }
    {
        // At height 90 rows 2 to 5 of the column show the clip colour.
        MeterRig rig (1, 32, 90, true);
        rig.playing.play (0.97f);
        rig.tick();
        const auto image = ui::paintComponent (rig.meter);
        EXPECT_EQ (ui::countInColumn (image, 16, 0, 90, UiColours::attention), 4);
        EXPECT_TRUE (ui::pixelIs (image, 16, 50, UiColours::input));
    }
    {
        // A latched clip fills the top segment of the channel.
        MeterRig rig (2, 32, 100);
        rig.playing.play (1.0f);
        rig.tick();
        const auto image = ui::paintComponent (rig.meter);
        EXPECT_TRUE (ui::pixelIs (image, 8, 3, UiColours::attention));
        EXPECT_TRUE (ui::pixelIs (image, 24, 3, UiColours::attention));
        EXPECT_TRUE (ui::pixelIs (image, 8, 50, UiColours::output));
    }
}

TEST (LevelMeter, RefreshesWhileTheAudioSideWritesAndTheChannelCountChanges)
{
    // Run under ThreadSanitizer: the levels are written by the audio thread
    // while the message thread refreshes, and resizes the source's lists.
    MeterRig rig (8);
    std::atomic<bool> stop { false };

    std::thread audio ([&]
    {
        while (! stop)
            rig.playing.play (0.6f);
    });

    for (int i = 0; i < 400; ++i)
    {
        rig.tick();

        if (i % 40 == 0)
        {
            rig.playing.source().setNumChannels (8, 1 + (i / 40) % 8);
            rig.playing.source().dispatchPendingMessages();
        }
    }

    stop = true;
    audio.join();
    EXPECT_EQ (rig.meter.getNumShownChannels(), rig.playing.source().getNumChannels (false));
}

TEST (MIDILedMeter, FadesOverEightTicksAfterMidiStops)
{
    juce::DrawableRectangle onImage, offImage;
    onImage.setRectangle (juce::Parallelogram<float> (juce::Rectangle<float> (0, 0, 10, 10)));
    onImage.setFill (juce::Colours::blue);
    offImage.setRectangle (juce::Parallelogram<float> (juce::Rectangle<float> (0, 0, 10, 10)));
    offImage.setFill (juce::Colours::darkgrey);

    PlayingProcessor playing;
    MIDILedMeter led;
    led.setImages (&onImage, &offImage);
    led.setSize (20, 20);

    const auto offColour = ui::paintComponent (led).getPixelAt (10, 10);
    led.setSource (&playing.source());

    playing.playMidi (true);
    led.update();
    const auto onColour = ui::paintComponent (led).getPixelAt (10, 10);
    EXPECT_FALSE (ui::coloursMatch (onColour, offColour, 10));

    // The source reports MIDI for a hundred blocks after the last note.
    for (int i = 0; i < 100; ++i)
        playing.playMidi (false);

    ASSERT_EQ (playing.source().getMidiLevel(), 0.0f);
    int previousBlue = onColour.getBlue();

    for (int tick = 1; tick <= 8; ++tick)
    {
        led.update();
        const auto colour = ui::paintComponent (led).getPixelAt (10, 10);
        EXPECT_LT (colour.getBlue(), previousBlue) << "tick " << tick;
        EXPECT_FALSE (ui::coloursMatch (colour, offColour, 2)) << "tick " << tick;
        previousBlue = colour.getBlue();
    }

    led.update();
    EXPECT_TRUE (ui::pixelIs (ui::paintComponent (led), 10, 10, offColour));
}

TEST (MIDILedMeter, WithoutASourceShowsTheOffImage)
{
    juce::DrawableRectangle offImage;
    offImage.setRectangle (juce::Parallelogram<float> (juce::Rectangle<float> (0, 0, 10, 10)));
    offImage.setFill (juce::Colours::darkgrey);

    MIDILedMeter led;
    led.setImages (nullptr, &offImage);
    led.setSize (20, 20);
    const auto before = ui::paintComponent (led).getPixelAt (10, 10);

    for (int i = 0; i < 3; ++i)
        led.update();

    EXPECT_EQ (led.getFadeCounter(), 0);
    EXPECT_TRUE (ui::pixelIs (ui::paintComponent (led), 10, 10, before));
}
