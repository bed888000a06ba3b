#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

// Ends the test process when the code under test has not returned within a
// few seconds: a read that never returns would otherwise hold the suite for
// good. Each test runs in a process of its own under ctest, so this fails the
// one test that hung. The work runs where it belongs (on the message thread);
// only the watch is on a thread of its own.
class HangWatchdog
{
public:
    HangWatchdog (std::string whatRuns, int seconds = 5)
        : what (std::move (whatRuns)),
          watcher ([this, seconds]
                   {
                       std::unique_lock<std::mutex> lock (mutex);

                       if (! done.wait_for (lock, std::chrono::seconds (seconds), [this] { return finished; }))
                       {
                           std::fprintf (stderr, "FAILED: %s did not return within %d s\n", what.c_str(), seconds);
                           std::fflush (stderr);
                           std::_Exit (3);
                       }
                   })
    {
    }

    ~HangWatchdog()
    {
        {
            const std::lock_guard<std::mutex> lock (mutex);
            finished = true;
        }

        done.notify_all();
        watcher.join();
    }

private:
    std::string what;
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
    std::thread watcher;

    HangWatchdog (const HangWatchdog&) = delete;
    HangWatchdog& operator= (const HangWatchdog&) = delete;
};
