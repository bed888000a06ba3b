#include "CueTestSupport.h"
#include "cues/lists/CueList.h"
#include "cues/lists/CueListManager.h"

#include <juce_osc/juce_osc.h>

#include <gtest/gtest.h>

#include <thread>

#include <pthread.h>
#include <sched.h>

using namespace cuetest;

namespace
{
// Counts the 5 ms ticks and notes how the timer thread is scheduled.
struct CountingManager : public CueListManager
{
    CountingManager() : CueListManager (nullptr, false) { startProcessing(); }
    ~CountingManager() override { stopProcessing(); }

    void hiResTimerCallback() override
    {
        int policy = -1;
        sched_param param {};
        pthread_getschedparam (pthread_self(), &policy, &param);
        tickPolicy.store (policy);
        tickPriority.store (param.sched_priority);
        ++ticks;
        CueListManager::hiResTimerCallback();
    }

    std::atomic<int> ticks { 0 }, tickPolicy { -1 }, tickPriority { -1 };
};

// Whether this process may give a thread real-time scheduling at all.
bool systemAllowsRealtime()
{
    bool allowed = false;
    std::thread probe ([&] {
        sched_param param {};
        param.sched_priority = CueTimer::realtimePriority;
        allowed = pthread_setschedparam (pthread_self(), SCHED_FIFO, &param) == 0;
    });
    probe.join();
    return allowed;
}

struct CueTiming : public ::testing::Test
{
    CountingManager manager;
    CueList& list = *manager.addCueList();

    RecordingCue* addCue (const juce::String& name, const juce::String& number = {})
    {
        auto* cue = new RecordingCue (name);
        cue->setCueNumber (number);
        list.insertCue (cue, list.getNumChildren(), false);
        return cue;
    }

    // Right after a tick, so that a GO has a whole tick's time before the
    // next. The timer thread ticks on its own: no message loop is needed.
    void waitForATick()
    {
        const auto seen = manager.ticks.load();
        const auto end = juce::Time::getMillisecondCounter() + 10000;

        while (manager.ticks.load() == seen && juce::Time::getMillisecondCounter() < end)
            std::this_thread::yield();

        ASSERT_NE (manager.ticks.load(), seen);
    }
};

// Notes the tick count when its action begins.
struct TickStampingCue : public RecordingCue
{
    TickStampingCue (const CountingManager& m) : RecordingCue ("Go"), manager (m) {}

    void beginAction (DataModule* data) override
    {
        ticksAtBegin = manager.ticks.load();
        RecordingCue::beginAction (data);
    }

    const CountingManager& manager;
    int ticksAtBegin = -1;
};

juce::MidiMessage showControlGo (const char* number)
{
    const juce::uint8 bytes[] = { 0xf0, 0x7f, 0x01, 0x02, 0x01, 0x01, (juce::uint8) number[0], 0x00, 0xf7 };
    return juce::MidiMessage (bytes, (int) sizeof (bytes));
}
} // namespace

TEST_F (CueTiming, TheTimerThreadRunsRealtimeWhereTheSystemAllowsIt)
{
    waitForATick();
    waitForATick();

    if (systemAllowsRealtime())
    {
        EXPECT_EQ (manager.tickPolicy.load(), SCHED_FIFO);
        EXPECT_EQ (manager.tickPriority.load(), CueTimer::realtimePriority);
        EXPECT_TRUE (manager.isTimerRealtime());
    }
    else
    {
        // Refused: it still ticks, at normal priority, and says so.
        EXPECT_EQ (manager.tickPolicy.load(), SCHED_OTHER);
        EXPECT_FALSE (manager.isTimerRealtime());
    }

    // Started again after a stop, it is raised again.
    manager.stopProcessing();
    manager.startProcessing();
    manager.tickPolicy.store (-1);
    waitForATick();
    EXPECT_EQ (manager.tickPolicy.load(), systemAllowsRealtime() ? SCHED_FIFO : SCHED_OTHER);
}

// A GO from MIDI, MIDI Show Control or OSC wakes the timer thread, which hands
// the fire to the message thread and takes the cue's first step as soon as it
// is running: the action begins before the next tick. Whether it does is
// a matter of timing, which a loaded machine decides (it held the message
// thread past the tick for every GO in a loaded suite run): CueEngineBench
// judges GO to action against the tick; here every GO must reach its action,
// and the count of GOs that beat the next tick is reported beside the test.
TEST_F (CueTiming, AGoReachesItsAction)
{
    auto* cue = new TickStampingCue (manager);
    cue->setCueNumber ("3");
    list.insertCue (cue, 0, false);
    cue->getMidiTrigger().setMessage (controller (1, 20, 127));
    cue->setMidiTriggerActive (true);
    cue->getOscTrigger().setAddress ("/show/go");
    cue->setOscTriggerActive (true);
    manager.setShowControlEnabled (true);
    manager.setShowControlId (1);

    int oscPort = 0;
    for (int candidate = 47000 + juce::Random::getSystemRandom().nextInt (2000); candidate < 49000 && oscPort == 0; ++candidate)
        if (list.connectOscInput (candidate, true))
            oscPort = candidate;
    ASSERT_NE (oscPort, 0);

    juce::OSCSender sender;
    ASSERT_TRUE (sender.connect ("127.0.0.1", oscPort));

    struct Source
    {
        const char* name;
        std::function<void()> go;
    } sources[] = {
        { "MIDI trigger", [&] { sendFromInputThread (list, { controller (1, 20, 127) }); } },
        { "MIDI Show Control GO", [&] { sendFromInputThread (list, { showControlGo ("3") }); } },
        { "OSC trigger", [&] { sender.send ("/show/go"); } },
    };

    for (auto& source : sources)
    {
        constexpr int attempts = 5;
        int withinTheTick = 0;

        for (int attempt = 0; attempt < attempts; ++attempt)
        {
            const auto begunBefore = cue->begins;
            waitForATick();
            const auto tickAtGo = manager.ticks.load();
            source.go();
            ASSERT_TRUE (pumpUntilAsTheApplication ([&] { return cue->begins > begunBefore; })) << source.name;
            withinTheTick += cue->ticksAtBegin == tickAtGo ? 1 : 0;
            pumpUntil ([&] { return ! cue->getRunningFlag(); });
        }

        RecordProperty (juce::String (source.name).removeCharacters (" ").toStdString() + "GosBeforeTheNextTick",
                        (juce::String (withinTheTick) + " of " + juce::String (attempts)).toStdString());
    }

    list.connectOscInput (oscPort, false);
}

// Waking the timer between ticks steps only cues that were never stepped: a
// running action gets one step per tick however many GOs arrive meanwhile.
TEST_F (CueTiming, GosBetweenTicksAddNoStepsToRunningCues)
{
    auto* fade = new RecordingCue ("Fade", nullptr, 100000);
    list.insertCue (fade, 0, false);
    auto* other = addCue ("Other");

    list.fireCue (fade, false);
    ASSERT_TRUE (pumpUntil ([&] { return fade->begins > 0; }));
    const auto ticksBefore = manager.ticks.load();
    const auto stepsBefore = fade->ticks;

    for (int i = 0; i < 40; ++i)
    {
        list.fireCue (other, false);
        sendFromInputThread (list, { controller (2, 2, 2) });
        juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
    }

    pumpMessages();
    const auto ticks = manager.ticks.load() - ticksBefore;
    const auto steps = fade->ticks - stepsBefore;
    EXPECT_GE (other->begins, 1);
    // At most one action step still on its way from the tick before.
    EXPECT_LE (steps, ticks + 1) << steps << " action steps in " << ticks << " ticks";
}
