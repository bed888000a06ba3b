// The cue engine's 5 ms tick under a show's load, and how long a MIDI trigger
// takes to become a cue's action.
//
//   CueEngineBench [--quick]
//   KESTRUM_BENCH_QUICK=1 CueEngineBench      (a run of a few seconds)
//
// - Tick: 8 lists, each with 16 running cues (waiting out a long pre-wait, so
//   every tick steps all of them). Duration of each tick, and its lateness
//   (the time between two tick starts beyond 5 ms), as p50, p99 and max.
//   Reference, in the same run and at the same time: a bare
//   juce::HighResolutionTimer of 5 ms with an empty callback. The ratios say
//   what the cue engine adds to the timer it runs on.
// - GO to action: a MIDI trigger pushed from another thread (as the MIDI input
//   thread does) until the cue's action begins on the message thread.
//   Reference: a bare hand-over from that thread to the message thread
//   (juce::MessageManager::callAsync), which any start must make at least once.

#include "BenchEnvironment.h"

#include "cues/lists/CueList.h"
#include "cues/lists/CueListManager.h"
#include "cues/CueTrigger.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <thread>
#include <vector>

namespace
{
double nowMs() { return juce::Time::getMillisecondCounterHiRes(); }

// Samples written by one thread into room reserved beforehand, so the timed
// thread never allocates.
class Samples
{
public:
    explicit Samples (size_t capacity) : values (capacity) {}

    void add (double value) noexcept
    {
        const auto index = count.load (std::memory_order_relaxed);

        if (index < values.size())
        {
            values[index] = value;
            count.store (index + 1, std::memory_order_release);
        }
    }

    struct Summary
    {
        double p50 = 0, p99 = 0, max = 0;
        size_t n = 0;
    };

    Summary summarise() const
    {
        std::vector<double> sorted (values.begin(), values.begin() + (long) count.load (std::memory_order_acquire));
        Summary s;
        s.n = sorted.size();

        if (sorted.empty())
            return s;

        std::sort (sorted.begin(), sorted.end());
        auto at = [&] (double q) { return sorted[std::min (sorted.size() - 1, (size_t) (q * (double) (sorted.size() - 1) + 0.5))]; };
        s.p50 = at (0.5);
        s.p99 = at (0.99);
        s.max = sorted.back();
        return s;
    }

private:
    std::vector<double> values;
    std::atomic<size_t> count { 0 };
};

// Records when each tick starts and how long it takes.
class TimedManager : public CueListManager
{
public:
    explicit TimedManager (size_t capacity) : CueListManager (nullptr), durations (capacity), lateness (capacity) {}

    void hiResTimerCallback() override
    {
        const auto start = nowMs();

        if (recording.load() && lastStart > 0)
            lateness.add (start - lastStart - Cue::stepMs);

        lastStart = start;
        CueListManager::hiResTimerCallback();

        if (recording.load())
            durations.add (nowMs() - start);
    }

    std::atomic<bool> recording { false };
    Samples durations, lateness;

private:
    double lastStart = 0; // timer thread
};

class BareTimer : public juce::HighResolutionTimer
{
public:
    explicit BareTimer (size_t capacity) : lateness (capacity) {}
    ~BareTimer() override { stopTimer(); }

    void hiResTimerCallback() override
    {
        const auto start = nowMs();

        if (recording.load() && lastStart > 0)
            lateness.add (start - lastStart - Cue::stepMs);

        lastStart = start;
    }

    std::atomic<bool> recording { false };
    Samples lateness;

private:
    double lastStart = 0;
};

// A cue whose action only notes when it began.
struct StampingCue : public Cue
{
    void beginAction (DataModule*) override { begunAt.store (nowMs()); }
    std::atomic<double> begunAt { 0.0 };
};

void pumpFor (double ms)
{
    const auto end = nowMs() + ms;

    while (nowMs() < end)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
}

void printRow (const char* name, const Samples::Summary& s, const Samples::Summary& reference)
{
    auto ratio = [] (double a, double b) { return b > 1.0e-6 ? a / b : 0.0; };
    std::printf ("%-30s p50 %8.3f  p99 %8.3f  max %8.3f ms  (n %zu)   ref p50 %7.3f p99 %7.3f max %7.3f   ratio p50 %.2f p99 %.2f max %.2f\n",
                 name, s.p50, s.p99, s.max, s.n, reference.p50, reference.p99, reference.max,
                 ratio (s.p50, reference.p50), ratio (s.p99, reference.p99), ratio (s.max, reference.max));
}

void printPlain (const char* name, const Samples::Summary& s)
{
    std::printf ("%-30s p50 %8.3f  p99 %8.3f  max %8.3f ms  (n %zu)\n", name, s.p50, s.p99, s.max, s.n);
}

void benchTick (bool quick)
{
    const auto seconds = quick ? 2.0 : 60.0;
    const auto capacity = (size_t) (seconds * 1000.0 / Cue::stepMs) * 2 + 100;
    TimedManager manager (capacity);
    BareTimer bare (capacity);

    for (int l = 0; l < 8; ++l)
    {
        auto* list = manager.addCueList();

        for (int c = 0; c < 16; ++c)
        {
            auto* cue = new Cue();
            cue->setPreWait (24 * 3600 * 1000); // keeps running (and being stepped) all run long
            list->insertCue (cue, c, false);
            list->fireCue (cue, false);
        }
    }

    bare.startTimer (Cue::stepMs);
    pumpFor (200); // settle
    manager.recording.store (true);
    bare.recording.store (true);
    pumpFor (seconds * 1000.0);
    manager.recording.store (false);
    bare.recording.store (false);
    bare.stopTimer();

    int running = 0;
    for (int l = 0; l < manager.getNumCueLists(); ++l)
        running += manager.getCueList (l)->getNumRunningCues();

    std::printf ("Tick over %.0f s, %d lists, %d running cues\n", seconds, manager.getNumCueLists(), running);
    const auto bareLateness = bare.lateness.summarise();
    printPlain ("tick duration", manager.durations.summarise());
    printRow ("tick lateness", manager.lateness.summarise(), bareLateness);
    manager.reset();
}

void benchGoToAction (bool quick)
{
    const int rounds = quick ? 20 : 200;
    CueListManager manager (nullptr);
    auto* list = manager.addCueList();
    auto* cue = new StampingCue();
    list->insertCue (cue, 0, false);
    cue->getMidiTrigger().setMessage (juce::MidiMessage::controllerEvent (1, 20, 127));
    cue->setMidiTriggerActive (true);

    Samples trigger ((size_t) rounds), reference ((size_t) rounds);

    for (int r = 0; r < rounds; ++r)
    {
        cue->begunAt.store (0.0);
        double sentAt = 0;
        std::thread input ([&] {
            sentAt = nowMs();
            list->midiMessageReceived (nullptr, juce::MidiMessage::controllerEvent (1, 20, 127));
        });
        input.join();

        while (cue->begunAt.load() == 0.0)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (1);

        trigger.add (cue->begunAt.load() - sentAt);

        std::atomic<double> arrivedAt { 0.0 };
        double postedAt = 0;
        std::thread poster ([&] {
            postedAt = nowMs();
            juce::MessageManager::callAsync ([&] { arrivedAt.store (nowMs()); });
        });
        poster.join();

        while (arrivedAt.load() == 0.0)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (1);

        reference.add (arrivedAt.load() - postedAt);
        pumpFor (7 + r % 5); // next trigger at another phase of the tick
    }

    printRow ("MIDI trigger to action", trigger.summarise(), reference.summarise());
    manager.reset();
}
} // namespace

int main (int argc, char** argv)
{
    BenchEnvironment environment (argc, argv);

    if (! environment.isReady())
        return 1;

    juce::ScopedJuceInitialiser_GUI juce;
    double load[3] = {};
    getloadavg (load, 3);
    std::printf ("\n==== Cue engine (%s run, %d cores, load average %.1f) ====\n",
                 environment.quick ? "quick" : "full", juce::SystemStats::getNumCpus(), load[0]);

    benchTick (environment.quick);
    benchGoToAction (environment.quick);
    return 0;
}
