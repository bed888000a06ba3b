#include "processors/MeterSource.h"

#include <gtest/gtest.h>

TEST (MeterSource, PeaksShowAtOnceAndDecayByATenthPerBlock)
{
    MeterSource meter;
    meter.setNumChannels (0, 2);
    meter.getLevel (0, false); // a display shows it

    juce::AudioBuffer<float> block (2, 64);
    block.clear();
    block.setSample (0, 10, 0.5f);
    meter.updateOutputLevels (block);
    EXPECT_FLOAT_EQ (meter.getLevel (0, false), 0.5f);

    block.clear(); // flagged silent
    meter.updateOutputLevels (block);
    EXPECT_FLOAT_EQ (meter.getLevel (0, false), 0.45f);
    meter.updateOutputLevels (block);
    EXPECT_FLOAT_EQ (meter.getLevel (0, false), 0.405f);

    block.clear();
    block.setSample (0, 3, -0.8f);
    block.setSample (0, 4, 0.3f);
    meter.updateOutputLevels (block);
    EXPECT_FLOAT_EQ (meter.getLevel (0, false), 0.8f);
    EXPECT_FLOAT_EQ (meter.getLevel (0, true), 0.0f);
}

TEST (MeterSource, OnlyTheListedChannelsAreUpdated)
{
    MeterSource meter;
    meter.setNumChannels (2, 0);
    EXPECT_EQ (meter.getLevel (1, false), 0.0f); // also makes it shown
    EXPECT_EQ (meter.getNumChannels (false), 0);

    juce::AudioBuffer<float> block (4, 32);

    for (int ch = 0; ch < 4; ++ch)
        juce::FloatVectorOperations::fill (block.getWritePointer (ch), 0.25f, 32);

    meter.updateInputLevels (block);
    EXPECT_FLOAT_EQ (meter.getLevel (1, true), 0.25f);
    EXPECT_EQ (meter.getLevel (2, true), 0.0f);
}

TEST (MeterSource, MidiActivityFallsOverAHundredBlocks)
{
    MeterSource meter;
    juce::MidiBuffer withNote, empty;
    withNote.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 1), 0);

    meter.updateMidiActivity (withNote);
    EXPECT_FLOAT_EQ (meter.getMidiLevel(), 1.0f);

    for (int i = 0; i < 50; ++i)
        meter.updateMidiActivity (empty);

    EXPECT_FLOAT_EQ (meter.getMidiLevel(), 0.5f);

    for (int i = 0; i < 80; ++i)
        meter.updateMidiActivity (empty);

    EXPECT_FLOAT_EQ (meter.getMidiLevel(), 0.0f);
}

TEST (MeterSource, ResizingWhileTheAudioSideWritesIsSafe)
{
    MeterSource meter;
    std::atomic<bool> stop { false };
    juce::AudioBuffer<float> block (8, 64);
    block.clear();
    block.setSample (7, 0, 1.0f);

    std::thread audio ([&]
    {
        while (! stop)
            meter.updateOutputLevels (block);
    });

    for (int i = 0; i < 2000; ++i)
        meter.setNumChannels (0, i % 9);

    stop = true;
    audio.join();
    EXPECT_EQ (meter.getNumChannels (false), 1999 % 9);
}

// A meter nobody has read finds no peaks; a read brings the levels at the
// following block. Nobody reading again: after a while the processing side
// stops and leaves the levels at 0 rather than standing at a stale peak.
TEST (MeterSource, LevelsAreKeptOnlyWhileSomeoneReadsThem)
{
    MeterSource meter;
    meter.setNumChannels (2, 2);

    juce::AudioBuffer<float> block (2, 64);
    block.clear();
    block.setSample (0, 10, 0.5f);

    auto update = [&]
    {
        meter.updateInputLevels (block);
        meter.updateOutputLevels (block);
    };

    update();
    EXPECT_FALSE (meter.areLevelsFed()) << "a new meter nobody shows";
    EXPECT_FLOAT_EQ (meter.getLevel (0, false), 0.0f);

    update();
    EXPECT_TRUE (meter.areLevelsFed());
    EXPECT_FLOAT_EQ (meter.getLevel (0, false), 0.5f);

    int updates = 0;

    while (meter.areLevelsFed() && updates < 100000)
    {
        update();
        ++updates;
    }

    ASSERT_FALSE (meter.areLevelsFed());
    EXPECT_FLOAT_EQ (meter.getLevel (0, true), 0.0f);
    EXPECT_FLOAT_EQ (meter.getLevel (0, false), 0.0f);

    update();
    EXPECT_TRUE (meter.areLevelsFed());
    EXPECT_FLOAT_EQ (meter.getLevel (0, true), 0.5f);
    EXPECT_FLOAT_EQ (meter.getLevel (0, false), 0.5f);
}
