#include "processors/MeterSource.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

// A read takes the highest block peak since the previous read, however many
// blocks came between; the falling back is left to the meter.
TEST (MeterSource, AReadTakesTheHighestPeakSinceThePreviousRead)
{
    MeterSource meter;
    meter.setNumChannels (0, 2);
    meter.getLevel (0, false); // a display shows it

    juce::AudioBuffer<float> block (2, 64);
    block.clear();
    block.setSample (0, 3, -0.8f);
    block.setSample (0, 4, 0.3f);
    meter.updateOutputLevels (block);

    block.clear(); // flagged silent
    for (int i = 0; i < 30; ++i)
        meter.updateOutputLevels (block);

    EXPECT_FLOAT_EQ (meter.getLevel (0, false), 0.8f) << "thirty blocks later the peak is still whole";
    EXPECT_FLOAT_EQ (meter.getLevel (0, false), 0.8f) << "a second meter in the same refresh sees it too";
    EXPECT_FLOAT_EQ (meter.getLevel (0, true), 0.0f);

    meter.updateOutputLevels (block);
    EXPECT_FLOAT_EQ (meter.getLevel (0, false), 0.0f) << "the next read finds the silence after it";

    block.setSample (0, 9, 0.25f);
    meter.updateOutputLevels (block);
    EXPECT_FLOAT_EQ (meter.getLevel (0, false), 0.25f);
}

// A source that stops delivering blocks (bypassed, engine stopped) reads as
// silence once a refresh has passed, rather than standing at its last peak.
TEST (MeterSource, ASourceThatStopsDeliveringReadsAsSilence)
{
    MeterSource meter;
    meter.setNumChannels (1, 0);
    meter.getLevel (0, true);

    juce::AudioBuffer<float> block (1, 256);
    block.clear();
    block.setSample (0, 0, 0.6f);
    meter.updateInputLevels (block);
    ASSERT_FLOAT_EQ (meter.getLevel (0, true), 0.6f);

    juce::Thread::sleep ((int) MeterSource::keptAfterReadMs + 20);
    EXPECT_EQ (meter.getLevel (0, true), 0.0f);
}

// A reader on another thread takes peaks while the audio side merges new
// ones: each round's peak, higher than all before it, reaches a read.
TEST (MeterSource, NoPeakIsLostToAConcurrentRead)
{
    MeterSource meter;
    meter.setNumChannels (0, 1);
    meter.getLevel (0, false);

    std::atomic<bool> done { false };
    std::atomic<float> highest { 0.0f };

    std::thread reader ([&]
    {
        while (! done.load())
        {
            const auto level = meter.getLevel (0, false);

            if (level > highest.load())
                highest = level;
        }
    });

    juce::AudioBuffer<float> loud (1, 32), quiet (1, 32);
    loud.clear();
    quiet.clear();
    quiet.setSample (0, 5, 0.01f);

    for (int round = 1; round <= 300; ++round)
    {
        const auto peak = 1.0f + (float) round;
        loud.setSample (0, 5, peak);
        meter.updateOutputLevels (loud);

        for (int i = 0; i < 10; ++i)
            meter.updateOutputLevels (quiet);

        const auto deadline = juce::Time::getMillisecondCounter() + 2000;

        while (highest.load() < peak && juce::Time::getMillisecondCounter() < deadline)
            std::this_thread::yield();

        if (highest.load() < peak)
        {
            ADD_FAILURE() << "round " << round << ": the peak never reached a read";
            break;
        }
    }

    done = true;
    reader.join();
}

// The activity lasts the same audio time at every block size: the hundred
// blocks of 256 samples it has always lasted at that size.
TEST (MeterSource, MidiActivityLastsTheSameTimeAtEveryBlockSize)
{
    constexpr double rate = 48000.0;
    const auto holdSamples = MeterSource::midiHoldSeconds * rate;
    ASSERT_DOUBLE_EQ (holdSamples, 25600.0);

    for (const int blockSize : { 32, 64, 256, 1024 })
    {
        MeterSource meter;
        juce::MidiBuffer withNote, empty;
        withNote.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 1), 0);

        meter.updateMidiActivity (withNote, blockSize, rate);
        EXPECT_FLOAT_EQ (meter.getMidiLevel(), 1.0f) << blockSize;

        int blocks = 0;

        while (meter.getMidiLevel() > 0.0f && blocks < 100000)
        {
            meter.updateMidiActivity (empty, blockSize, rate);
            ++blocks;
        }

        EXPECT_NEAR (blocks * blockSize, holdSamples, blockSize) << blockSize;
    }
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
