/*
 * Tests the level meter and the MIDI light against a real processor's MeterSource, without an
 * audio device. Blocks are pushed through the processor, which fills its source; a refresh, called
 * by hand, then makes the meter read that source; and the test looks at the shown level, the clip
 * mark or the painted pixels. The order matters: a block played after the last refresh is not yet
 * in the meter. Time is therefore counted in samples and refreshes, except where a source has to
 * notice by the clock that it has stopped.
 */
#include "../processors/FadingProcessor.h"
#include "../support/TestPlugins.h"
#include "../support/UiTestHarness.h"
#include "processors/plugins/PluginContainer.h"
#include "project/DataModule.h"
#include "ui/toolkit/meters/LevelMeter.h"
#include "ui/toolkit/meters/MIDILedMeter.h"
#include "ui/toolkit/meters/MeterUpdater.h"
#include "ui/toolkit/looks/ReadableInk.h"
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
    explicit PlayingProcessor (int channels = 2, int samplesPerBlock = 64)
        : blockSize (samplesPerBlock), processor (*data, channels)
    {
        processor.prepareToPlay (sampleRate, blockSize);
    }

    // Puts a single sample of the given peak at index 7 of every channel and leaves the rest
    // silent, so a block must hold at least 8 samples. A peak of 0 plays pure silence.
    void play (float peak, int blocks = 1)
    {
        juce::AudioBuffer<float> block (processor.getTotalNumOutputChannels(), blockSize);
        juce::MidiBuffer midi;

        for (int i = 0; i < blocks; ++i)
        {
            // processBlock() works in place, so the buffer is emptied before each round rather
            // than trusted to be as it was left.
            block.clear();

            if (peak > 0.0f)
                for (int ch = 0; ch < block.getNumChannels(); ++ch)
                    block.setSample (ch, 7, peak);

            processor.processBlock (block, midi);
        }
    }

    // Plays one silent block, with a note-on at its first sample if asked. No note-off is ever
    // sent, so the light has to go out by itself.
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

    static constexpr double sampleRate = 48000.0;
    const int blockSize;
    // Declared before the processor, which is constructed from *data: members are built in the
    // order they are declared.
    DataModule::Ptr data { new DataModule (false) };
    FadingProcessor processor;
};

struct MeterRig
{
    explicit MeterRig (int channels = 2, int width = 32, int height = 100, bool inputSide = false, int blockSize = 64)
        : playing (channels, blockSize), meter (inputSide)
    {
        meter.setSize (width, height);
        meter.setSource (&playing.source());
    }

    // One refresh, run directly instead of waiting for the timer, so that a test decides how many
    // refreshes fall between two blocks.
    void tick() { updater.timerCallback(); }

    MeterUpdater updater; // before the meter, which registers with it
    PlayingProcessor playing;
    // Declared last and so destroyed first, while the updater and the source it refers to still
    // exist.
    LevelMeter meter;
};

// Audio time played through the rig's processor in its block size, with the
// meter refreshed every 83 ms of that time, as the updater does while audio
// runs. One event (a burst of `value` from `eventStart` for `eventLength`
// samples) may be placed on the timeline; the rest is silence.
struct Timeline
{
    static constexpr int refreshSamples = 3984; // 83 ms at 48 kHz

    explicit Timeline (MeterRig& r) : rig (r) {}

    // Works in whole blocks and carries on where the last call ended, so it may run past `samples`
    // by less than one block. With the default arguments the event is empty and the stretch is
    // silent.
    void play (int samples, int eventStart = -1, int eventLength = 0, float value = 0.0f)
    {
        const auto blockSize = rig.playing.blockSize;
        juce::AudioBuffer<float> block (rig.playing.processor.getTotalNumOutputChannels(), blockSize);
        juce::MidiBuffer midi;

        for (const auto end = now + samples; now < end; now += blockSize)
        {
            block.clear();

            // The part of the event that falls into this block, with the timeline position turned
            // into an index. An event at 7973 with blocks of 256 lands in the block starting at
            // 7936, from index 37.
            for (int i = juce::jmax (eventStart, now); i < juce::jmin (eventStart + eventLength, now + blockSize); ++i)
                for (int ch = 0; ch < block.getNumChannels(); ++ch)
                    block.setSample (ch, i - now, value);

            rig.playing.processor.processBlock (block, midi);

            // A refresh due inside a block runs after that block: with 1024 samples a block, the
            // first one, due at 3984, runs at 4096. nextRefresh moves on by the fixed step, so
            // this delay does not add up.
            for (; nextRefresh <= now + blockSize; nextRefresh += refreshSamples)
            {
                rig.tick();

                if (rig.meter.getShownLevel (0) > highest)
                {
                    // Taken at every refresh because the meter starts to fall at the next one; the
                    // level left after play() would say little about a short burst. Only channel 0
                    // is followed.
                    highest = rig.meter.getShownLevel (0);

                    if (keepPicture)
                        pictureAtHighest = ui::paintComponent (rig.meter);
                }
            }
        }
    }

    MeterRig& rig;
    // Both keep their values between calls to play(), so successive calls form one unbroken
    // timeline.
    int now = 0, nextRefresh = refreshSamples;
    float highest = 0.0f;
    bool keepPicture = false;
    juce::Image pictureAtHighest;
};

// Full scale is 0 dB and 0.5 is about -6.02 dB. A level of 0 gives minus infinity, so it suits
// only levels above silence.
double decibels (float level)
{
    return 20.0 * std::log10 ((double) level);
}

// Turns the y position back into a number of segments: the rows from there to the bottom edge,
// divided by the height of one segment.
int litSegments (const LevelMeter& meter, float level)
{
    return juce::roundToInt ((meter.getHeight() - meter.levelToY (level)) / meter.getSegmentHeight());
}
} // namespace

TEST (LevelMeter, ShownLevelsDecayByTheRefreshFactorAndSnapToZero)
{
    MeterRig rig;
    // A tick reaches the meter only through the updater's list, so this is checked before any
    // level is.
    ASSERT_EQ (rig.updater.getNumMeters(), 1);

    rig.playing.play (0.5f);
    rig.tick();
    EXPECT_FLOAT_EQ (rig.meter.getShownLevel (0), 0.5f);
    EXPECT_FALSE (rig.meter.isClipped (0));

    // Long silence takes the source's own slower decay out of the picture.
    rig.playing.play (0.0f, 300);
    float expected = 0.5f;

    // `expected` goes on falling without the snap, while the meter drops to 0 below 0.0001. From
    // 0.5 that happens at the 53rd refresh, since 0.5 * 0.85^53 is about 0.00009, so 60 refreshes
    // cover both phases.
    for (int refresh = 0; refresh < 60; ++refresh)
    {
        rig.tick();
        expected *= 0.85f;
        ASSERT_FLOAT_EQ (rig.meter.getShownLevel (0), expected < 0.0001f ? 0.0f : expected) << "refresh " << refresh;
    }

    EXPECT_EQ (rig.meter.getShownLevel (0), 0.0f);
    EXPECT_EQ (rig.meter.getShownLevel (1), 0.0f);
}

// A meter measures: a kick of 8 samples shows at its level and a single block
// at full scale sets the clip mark, whatever the block size and wherever the
// burst falls between two refreshes.
TEST (LevelMeter, ShortPeaksAndClipsReachTheMeterAtEveryBlockSize)
{
    constexpr int refresh = Timeline::refreshSamples;
    juce::Array<juce::Image> kickPictures, clipPictures;

    for (const int blockSize : { 32, 64, 128, 256, 512, 1024 })
    {
        // Just after a refresh, near the middle of the interval, and 12 samples before the next
        // refresh. The kick falls into the third interval, after two silent ones.
        for (const int offset : { 5, 1800, refresh - 12 })
        {
            MeterRig rig (2, 32, 100, false, blockSize);
            Timeline timeline (rig);
            timeline.keepPicture = offset == 5;
            timeline.play (6 * refresh, 2 * refresh + offset, 8, 0.5f);
            // One decibel either way around -6.02 dB allows shown levels from about 0.446 to
            // 0.561.
            EXPECT_NEAR (decibels (timeline.highest), decibels (0.5f), 1.0)
                << "kick at " << offset << " samples after a refresh, " << blockSize << " samples a block";
            EXPECT_FALSE (rig.meter.isClipped (0));

            if (timeline.keepPicture)
                kickPictures.add (timeline.pictureAtHighest);
        }

        MeterRig rig (2, 32, 100, false, blockSize);
        Timeline timeline (rig);
        // Seeded with the block size, so the positions are the same on every run.
        juce::Random random (blockSize);
        int marked = 0;
        constexpr int spikes = 40;

        for (int spike = 0; spike < spikes; ++spike)
        {
            // One whole block at full scale somewhere in the next refreshes.
            const auto firstBlock = (timeline.now + blockSize - 1) / blockSize;
            // A multiple of the block size, so the event fills exactly one block instead of
            // straddling two. At 1024 samples 7968 / 1024 is 7, so the spike starts 0 to 7 blocks
            // from now.
            const auto start = (firstBlock + random.nextInt (2 * refresh / blockSize + 1)) * blockSize;
            // Plays three refresh intervals beyond the start of the spike, which gives the meter
            // time to pick it up before it is asked.
            timeline.play (start - timeline.now + 3 * refresh, start, blockSize, 1.0f);

            if (rig.meter.isClipped (0))
                ++marked;

            if (spike == 0)
                clipPictures.add (ui::paintComponent (rig.meter));

            // Without this the mark of the first spike would stay, and every later spike would
            // count as seen.
            rig.meter.clearClipMarks();
        }

        EXPECT_EQ (marked, spikes) << blockSize << " samples a block";
    }

    ui::saveImage (ui::sideBySide (kickPictures, juce::Colour (0xff151515)), "meter-kick.png");
    ui::saveImage (ui::sideBySide (clipPictures, juce::Colour (0xff151515)), "meter-clip.png");
}

// A bypassed plug-in delivers no levels, and while audio is stopped no source
// does: their meters fall as they would for silence instead of standing still.
TEST (LevelMeter, AMeterFallsWhenItsSourceStopsDelivering)
{
    constexpr int blockSize = 256;
    // Rounded down: 3984 / 256 gives 15 blocks, or 80 ms of audio for each refresh.
    constexpr int blocksPerRefresh = Timeline::refreshSamples / blockSize;
    juce::Array<juce::Image> pictures;

    DataModule::Ptr data { new DataModule (false) };
    auto instance = testplugins::create (testplugins::Kind::gain, 48000.0, blockSize);
    ASSERT_NE (instance, nullptr);
    auto plugin = std::make_shared<PluginContainer> (std::move (instance), *data);
    plugin->prepareToPlay (48000.0, blockSize);
    PlayingProcessor stopping (2, blockSize);

    struct Case
    {
        const char* name;
        KsProcessorBase& processor;
        std::function<void()> stopDelivering;
        bool playsOn; // the host still hands it (silent) blocks
    };

    // The second case needs no action to stop, because leaving out further blocks is what stopping
    // means there. Its processor never gets another block in the falling phase.
    const Case cases[] = { { "bypassed plug-in", *plugin, [&] { plugin->setBypassed (true); }, true },
                           { "stopped audio", stopping.processor, [] {}, false } };

    for (const auto& c : cases)
    {
        // A new updater and meter for each case, so no level is carried over. The updater comes
        // first, as in MeterRig.
        MeterUpdater updater;
        LevelMeter meter (false);
        meter.setSize (32, 100);
        meter.setSource (&c.processor);

        auto play = [&] (float value, int blocks)
        {
            juce::AudioBuffer<float> block (2, blockSize);
            juce::MidiBuffer midi;

            for (int i = 0; i < blocks; ++i)
            {
                for (int ch = 0; ch < 2; ++ch)
                    juce::FloatVectorOperations::fill (block.getWritePointer (ch), value, blockSize);

                c.processor.processBlock (block, midi);
            }
        };

        for (int i = 0; i < 5; ++i)
        {
            play (0.5f, blocksPerRefresh);
            updater.timerCallback();
        }

        // Makes sure that the meter has something to fall from; a meter that never rose would pass
        // the check for 0 below.
        ASSERT_GT (meter.getShownLevel (0), 0.4f) << c.name;
        pictures.add (ui::paintComponent (meter));
        c.stopDelivering();

        // Five seconds of refreshes; the clock only has to pass one refresh
        // for the source to count as stopped.
        for (int refresh = 0; refresh < 60; ++refresh)
        {
            if (c.playsOn)
                play (0.0f, blocksPerRefresh);

            // The loop runs far faster than real refreshes, so the time has to be waited for once,
            // 20 ms longer than the source's limit. The refresh before it still reads a source
            // that delivered a moment ago.
            if (refresh == 1)
                juce::Thread::sleep ((int) MeterSource::keptAfterReadMs + 20);

            updater.timerCallback();
        }

        EXPECT_EQ (meter.getShownLevel (0), 0.0f) << c.name;
        const auto image = ui::paintComponent (meter);
        EXPECT_EQ (ui::countInColumn (image, 8, 0, 100, UiColours::output), 0) << c.name << ": no segment lit";
        pictures.add (image);
    }

    ui::saveImage (ui::sideBySide (pictures, juce::Colour (0xff151515)), "meter-fall.png");
}

// More than sixteen channels: the sixteen columns stand above a "+n" mark
// that says how many are left out.
TEST (LevelMeter, ChannelsLeftOutShowAsAPlusMark)
{
    const juce::Colour background (0xff1f1f1f);
    juce::Array<juce::Image> pictures;

    for (const int channels : { 16, 17, 20 })
    {
        MeterRig rig (channels, 160, 112);
        rig.playing.play (0.5f);
        rig.tick();
        const auto image = ui::paintComponent (rig.meter);
        pictures.add (image);
        const auto leftOut = channels - LevelMeter::maxChannels;
        EXPECT_EQ (rig.meter.getNumLeftOutChannels(), leftOut);

        const auto mark = rig.meter.getLeftOutMarkArea();
        // The mark has an area exactly when channels are left out: none at 16, and one or four
        // left out at 17 and 20.
        EXPECT_EQ (mark.isEmpty(), leftOut == 0) << channels;

        if (leftOut == 0)
        {
            // Sixteen columns share 160 pixels, 10 each, so x = 5 is the middle of the first.
            EXPECT_TRUE (ui::pixelIs (image, 5, 108, UiColours::output)) << "columns reach the bottom";
            continue;
        }

        EXPECT_EQ (mark.getBottom(), 112);
        EXPECT_TRUE (ui::pixelIs (image, 5, mark.getY() - 3, UiColours::output)) << "columns end above the mark";
        double bestContrast = 1.0;
        int markPixels = 0;

        for (int y = mark.getY(); y < mark.getBottom(); ++y)
        {
            EXPECT_EQ (ui::countInRow (image, y, 0, 160, UiColours::output), 0) << "no column runs into the mark";

            for (int x = 0; x < 160; ++x)
            {
                // Ratio 1 means the same colour as the background. Pixels above 1.5 count as part
                // of the mark, and the best one must reach 4.5, because the soft edges of small
                // text are always fainter than its strokes.
                const auto ratio = ReadableInk::contrastRatio (image.getPixelAt (x, y), background);
                bestContrast = juce::jmax (bestContrast, ratio);
                markPixels += ratio > 1.5 ? 1 : 0;
            }
        }

        EXPECT_GT (markPixels, 10) << channels << ": the mark is drawn";
        EXPECT_GE (bestContrast, 4.5) << channels;
    }

    ui::saveImage (ui::sideBySide (pictures, juce::Colour (0xff151515)), "meter-left-out.png");
}

// The MIDI light stays on for the same time at every block size.
TEST (MIDILedMeter, HoldsForTheSameTimeAtEveryBlockSize)
{
    constexpr int samplesPerTick = 4800; // the light's 100 ms at 48 kHz

    for (const int blockSize : { 64, 256, 1024 })
    {
        PlayingProcessor playing (2, blockSize);
        MIDILedMeter led;
        led.setSize (20, 20);
        led.setSource (&playing.source());
        playing.playMidi (true);
        // The block with the note already counts as played. `played` is never reset, so its lead
        // over the tick stays below one block: at 1024 the first tick comes after 5120 samples,
        // the fifth after 24576.
        int played = blockSize, ticksOn = 0;

        for (int tick = 1; tick <= 20; ++tick)
        {
            for (; played < tick * samplesPerTick; played += blockSize)
                playing.playMidi (false);

            led.update();
            ticksOn += led.getFadeCounter() == 10 ? 1 : 0; // fully on, not yet fading
        }

        EXPECT_EQ (ticksOn, 5) << blockSize << " samples a block: about half a second";
    }
}

TEST (LevelMeter, ClipMarkLatchesAboveTheThresholdAndAReleaseClearsIt)
{
    struct Case { float peak; bool clips; float shown; };

    // The threshold belongs to the clipping side: 0.98 sets the mark and 0.979 does not. The shown
    // level is limited to full scale, so a peak of 1.5 shows as 1.0.
    for (const auto& c : { Case { 0.979f, false, 0.979f }, Case { 0.98f, true, 0.98f }, Case { 1.5f, true, 1.0f } })
    {
        MeterRig rig;
        rig.playing.play (c.peak);
        rig.tick();
        EXPECT_EQ (rig.meter.isClipped (0), c.clips) << c.peak;
        EXPECT_FLOAT_EQ (rig.meter.getShownLevel (0), c.shown) << c.peak;

        // The mark stays after the level has fallen.
        rig.playing.play (0.0f, 300);

        // Ten refreshes bring the shown level down to about a fifth (0.85^10 is 0.197), so a mark
        // that merely followed the level would be gone.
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
    // The click reaches the meter through the message loop, so the loop is run until the first
    // mark goes. The second must have gone with it, since one click clears all channels.
    EXPECT_TRUE (ui::pumpUntil ([&] { return ! rig.meter.isClipped (0); }));
    EXPECT_FALSE (rig.meter.isClipped (1));
}

TEST (LevelMeter, OnlyTheFirstSixteenChannelsAreUpdatedAndShown)
{
    MeterRig rig (20, 160, 100);
    // The count covers all 20 channels of the source, while the width is shared by 16 columns: 160
    // / 16 is 10. Channels 16 and up keep a shown level of 0.
    ASSERT_EQ (rig.meter.getNumShownChannels(), 20);
    EXPECT_FLOAT_EQ (rig.meter.getChannelWidth(), 10.0f);

    rig.playing.play (0.5f);
    rig.tick();
    EXPECT_FLOAT_EQ (rig.meter.getShownLevel (15), 0.5f);
    EXPECT_EQ (rig.meter.getShownLevel (16), 0.0f);
    EXPECT_EQ (rig.meter.getShownLevel (19), 0.0f);

    // Narrow meters keep 2-pixel columns.
    rig.meter.setSize (20, 100);
    // An even share would be 20 / 16 = 1.25 pixels, so the lower limit applies.
    EXPECT_FLOAT_EQ (rig.meter.getChannelWidth(), 2.0f);
}

TEST (LevelMeter, ASideWithoutChannelsHidesTheMeterUntilChannelsArrive)
{
    MeterRig rig;
    EXPECT_TRUE (rig.meter.isVisible());

    // This meter shows the output side, which is the second count; the two inputs do not keep it
    // visible. The change reaches the meter as a message, so it is dispatched here before the
    // meter is asked.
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

    // The height holds 18 segments and the lit number is the fourth root of the level times 18,
    // rounded: 0.0001 gives 1.8 and so 2, 0.01 gives 5.7 and so 6, 0.5 gives 15.1 and so 15.
    // Levels above 1 light no more than full scale does.
    for (const auto& c : { Case { 0.0f, 0 }, Case { 0.0001f, 2 }, Case { 0.01f, 6 }, Case { 0.5f, 15 }, Case { 1.0f, 18 }, Case { 4.0f, 18 } })
        EXPECT_EQ (litSegments (rig.meter, c.level), c.lit) << c.level;

    rig.meter.setSize (32, 100);
    // At height 100 a full column still leaves the top 10 rows free, while at height 90 it reaches
    // the upper edge.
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
        // High enough to round up to a full column, yet below the clip threshold of 0.98, so the
        // clip colour cannot come from a latched mark.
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
        // Two channels in 32 pixels are 16 wide each, so 8 and 24 are the middles of their
        // columns.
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
            // Every 40th refresh the output count steps through 1 to 8 and starts over, so the
            // list both grows and shrinks while levels are being written. Dispatching here keeps
            // the meter's reaction on the same thread as its refreshes.
            rig.playing.source().setNumChannels (8, 1 + (i / 40) % 8);
            rig.playing.source().dispatchPendingMessages();
        }
    }

    stop = true;
    // The thread uses the rig by reference, so it has to end before the rig does, and before the
    // final counts are compared.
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

    // Painted before a source is set, this is the reference for the light being fully off.
    const auto offColour = ui::paintComponent (led).getPixelAt (10, 10);
    led.setSource (&playing.source());

    playing.playMidi (true);
    led.update();
    const auto onColour = ui::paintComponent (led).getPixelAt (10, 10);
    EXPECT_FALSE (ui::coloursMatch (onColour, offColour, 10));

    // The source reports MIDI for a while after the last note.
    while (playing.source().getMidiLevel() > 0.0f)
        playing.playMidi (false);

    ASSERT_EQ (playing.source().getMidiLevel(), 0.0f);
    int previousBlue = onColour.getBlue();

    for (int tick = 1; tick <= 8; ++tick)
    {
        led.update();
        const auto colour = ui::paintComponent (led).getPixelAt (10, 10);
        // The blue of the on image is stronger than that of the grey off image, so each step of
        // the fade must lower it. The light may not match the off colour before the ninth update.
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
    // The on image may be null here, because without a source the light never turns on.
    led.setImages (nullptr, &offImage);
    led.setSize (20, 20);
    const auto before = ui::paintComponent (led).getPixelAt (10, 10);

    for (int i = 0; i < 3; ++i)
        led.update();

    EXPECT_EQ (led.getFadeCounter(), 0);
    EXPECT_TRUE (ui::pixelIs (ui::paintComponent (led), 10, 10, before));
}
