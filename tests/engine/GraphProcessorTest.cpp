#include "engine/graph/GraphProcessor.h"
#include "engine/tempo/MetreState.h"
#include "support/ChangeCount.h"
#include "support/MessageLoop.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <future>
#include <limits>

namespace
{
// Runs n device blocks through the graph processor with no graph attached.
void runBlocks (GraphProcessor& gp, int numBlocks, int blockSize)
{
    juce::AudioBuffer<float> out (2, blockSize);

    for (int i = 0; i < numBlocks; ++i)
    {
        out.setSample (0, 0, 1.0f);
        gp.audioDeviceIOCallbackWithContext (nullptr, 0, out.getArrayOfWritePointers(), 2, blockSize, {});
        ASSERT_EQ (out.getMagnitude (0, blockSize), 0.0f);
    }
}

} // namespace

TEST (GraphProcessor, StartsAt120BpmIn44AndIgnoresNonPositiveValues)
{
    GraphProcessor gp;
    ChangeMessageCounter changes;
    gp.addChangeListener (&changes);

    auto pos = gp.getPosition();
    ASSERT_TRUE (pos.hasValue());
    EXPECT_EQ (*pos->getBpm(), 120.0);
    EXPECT_EQ (pos->getTimeSignature()->numerator, 4);
    EXPECT_EQ (pos->getTimeSignature()->denominator, 4);
    EXPECT_FALSE (pos->getIsPlaying());

    gp.setTempo (0.0);
    drainMessages (20);
    EXPECT_EQ (gp.getTempo(), 120.0);
    EXPECT_EQ (changes.count, 1);

    gp.setTimeSignatureDenominator (-8);
    gp.setTempoAndTimeSignature (-1.0, 7, 8);
    EXPECT_EQ (gp.getTimeSignatureDenominator(), 4);
    EXPECT_EQ (gp.getTimeSignatureNumerator(), 4);

    gp.setTempoAndTimeSignature (90.0, 7, 8);
    EXPECT_EQ (gp.getTempo(), 90.0);
    EXPECT_EQ (gp.getTimeSignatureNumerator(), 7);

    // A tempo cue with a broken time signature still sets its tempo; the
    // plug-ins keep seeing the last valid signature.
    const std::pair<int, int> brokenSignatures[] = { { 3, 0 }, { 0, 4 }, { -3, 4 }, { 3, -4 } };

    for (auto [numerator, denominator] : brokenSignatures)
    {
        gp.setTempoAndTimeSignature (100.0 + numerator, numerator, denominator);
        const auto signature = *gp.getPosition()->getTimeSignature();
        EXPECT_EQ (signature.numerator, 7) << numerator << "/" << denominator;
        EXPECT_EQ (signature.denominator, 8) << numerator << "/" << denominator;
        EXPECT_EQ (gp.getTempo(), 100.0 + numerator);
    }

    gp.removeChangeListener (&changes);
}

TEST (GraphProcessor, RefusesTemposOutsideOneTo999)
{
    // "1e39" typed as a tempo overflows single precision to infinity; a
    // damaged project or a cue may carry infinity, NaN or 1e9 as well.
    const double refused[] = { (double) std::strtof ("1e39", nullptr), std::numeric_limits<double>::infinity(),
                               -std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN(),
                               1.0e9, 999.01, 0.99, 0.0, -120.0 };

    GraphProcessor gp;
    gp.setTempo (97.0);

    for (auto bpm : refused)
    {
        gp.setTempo (bpm);
        gp.setTempoAndTimeSignature (bpm, 3, 4);
        EXPECT_EQ (gp.getTempo(), 97.0) << bpm;
        EXPECT_EQ (*gp.getPosition()->getBpm(), 97.0) << bpm;
    }

    for (auto bpm : { 1.0, 999.0 })
    {
        gp.setTempo (bpm);
        EXPECT_EQ (gp.getTempo(), bpm);
    }
}

TEST (GraphProcessor, BarStartFollowsTheMetre)
{
    // At 120 bpm, 48 kHz: one quarter note = 24000 samples.
    struct { int numerator, denominator; double ppq, expectedBarStart; } cases[] = {
        { 4, 4, 9.0, 8.0 },
        { 3, 4, 7.5, 6.0 },
        { 6, 8, 7.5, 6.0 },
        { 7, 8, 7.5, 7.0 },
        { 4, 4, 3.9, 0.0 },
    };

    for (auto& c : cases)
    {
        GraphProcessor gp;
        gp.setSampleRate (48000.0);
        gp.setTempoAndTimeSignature (120.0, c.numerator, c.denominator);
        gp.setMuted (true);
        gp.play();

        const auto blocks = (int) (c.ppq * 24000.0 / 480.0);
        runBlocks (gp, blocks, 480);

        auto pos = gp.getPosition();
        EXPECT_NEAR (*pos->getPpqPosition(), c.ppq, 1e-9);
        EXPECT_NEAR (*pos->getPpqPositionOfLastBarStart(), c.expectedBarStart, 1e-9)
            << c.numerator << "/" << c.denominator << " at " << c.ppq;
    }
}

TEST (GraphProcessor, MutedTransportKeepsTimeAndStoppedTransportStands)
{
    GraphProcessor gp;
    gp.setMuted (true);

    runBlocks (gp, 3, 256);
    EXPECT_EQ (gp.getSamplePosition(), 0);

    gp.play();
    runBlocks (gp, 3, 256);
    EXPECT_EQ (gp.getSamplePosition(), 768);
    EXPECT_EQ (*gp.getPosition()->getTimeInSamples(), 768);

    gp.stop();
    runBlocks (gp, 3, 256);
    EXPECT_EQ (gp.getSamplePosition(), 768);
}

TEST (GraphProcessor, RewindGoesToTheClockOffsetWhileFollowingMidiClock)
{
    GraphProcessor gp;
    gp.setMuted (true);
    gp.play();
    runBlocks (gp, 10, 512);

    gp.setMidiClockOffset (1000);
    gp.rewind();
    EXPECT_EQ (gp.getSamplePosition(), 0);

    runBlocks (gp, 1, 512);
    gp.setMidiClockActive (true);
    gp.rewind();
    EXPECT_EQ (gp.getSamplePosition(), 1000);

    // Clock stop halts the transport and goes back to the offset.
    runBlocks (gp, 1, 512);
    gp.midiMessageReceived (nullptr, juce::MidiMessage (0xfc));
    EXPECT_FALSE (gp.isPlaying());
    EXPECT_EQ (gp.getSamplePosition(), 1000);
}

TEST (GraphProcessor, PlayHeadReadsNeverSeeAHalfWrittenMetre)
{
    GraphProcessor gp;
    std::atomic<bool> stop { false };
    std::atomic<int> torn { 0 };

    std::thread reader ([&]
    {
        while (! stop)
        {
            auto pos = gp.getPosition();
            const auto sig = *pos->getTimeSignature();
            const auto bpm = *pos->getBpm();

            // Writers only ever store (100, 3, 4) or (140, 7, 8).
            if (! ((bpm == 100.0 && sig.numerator == 3 && sig.denominator == 4)
                   || (bpm == 140.0 && sig.numerator == 7 && sig.denominator == 8)
                   || (bpm == 120.0 && sig.numerator == 4)))
                ++torn;
        }
    });

    for (int i = 0; i < 20000; ++i)
        gp.setTempoAndTimeSignature (i % 2 == 0 ? 100.0 : 140.0, i % 2 == 0 ? 3 : 7, i % 2 == 0 ? 4 : 8);

    stop = true;
    reader.join();
    EXPECT_EQ (torn.load(), 0);
}

// A writer held up between its two sequence stores (preempted on a loaded
// machine) must not hold up the play head: readers take the last complete
// metre at once, and the new one as soon as the write ends.
TEST (GraphProcessor, MetreReadsDoNotWaitForAStalledWriter)
{
    struct StalledWriter : MetreState
    {
        using MetreState::MetreState;
        using MetreState::beginWrite;
        using MetreState::endWrite;
    } state ({ 120.0, 4, 4 });

    auto readOnAnotherThread = [&state]
    {
        auto reading = std::async (std::launch::async, [&state] { return state.read(); });

        // The wait is only a safety net: a reader that spins never answers.
        EXPECT_EQ (reading.wait_for (std::chrono::seconds (10)), std::future_status::ready);
        return reading.get();
    };

    for (int round = 0; round < 3; ++round) // both copies take their turn
    {
        const auto before = state.read();
        const auto copy = state.beginWrite ({ before.tempo + 10.0, 3 + round, 8 });

        const auto during = readOnAnotherThread();
        EXPECT_EQ (during.tempo, before.tempo);
        EXPECT_EQ (during.numerator, before.numerator);

        state.endWrite (copy);
        const auto after = readOnAnotherThread();
        EXPECT_EQ (after.tempo, before.tempo + 10.0);
        EXPECT_EQ (after.numerator, 3 + round);
        EXPECT_EQ (after.denominator, 8);
    }
}
