// The cue engine's 5 ms tick under a show's load, how long a GO takes to
// become a cue's action, and how long it takes to be heard.
//
//   CueEngineBench [--quick]
//   KESTRUM_BENCH_QUICK=1 CueEngineBench      (a run of a few seconds)
//   KESTRUM_BENCH_LOAD=1 CueEngineBench       (other processes keep every core busy)
//
// Each figure is printed beside its reference and its target, with "met" or
// "MISSED"; a full run exits with 1 on any miss.
//
// - Tick: 8 lists, each with 16 running cues (waiting out a long pre-wait, so
//   every tick steps all of them). Duration of each tick, and its lateness
//   (the time between two tick starts beyond 5 ms), as p50, p99 and max.
//   References, in the same run and at the same time: the cue engine's own
//   timer with an empty callback (the clock alone, at the same priority), and
//   a bare juce::HighResolutionTimer of 5 ms at its normal priority (what the
//   engine used to run on). Target: lateness p99 <= 1 ms.
// - GO to action: a GO from a MIDI trigger, a MIDI Show Control GO (both
//   pushed from another thread, as the MIDI input thread does) and an OSC
//   trigger (UDP on loopback) until the cue's action begins on the message
//   thread. Reference: a bare hand-over from another thread to the message
//   thread (juce::MessageManager::callAsync), which any start must make at
//   least once. Target: p99 within one tick (5 ms).
// - GO to sound (with the test suite's JACK server, real-time where the system
//   allows, as scripts/run.sh starts it): a MIDI GO of an audio cue until the
//   block that carries its first non-silent sample. Reference: GO to the start
//   of the first block after the GO, which no sound can beat. Target: the
//   sound is always in the first block that starts after the timer pass
//   handed the GO over (the pass arms the cue's loaded player, and the
//   message thread takes it over later). Blocks start when the device calls
//   back, noted ahead of the graph.

#include "BenchAudioThread.h"
#include "BenchEnvironment.h"
#include "BenchLoad.h"
#include "BenchTargets.h"

#include "cues/lists/CueList.h"
#include "cues/lists/CueListManager.h"
#include "cues/lists/CueTimer.h"
#include "cues/CueTrigger.h"

#if KESTRUM_BENCH_GO_TO_SOUND
 #include "cues/audio/AudioCue.h"
 #include "engine/AudioCore.h"
 #include "engine/graph/Router.h"
 #include "project/DataModule.h"
 #include "support/JackServer.h"
 #include "support/TestProcessors.h"
#endif

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_events/juce_events.h>
#include <juce_osc/juce_osc.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <functional>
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

    size_t size() const noexcept { return count.load (std::memory_order_acquire); }
    double operator[] (size_t i) const noexcept { return values[i]; }
    void clear() noexcept { count.store (0); }

    struct Summary
    {
        double p50 = 0, p99 = 0, max = 0;
        size_t n = 0;
    };

    Summary summarise() const
    {
        std::vector<double> sorted (values.begin(), values.begin() + (long) size());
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

// Records when each tick starts and how long it takes, and when each prompt
// pass (a GO between ticks) starts.
class TimedManager : public CueListManager
{
public:
    TimedManager (DataModule* data, size_t capacity)
        : CueListManager (data, false), durations (capacity), lateness (capacity), passStarts (capacity * 2)
    {
        startProcessing();
    }

    ~TimedManager() override { stopProcessing(); }

    void hiResTimerCallback() override
    {
        const auto start = nowMs();
        passStart.store (start);

        if (recording.load() && lastStart > 0)
            lateness.add (start - lastStart - Cue::stepMs);

        lastStart = start;
        passStarts.add (start);
        CueListManager::hiResTimerCallback();

        if (recording.load())
            durations.add (nowMs() - start);
    }

    void promptPass() override
    {
        const auto start = nowMs();
        passStart.store (start);
        passStarts.add (start);
        CueListManager::promptPass();
    }

    // The last pass of the timer thread that started before `time`.
    double lastPassBefore (double time) const
    {
        double found = 0;

        for (size_t i = 0; i < passStarts.size(); ++i)
            if (passStarts[i] <= time)
                found = std::max (found, passStarts[i]);

        return found;
    }

    std::atomic<bool> recording { false };
    Samples durations, lateness, passStarts;
    std::atomic<double> passStart { 0.0 }; // the start of the pass running now (timer thread)

private:
    double lastStart = 0; // timer thread
};

// The lateness of a bare timer, for reference.
struct LatenessRecorder
{
    explicit LatenessRecorder (size_t capacity) : lateness (capacity) {}

    void onTick()
    {
        const auto start = nowMs();

        if (recording.load() && lastStart > 0)
            lateness.add (start - lastStart - Cue::stepMs);

        lastStart = start;
    }

    std::atomic<bool> recording { false };
    Samples lateness;
    double lastStart = 0; // timer thread
};

class BareJuceTimer : public juce::HighResolutionTimer
{
public:
    explicit BareJuceTimer (size_t capacity) : recorder (capacity) {}
    ~BareJuceTimer() override { stopTimer(); }
    void hiResTimerCallback() override { recorder.onTick(); }
    LatenessRecorder recorder;
};

class BareCueTimer : private CueTimer::Callback
{
public:
    explicit BareCueTimer (size_t capacity) : recorder (capacity) {}
    ~BareCueTimer() override { timer.stop(); }
    void start() { timer.start (Cue::stepMs); }
    void stop() { timer.stop(); }
    LatenessRecorder recorder;

private:
    void cueTimerTick() override { recorder.onTick(); }
    void cueTimerWoken() override {}
    CueTimer timer { *this };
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

} // namespace

namespace juce
{
// JUCE's own: dispatches one message, waiting on the loop's file descriptors
// for it as the application's message loop does.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace
{
// Runs the message loop as the application does until the condition holds: a
// message posted from another thread is dispatched at once (runDispatchLoopUntil
// sleeps a whole millisecond whenever its queue is empty, which the
// application's loop never does). A heartbeat timer bounds each wait.
bool pumpUntil (const std::function<bool()>& condition, double limitMs = 5000)
{
    struct Heartbeat : public juce::Timer
    {
        Heartbeat() { startTimer (5); }
        ~Heartbeat() override { stopTimer(); }
        void timerCallback() override {}
    } heartbeat;

    const auto end = nowMs() + limitMs;

    while (! condition())
    {
        if (nowMs() > end)
            return false;

        juce::dispatchNextMessageOnSystemQueue (false);
    }

    return true;
}

void printRow (const char* name, const Samples::Summary& s, const char* referenceName, const Samples::Summary& reference)
{
    auto ratio = [] (double a, double b) { return b > 1.0e-6 ? a / b : 0.0; };
    std::printf ("  %-28s p50 %7.3f  p99 %7.3f  max %7.3f ms  (n %zu)\n", name, s.p50, s.p99, s.max, s.n);
    std::printf ("  %-28s p50 %7.3f  p99 %7.3f  max %7.3f ms   ratio p50 %.2f p99 %.2f max %.2f\n",
                 referenceName, reference.p50, reference.p99, reference.max,
                 ratio (s.p50, reference.p50), ratio (s.p99, reference.p99), ratio (s.max, reference.max));
}

void benchTick (bool quick, BenchTargets& targets)
{
    const auto seconds = quick ? 2.0 : 60.0;
    const auto capacity = (size_t) (seconds * 1000.0 / Cue::stepMs) * 2 + 100;
    TimedManager manager (nullptr, capacity);
    BareCueTimer bareCue (capacity);
    BareJuceTimer bareJuce (capacity);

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

    bareCue.start();
    bareJuce.startTimer (Cue::stepMs);
    pumpFor (200); // settle
    manager.recording.store (true);
    bareCue.recorder.recording.store (true);
    bareJuce.recorder.recording.store (true);
    pumpFor (seconds * 1000.0);
    manager.recording.store (false);
    bareCue.recorder.recording.store (false);
    bareJuce.recorder.recording.store (false);
    bareCue.stop();
    bareJuce.stopTimer();

    int running = 0;
    for (int l = 0; l < manager.getNumCueLists(); ++l)
        running += manager.getCueList (l)->getNumRunningCues();

    std::printf ("Tick over %.0f s, %d lists, %d running cues; timer thread %s\n", seconds, manager.getNumCueLists(), running,
                 manager.isTimerRealtime() ? "SCHED_FIFO" : "at normal priority (real-time refused)");
    const auto duration = manager.durations.summarise();
    std::printf ("  %-28s p50 %7.3f  p99 %7.3f  max %7.3f ms  (n %zu)\n", "tick duration", duration.p50, duration.p99, duration.max, duration.n);
    const auto lateness = manager.lateness.summarise();
    printRow ("tick lateness", lateness, "ref: bare cue timer", bareCue.recorder.lateness.summarise());
    printRow ("tick lateness", lateness, "ref: bare JUCE timer", bareJuce.recorder.lateness.summarise());
    targets.atMost (lateness.p99, 1.0, "tick lateness p99, ms (reference: bare cue timer p99 %.3f ms)",
                    bareCue.recorder.lateness.summarise().p99);
    manager.reset();
}

juce::MidiMessage showControlGo (const char* number)
{
    const juce::uint8 bytes[] = { 0xf0, 0x7f, 0x01, 0x02, 0x01, 0x01, (juce::uint8) number[0], 0x00, 0xf7 };
    return juce::MidiMessage (bytes, (int) sizeof (bytes));
}

// Sends from a thread of its own, as a MIDI input port does; returns when it sent.
double sendFromInputThread (CueList& list, const juce::MidiMessage& message)
{
    double sentAt = 0;
    std::thread input ([&] {
        sentAt = nowMs();
        list.midiMessageReceived (nullptr, message);
    });
    input.join();
    return sentAt;
}

void benchGoToAction (bool quick, BenchTargets& targets)
{
    const int rounds = quick ? 20 : 200;
    CueListManager manager (nullptr);
    auto* list = manager.addCueList();
    auto* cue = new StampingCue();
    cue->setCueNumber ("3");
    list->insertCue (cue, 0, false);
    cue->getMidiTrigger().setMessage (juce::MidiMessage::controllerEvent (1, 20, 127));
    cue->setMidiTriggerActive (true);
    cue->getOscTrigger().setAddress ("/bench/go");
    cue->setOscTriggerActive (true);
    manager.setShowControlEnabled (true);
    manager.setShowControlId (1);

    int oscPort = 0;
    for (int candidate = 52000 + juce::Random::getSystemRandom().nextInt (2000); candidate < 54000 && oscPort == 0; ++candidate)
        if (list->connectOscInput (candidate, true))
            oscPort = candidate;

    juce::OSCSender sender;
    const bool oscReady = oscPort != 0 && sender.connect ("127.0.0.1", oscPort);

    struct Source
    {
        const char* name;
        std::function<double()> go; // returns when the GO left
        Samples samples;
    };

    Source sources[] = {
        { "MIDI trigger to action", [&] { return sendFromInputThread (*list, juce::MidiMessage::controllerEvent (1, 20, 127)); }, Samples ((size_t) rounds) },
        { "MSC GO to action", [&] { return sendFromInputThread (*list, showControlGo ("3")); }, Samples ((size_t) rounds) },
        { "OSC trigger to action", [&] { const auto at = nowMs(); sender.send ("/bench/go"); return at; }, Samples ((size_t) rounds) },
    };

    Samples reference ((size_t) rounds);

    for (int r = -1; r < rounds; ++r) // round -1 warms each path up, untimed
    {
        for (auto& source : sources)
        {
            if (&source == &sources[2] && ! oscReady)
                continue;

            cue->begunAt.store (0.0);
            const auto sentAt = source.go();

            if (pumpUntil ([&] { return cue->begunAt.load() != 0.0; }) && r >= 0)
                source.samples.add (cue->begunAt.load() - sentAt);

            pumpUntil ([&] { return ! cue->getRunningFlag(); });
            pumpFor (1 + r % 5); // next GO at another phase of the tick
        }

        std::atomic<double> arrivedAt { 0.0 };
        double postedAt = 0;
        std::thread poster ([&] {
            postedAt = nowMs();
            juce::MessageManager::callAsync ([&] { arrivedAt.store (nowMs()); });
        });
        poster.join();
        pumpUntil ([&] { return arrivedAt.load() != 0.0; });
        reference.add (arrivedAt.load() - postedAt);
        pumpFor (7 + r % 5);
    }

    std::printf ("GO to action, %d GOs per source%s\n", rounds, oscReady ? "" : " (no free UDP port: OSC left out)");
    const auto handOver = reference.summarise();

    for (auto& source : sources)
    {
        const auto s = source.samples.summarise();

        if (s.n == 0)
        {
            // A quick run on a busy CI machine must not fail on a UDP port
            // taken by another test.
            if (! quick)
                targets.notRun (source.name, oscReady ? "no GO reached its action" : "no free UDP port");

            continue;
        }

        printRow (source.name, s, "ref: hand-over", handOver);
        targets.atMost (s.p99, (double) Cue::stepMs, "%s p99, ms (reference: hand-over p99 %.3f ms)", source.name, handOver.p99);
    }

    list->connectOscInput (oscPort, false);
    manager.reset();
}

#if KESTRUM_BENCH_GO_TO_SOUND
// Notes on the audio thread when each device block starts, before the graph
// runs: a device callback placed ahead of the graph's. (A node of the graph
// would note a time after the cue engine's node ran in that block.)
struct BlockClock : public juce::AudioIODeviceCallback
{
    static constexpr int numStarts = 4096;

    void audioDeviceIOCallbackWithContext (const float* const*, int, float* const* outputs, int numOutputs, int numSamples,
                                           const juce::AudioIODeviceCallbackContext&) override
    {
        const auto block = blocks.load (std::memory_order_relaxed);
        starts[(size_t) (block % numStarts)] = nowMs();
        blocks.store (block + 1, std::memory_order_release);

        // The first callback writes the outputs; the graph's are added to them.
        for (int ch = 0; ch < numOutputs; ++ch)
            if (outputs[ch] != nullptr)
                juce::FloatVectorOperations::clear (outputs[ch], numSamples);
    }

    void audioDeviceAboutToStart (juce::AudioIODevice*) override {}
    void audioDeviceStopped() override {}

    // The first block (by number) that started after `time`; -1 when none
    // is known yet.
    long firstBlockAfter (double time) const
    {
        const auto last = blocks.load (std::memory_order_acquire);

        for (long b = std::max (0L, last - numStarts + 1); b < last; ++b)
            if (starts[(size_t) (b % numStarts)] > time)
                return b;

        return -1;
    }

    double startOf (long block) const { return starts[(size_t) (block % numStarts)]; }

    std::atomic<long> blocks { 0 };
    std::vector<double> starts = std::vector<double> (numStarts, 0.0);
};

// Once armed, notes the first block with a non-silent sample on its first
// input, by the block clock's number.
struct SoundWatcher : public TestProcessor
{
    explicit SoundWatcher (const BlockClock& clockToUse) : clock (clockToUse) {}

    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&) override
    {
        const auto block = clock.blocks.load (std::memory_order_acquire) - 1;

        if (armed.load() && buffer.getNumChannels() > 0)
        {
            const auto* samples = buffer.getReadPointer (0);

            for (int i = 0; i < buffer.getNumSamples(); ++i)
            {
                if (samples[i] != 0.0f)
                {
                    soundBlock.store (block);
                    soundOffset.store (i);
                    armed.store (false);
                    break;
                }
            }
        }
    }

    const BlockClock& clock;
    std::atomic<long> soundBlock { -1 };
    std::atomic<int> soundOffset { 0 };
    std::atomic<bool> armed { false };
};

// An audio cue that notes when its action's first step (the player's start)
// came to the message thread, and the start of the timer pass that handed
// its fire over and armed its player.
struct StampingAudioCue : public AudioCue
{
    explicit StampingAudioCue (const TimedManager& managerToWatch) : manager (managerToWatch) {}

    bool tick (CueListManager* m, DataModule* data) override
    {
        if (actionAt.load() == 0.0)
            actionAt.store (nowMs());

        return AudioCue::tick (m, data);
    }

    bool armForFire() noexcept override
    {
        // Noted before the arm: a block that begins after the arm has landed
        // begins after this time too.
        handedOverInPass.store (manager.passStart.load());
        handedOverAt.store (nowMs());
        const auto armed = AudioCue::armForFire();
        playerArmed.store (armed);
        return armed;
    }

    const TimedManager& manager;
    std::atomic<double> actionAt { 0.0 }, handedOverInPass { 0.0 }, handedOverAt { 0.0 };
    std::atomic<bool> playerArmed { false };
};

juce::File writeSteadyFile (const juce::File& folder)
{
    const auto file = folder.getChildFile ("steady.wav");
    juce::AudioBuffer<float> buffer (2, 48000 / 5);

    for (int ch = 0; ch < 2; ++ch)
        juce::FloatVectorOperations::fill (buffer.getWritePointer (ch), 0.5f, buffer.getNumSamples());

    juce::WavAudioFormat wav;
    std::unique_ptr<juce::FileOutputStream> out (file.createOutputStream());

    if (out == nullptr)
        return {};

    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (out.get(), 48000.0, 2, 16, {}, 0));

    if (writer == nullptr)
        return {};

    out.release(); // the writer owns the stream now
    writer->writeFromAudioSampleBuffer (buffer, 0, buffer.getNumSamples());
    return file;
}

void benchGoToSound (bool quick, BenchTargets& targets)
{
    const int rounds = quick ? 10 : 200;
    JackServer jack (true);

    // Only a full run counts a GO to sound that could not run against it: a
    // quick run keeps CI green on a machine without a JACK server.
    auto leftOut = [&] (const juce::String& why)
    {
        if (quick)
            std::printf ("GO to sound: left out, %s\n", why.toRawUTF8());
        else
            targets.notRun ("GO to sound", why.toRawUTF8());
    };

    if (! jack.isRunning())
    {
        leftOut (jack.getProblem());
        return;
    }

    juce::TemporaryFile folderFile;
    const auto folder = (folderFile.getFile().createDirectory(), folderFile.getFile());
    const auto file = writeSteadyFile (folder);

    DataModule::Ptr data { new DataModule (false) };
    auto& core = *data->getAudioCore();
    const auto state = JackServer::makeAudioSettings();

    if (core.restoreDeviceState (state.get()).isNotEmpty() || core.getCurrentAudioDevice() == nullptr)
    {
        leftOut ("the JACK device did not open");
        return;
    }

    // The clock goes ahead of the graph on the device, so that it notes each
    // block's start before the cue engine's node runs in it.
    BlockClock clock;
    auto* graph = core.getGraphProcessor();
    core.removeAudioCallback (graph);
    core.addAudioCallback (&clock);
    core.addAudioCallback (graph);

    auto watcher = std::make_shared<SoundWatcher> (clock);
    auto& router = *core.getRouter();
    pumpFor (50);
    router.addNode (watcher, 300);
    router.addConnection (AudioEngine::audioCueEngineNodeId, AudioEngine::hardwareOutputNodeId, 0, 0, true);
    router.addConnection (AudioEngine::audioCueEngineNodeId, 300, 0, 0, true);
    core.resumeProcessing();

    {
        TimedManager manager (data.get(), (size_t) rounds * 200 + 10000);
        auto* list = manager.addCueList();
        auto* cue = new StampingAudioCue (manager);
        cue->setAudioFile (*data, file.getFullPathName());
        list->insertCue (cue, 0, false);
        cue->getMidiTrigger().setMessage (juce::MidiMessage::controllerEvent (1, 21, 127));
        cue->setMidiTriggerActive (true);

        Samples toSound ((size_t) rounds), toBlock ((size_t) rounds);
        // How long the message thread took to begin the action after the
        // hand-over, and where a GO missed: how long after the hand-over the
        // block it missed began.
        Samples handOverToAction ((size_t) rounds), missedHandOverToBlock ((size_t) rounds);
        int inFirstBlock = 0, afterPassStart = 0, heard = 0, armedGos = 0;

        pumpUntil ([&] { return clock.blocks.load() > 20; });

        for (int r = -1; r < rounds; ++r) // round -1 opens the file, untimed
        {
            manager.stopAllCues();
            pumpUntil ([&] { return ! cue->getRunningFlag() && ! cue->isPlaying(); });
            pumpFor (20 + (r + 1) % 7); // past the last block of the stopped cue, at another phase
            watcher->soundBlock.store (-1);
            cue->actionAt.store (0.0);
            cue->handedOverInPass.store (0.0);
            cue->handedOverAt.store (0.0);
            cue->playerArmed.store (false);
            watcher->armed.store (true);

            const auto sentAt = sendFromInputThread (*list, juce::MidiMessage::controllerEvent (1, 21, 127));

            if (! pumpUntil ([&] { return watcher->soundBlock.load() >= 0 && cue->actionAt.load() > 0.0; }, 2000))
            {
                watcher->armed.store (false);
                continue;
            }

            if (r < 0)
                continue;

            const auto block = watcher->soundBlock.load();
            const auto soundAt = clock.startOf (block) + watcher->soundOffset.load() * 1000.0 / core.getCurrentSampleRate();
            toSound.add (soundAt - sentAt);
            ++heard;

            const auto firstAfterGo = clock.firstBlockAfter (sentAt);

            if (firstAfterGo >= 0)
                toBlock.add (clock.startOf (firstAfterGo) - sentAt);

            if (cue->playerArmed.load())
                ++armedGos;

            // The moment the pass handed the GO over; where the list judged
            // that the fire could not begin at once, the start of the last
            // pass before the action.
            const auto handedOver = cue->handedOverAt.load() > 0.0 ? cue->handedOverAt.load() : manager.lastPassBefore (cue->actionAt.load());
            const auto passStart = cue->handedOverInPass.load() > 0.0 ? cue->handedOverInPass.load() : handedOver;
            const auto firstAfterHandOver = clock.firstBlockAfter (handedOver);
            handOverToAction.add (cue->actionAt.load() - handedOver);

            // A block that began a moment before the hand-over still carries
            // the sound when the cue engine's node ran in it after the arm:
            // that is in time too.
            const auto noLaterThanFirstAfter = [&] (double time) {
                const auto first = clock.firstBlockAfter (time);
                return first < 0 || block <= first;
            };

            if (noLaterThanFirstAfter (passStart))
                ++afterPassStart;

            if (noLaterThanFirstAfter (handedOver))
                ++inFirstBlock;
            else
                missedHandOverToBlock.add (clock.startOf (firstAfterHandOver) - handedOver);
        }

        std::printf ("GO to sound (MIDI GO of an audio cue, JACK dummy 48000 Hz / 256, audio thread %s), %d GOs\n",
                     graph->isAudioThreadRealtime() ? "real-time" : "NOT real-time", rounds);
        printRow ("GO to first sound", toSound.summarise(), "ref: GO to next block", toBlock.summarise());
        const auto share = heard > 0 ? 100.0 * inFirstBlock / heard : 0.0;
        std::printf ("  sound in the first block that began after the timer pass handed the GO over: %d of %d (%.1f %%); "
                     "%d of them armed there; %d in the first block after the pass began\n",
                     inFirstBlock, heard, share, armedGos, afterPassStart);
        const auto toAction = handOverToAction.summarise();
        std::printf ("  hand-over to the cue's action on the message thread  p50 %7.3f  p99 %7.3f  max %7.3f ms\n", toAction.p50, toAction.p99, toAction.max);

        if (inFirstBlock < heard)
        {
            const auto b = missedHandOverToBlock.summarise();
            std::printf ("  where missed: hand-over to the missed block's start p50 %.3f max %.3f ms\n", b.p50, b.max);
        }

        targets.atLeast (rounds > 0 ? 100.0 * inFirstBlock / rounds : 0.0, 100.0,
                         "GO to sound in the first block after its hand-over, %% of %d GOs (%d heard; reference: GO to next block p50 %.3f ms)",
                         rounds, heard, toBlock.summarise().p50);
        manager.stopAllCues();
        pumpFor (50);
        manager.reset();
    }

    core.suspendProcessing();
    core.removeAudioCallback (&clock);
    core.closeAudioDevice();
}
#endif
} // namespace

int main (int argc, char** argv)
{
    BenchEnvironment environment (argc, argv);

    if (! environment.isReady())
        return 1;

    juce::ScopedJuceInitialiser_GUI juce;
    std::unique_ptr<benchaudio::OtherProcessesLoad> load;

    if (benchaudio::isLoadRunRequested())
        load = std::make_unique<benchaudio::OtherProcessesLoad> (nodeplayer::getUsableCpuCount());

    double loadAverage[3] = {};
    getloadavg (loadAverage, 3);
    std::printf ("\n==== Cue engine (%s run, %s, load average %.1f%s) ====\n",
                 environment.quick ? "quick" : "full", benchaudio::describeCpus().c_str(), loadAverage[0],
                 load == nullptr ? "" : load->isRunning() ? ", stress-ng on every core" : ", stress-ng NOT running");

    BenchTargets targets (environment.quick);
    benchTick (environment.quick, targets);
    benchGoToAction (environment.quick, targets);
#if KESTRUM_BENCH_GO_TO_SOUND
    benchGoToSound (environment.quick, targets);
#else
    if (! environment.quick)
        targets.notRun ("GO to sound", "built without the test suite's JACK server");
#endif
    return targets.finish();
}
