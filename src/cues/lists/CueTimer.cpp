#include "cues/lists/CueTimer.h"

#include <cerrno>
#include <ctime>

#include <pthread.h>
#include <sched.h>

namespace
{
timespec monotonicNow() noexcept
{
    timespec t {};
    clock_gettime (CLOCK_MONOTONIC, &t);
    return t;
}

void addMillis (timespec& t, int ms) noexcept
{
    t.tv_nsec += (long) ms * 1000000L;

    while (t.tv_nsec >= 1000000000L)
    {
        t.tv_nsec -= 1000000000L;
        ++t.tv_sec;
    }
}

bool isBefore (const timespec& a, const timespec& b) noexcept
{
    return a.tv_sec < b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec < b.tv_nsec);
}

bool raiseCurrentThread() noexcept
{
    sched_param param {};
    param.sched_priority = CueTimer::realtimePriority;
    return pthread_setschedparam (pthread_self(), SCHED_FIFO, &param) == 0;
}
} // namespace

CueTimer::CueTimer (Callback& callbackToUse) : callback (callbackToUse)
{
    sem_init (&wakeSemaphore, 0, 0);
}

CueTimer::~CueTimer()
{
    stop();
    joinThread();
    sem_destroy (&wakeSemaphore);
}

void CueTimer::start (int periodMs)
{
    if (running.load())
        return;

    if (thread.joinable() && std::this_thread::get_id() == thread.get_id())
    {
        // Stopped and started again from a callback: the thread goes on.
        stopRequested.store (false);
        running.store (true);
        return;
    }

    joinThread(); // a thread that stopped itself may still be on its way out
    stopRequested.store (false);
    running.store (true);
    thread = std::thread ([this, periodMs] { run (periodMs); });
}

void CueTimer::stop()
{
    if (! running.exchange (false))
        return;

    stopRequested.store (true);
    sem_post (&wakeSemaphore);

    if (std::this_thread::get_id() != timerThreadId.load())
        joinThread();
}

void CueTimer::joinThread()
{
    if (thread.joinable() && std::this_thread::get_id() != thread.get_id())
        thread.join();
}

void CueTimer::wake() noexcept
{
    // The count only needs to say "woken"; the timer thread empties it.
    int count = 0;

    if (sem_getvalue (&wakeSemaphore, &count) == 0 && count > 0)
        return;

    sem_post (&wakeSemaphore);
}

void CueTimer::run (int periodMs)
{
    timerThreadId.store (std::this_thread::get_id());
    realtime.store (raiseCurrentThread());

    auto nextTick = monotonicNow();
    addMillis (nextTick, periodMs);

    while (! stopRequested.load())
    {
        if (sem_clockwait (&wakeSemaphore, CLOCK_MONOTONIC, &nextTick) == 0)
        {
            while (sem_trywait (&wakeSemaphore) == 0) {}

            if (stopRequested.load())
                break;

            callback.cueTimerWoken();
            continue;
        }

        if (errno != ETIMEDOUT)
            continue; // interrupted: wait on for the same tick

        callback.cueTimerTick();
        addMillis (nextTick, periodMs);

        // Ticks missed while the thread was held up are dropped, not caught
        // up in a burst: each step measures the time that really passed.
        const auto now = monotonicNow();

        if (isBefore (nextTick, now))
        {
            nextTick = now;
            addMillis (nextTick, periodMs);
        }
    }

    timerThreadId.store (std::thread::id());
}
