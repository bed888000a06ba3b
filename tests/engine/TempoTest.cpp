/*
 * Checks the three ways a GraphProcessor gets its tempo: tapped intervals, incoming MIDI clock,
 * and a saved TempoAndSync tree. Taps and clocks carry explicit times, so the expected tempos
 * follow from arithmetic and not from how fast the test runs. The clock tests depend on order,
 * because each call continues the timeline and the unfinished group of clocks left by the one
 * before. The last test saves from one DataModule and loads into another, so a value can only
 * arrive through the tree.
 */
#include "engine/AudioCore.h"
#include "engine/graph/GraphProcessor.h"
#include "project/DataModule.h"
#include "support/TemporarySettings.h"

#include <gtest/gtest.h>

namespace
{
// Takes milliseconds, while the message's time stamp is in seconds.
juce::MidiMessage stamped (juce::uint8 status, double timeMs)
{
    juce::MidiMessage m (status);
    m.setTimeStamp (timeMs / 1000.0);
    return m;
}

// Feeds timing clocks so that every group of six gives the given readings.
struct ClockSource
{
    GraphProcessor& gp;
    // In milliseconds, and kept between calls, so a change of tempo continues from the last clock
    // instead of starting again.
    double now = 1000.0;

    void clock() { gp.midiMessageReceived (nullptr, stamped (0xf8, now)); }

    void clocksAt (double bpm, int count)
    {
        // MIDI clock sends 24 clocks per quarter note, so six clocks span a sixteenth, or 15000 /
        // bpm milliseconds. At 100 bpm that is 150 ms, or 25 ms per clock.
        const auto interval = 15000.0 / bpm / 6.0;

        for (int i = 0; i < count; ++i)
        {
            now += interval;
            clock();
        }
    }
};
} // namespace

TEST (TapTempo, SeriesAveragesTheRecentIntervals)
{
    // Tempos are averaged, not intervals: 500 ms and 400 ms give 120 and 150, hence 135, where the
    // mean interval of 450 ms would give 133.3. With a count of 2, the last intervals of 500 and
    // 600 ms give 120 and 100, hence 110. An expected 99 means the starting tempo was left alone.
    struct Case
    {
        int maxTapCount;
        std::vector<double> taps;
        double expected;
        const char* what;
    } cases[] = {
        { 4, { 0, 500 }, 120.0, "one interval sets the tempo" },
        { 4, { 0, 500, 900 }, 135.0, "mean of 120 and 150" },
        { 2, { 0, 500, 1000, 1600 }, 110.0, "only the last two intervals" },
        { 0, { 0, 500, 1000, 1600 }, 99.0, "a count of 0 never sets a tempo" },
        { -3, { 0, 500, 1000 }, 99.0, "nor does a negative count" },
        { 4, { 0, 2500, 5000, 7500 }, 99.0, "taps further apart than the time-out never set a tempo" },
    };

    for (auto& c : cases)
    {
        TemporarySettings settings;
        // Stored before the GraphProcessor is created, so the limit is in place from the start;
        // each row has a new processor and no earlier taps.
        settings.get().setValue ("MaxTapCount", c.maxTapCount);
        GraphProcessor gp;
        gp.setTempo (99.0);

        for (auto t : c.taps)
            gp.tapTempoAt (10000.0 + t);

        EXPECT_DOUBLE_EQ (gp.getTempo(), c.expected) << c.what;
    }
}

TEST (MidiClock, FollowsTimingClocksAndStartStop)
{
    GraphProcessor gp;
    gp.setMuted (true);
    gp.setMidiClockOffset (1000);
    gp.setMidiClockActive (true);
    ClockSource source { gp };

    // Six intervals need seven clocks. After this one and five more the tempo is still the default
    // 120, and the seventh completes the first reading.
    source.clock();                 // starts a group
    source.clocksAt (100.0, 5);     // not yet six intervals
    EXPECT_EQ (gp.getTempo(), 120.0);
    source.clocksAt (100.0, 1);
    EXPECT_NEAR (gp.getTempo(), 100.0, 1e-9);

    // Start: play without moving the position; stop: rewind to the offset.
    juce::AudioBuffer<float> out (2, 512);
    gp.midiMessageReceived (nullptr, stamped (0xfa, source.now));
    EXPECT_TRUE (gp.isPlaying());
    EXPECT_EQ (gp.getSamplePosition(), 1000);
    // Runs one block while playing, so that finding 1000 again after the stop message shows a
    // return to the offset.
    gp.audioDeviceIOCallbackWithContext (nullptr, 0, out.getArrayOfWritePointers(), 2, 512, {});
    gp.midiMessageReceived (nullptr, stamped (0xfc, source.now));
    EXPECT_FALSE (gp.isPlaying());
    EXPECT_EQ (gp.getSamplePosition(), 1000);

    // Clocks with no time between them give no reading at all.
    const auto before = gp.getTempo();

    // Fourteen clocks at one time stamp fill at least two groups of zero length, for which no
    // tempo can be calculated.
    for (int i = 0; i < 14; ++i)
        source.clock();

    EXPECT_EQ (gp.getTempo(), before);

    // Not following: clocks are ignored.
    gp.setMidiClockActive (false);
    source.clocksAt (140.0, 20);
    EXPECT_EQ (gp.getTempo(), before);
}

TEST (MidiClock, AveragingSmoothsDriftAndRestartsOnAJump)
{
    GraphProcessor gp;
    gp.setMidiClockActive (true);
    gp.setMidiClockAverage (true);
    ClockSource source { gp };
    source.clock();

    // Eighteen clocks make three readings of 120.
    source.clocksAt (120.0, 18);
    EXPECT_EQ (gp.getTempo(), 120.0);

    // One reading. Averaged with the three before it, it would show 125, so 140 proves that the
    // average started again.
    source.clocksAt (140.0, 6); // a jump of 20: shown at once
    EXPECT_EQ (gp.getTempo(), 140.0);

    // Two more readings: (140 + 145 + 145) / 3 is 143.33, which rounds to 143.
    source.clocksAt (145.0, 12); // a drift of 5: averaged (140, 145, 145) and rounded
    EXPECT_EQ (gp.getTempo(), 143.0);

    // More readings than the 21 slots: the oldest fall out.
    source.clocksAt (145.0, 6 * 25);
    EXPECT_EQ (gp.getTempo(), 145.0);
}

TEST (TempoAndSync, RoundTripsAndIgnoresOtherTrees)
{
    DataModule::Ptr first { new DataModule (false) };
    auto& core = *first->getAudioCore();
    auto& gp = *core.getGraphProcessor();
    gp.setTempoAndTimeSignature (97.5, 7, 8);
    gp.setMidiClockOffset (480);
    gp.setMidiClockAverage (true);
    core.setMidiClockInputDevice (-1);
    gp.setMidiClockActive (true);
    gp.play();

    juce::ValueTree tree ("TempoAndSync");
    core.saveTempoSettings (tree);

    const char* order[] = { "Tempo", "Playing", "TimeSigNum", "TimeSigDenum", "MidiClockActive",
                            "MidiClockDevice", "MidiClockOffset", "MidiClockAverage" };
    ASSERT_EQ (tree.getNumProperties(), 8);

    for (int i = 0; i < 8; ++i)
        EXPECT_EQ (tree.getPropertyName (i).toString(), order[i]);

    // The device -1 is stored as an unsigned 32-bit value, 2^32 - 1, and must come back as -1 when
    // loaded.
    EXPECT_EQ ((juce::int64) tree["MidiClockDevice"], 4294967295LL);

    DataModule::Ptr second { new DataModule (false) };
    auto& core2 = *second->getAudioCore();
    auto& gp2 = *core2.getGraphProcessor();
    // Differs from the saved -1, so the check after loading cannot pass on an untouched value.
    core2.setMidiClockInputDevice (3);

    juce::ValueTree other ("SomethingElse");
    other.setProperty ("Tempo", 60.0, nullptr);
    core2.loadTempoSettings (other);
    EXPECT_EQ (gp2.getTempo(), 120.0);

    core2.loadTempoSettings (tree);
    EXPECT_EQ (gp2.getTempo(), 97.5);
    EXPECT_EQ (gp2.getTimeSignatureNumerator(), 7);
    EXPECT_EQ (gp2.getTimeSignatureDenominator(), 8);
    EXPECT_EQ (core2.getMidiClockInputDevice(), -1);
    EXPECT_EQ (gp2.getMidiClockOffset(), 480);
    EXPECT_TRUE (gp2.isMidiClockActive());
    EXPECT_TRUE (gp2.isMidiClockAverage());
    EXPECT_TRUE (gp2.isPlaying());
    EXPECT_EQ (gp2.getSamplePosition(), 480); // following the clock starts at the offset

    // A tree without a time signature keeps the current one.
    juce::ValueTree partial ("TempoAndSync");
    // Missing properties are not all treated alike: the time signature stays at 7/8, but without
    // "Playing" the transport stops.
    partial.setProperty ("Tempo", 90.0, nullptr);
    core2.loadTempoSettings (partial);
    EXPECT_EQ (gp2.getTimeSignatureNumerator(), 7);
    EXPECT_FALSE (gp2.isPlaying());

    core2.resetTempoSettings();
    EXPECT_EQ (gp2.getTempo(), 120.0);
    EXPECT_EQ (gp2.getTimeSignatureNumerator(), 4);
    EXPECT_EQ (gp2.getTimeSignatureDenominator(), 4);
    EXPECT_FALSE (gp2.isMidiClockActive());
    EXPECT_EQ (gp2.getMidiClockOffset(), 0);
}
