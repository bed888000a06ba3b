#pragma once

#include <atomic>
#include <thread>

#include <semaphore.h>

// The cue engine's clock: a thread of its own that ticks at fixed times one
// period apart (a late tick does not move the ones after it) and can be woken
// in between, so that a GO does not wait for the next tick to be noticed.
//
// The thread asks for real-time scheduling (SCHED_FIFO, below the audio
// threads, so a tick never delays an audio block); where the system refuses
// it the thread runs at normal priority and says so in `isRealtime`. A tick at
// normal priority waits behind every busy thread of the machine; at real-time
// priority it is late only by the kernel's own wake-up time.
//
// Threads: `start` and `stop` belong to one controlling thread (the message
// thread); `wake` may come from any thread and never blocks or allocates (a
// semaphore post), so the MIDI input thread may call it. The callbacks run on
// the timer thread.
class CueTimer
{
public:
    // Real-time priority of the timer thread: under the process threads JACK
    // gives its clients by default, above every normal thread.
    static constexpr int realtimePriority = 5;

    struct Callback
    {
        virtual ~Callback() = default;

        // Timer thread: one period has passed.
        virtual void cueTimerTick() = 0;

        // Timer thread: `wake` was called since the last callback.
        virtual void cueTimerWoken() = 0;
    };

    explicit CueTimer (Callback&);
    ~CueTimer();

    // Starts the thread with the first tick one period from now; a running
    // timer keeps its thread and schedule.
    void start (int periodMs);

    // Returns once no callback runs any more (from the timer thread itself it
    // only asks the thread to end after the callback).
    void stop();

    bool isRunning() const noexcept { return running.load(); }

    // Any thread, never blocks: the timer thread calls `cueTimerWoken` soon,
    // between its ticks.
    void wake() noexcept;

    // Whether the timer thread got real-time scheduling; false before the
    // thread has started.
    bool isRealtime() const noexcept { return realtime.load(); }

private:
    void run (int periodMs);
    void joinThread();

    Callback& callback;
    std::thread thread; // controlling thread
    std::atomic<bool> running { false }, stopRequested { false }, realtime { false };
    std::atomic<std::thread::id> timerThreadId {};
    sem_t wakeSemaphore;

    CueTimer (const CueTimer&) = delete;
    CueTimer& operator= (const CueTimer&) = delete;
};
