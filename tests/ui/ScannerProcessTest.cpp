#include "support/AllocationCounter.h"
#include "ui/plugins/ScannerProcess.h"

#include <gtest/gtest.h>

#include <thread>

// Child programs (the plug-in scanner, the program that shows a folder) are
// started with nothing taken from the heap between fork and exec: a forked
// child holds only the thread that forked, so an allocator lock that another
// thread held at that moment is never released there, and a child that
// allocated would wait for it forever. The test binary ends any watched child
// that touches the heap before its program runs with a status of its own.

namespace
{
// Waits for the child's end, however long a loaded machine takes to run it.
template <typename Ended>
bool waitForEnd (Ended ended)
{
    const auto deadline = juce::Time::getMillisecondCounter() + 30000;

    while (! ended())
    {
        if (juce::Time::getMillisecondCounter() > deadline)
            return false;

        std::this_thread::sleep_for (std::chrono::milliseconds (5));
    }

    return true;
}

struct WatchedForks
{
    WatchedForks() { allocationCounter::setWatchingForkedChildren (true); }
    ~WatchedForks() { allocationCounter::setWatchingForkedChildren (false); }
};
} // namespace

TEST (ScannerProcess, StartsItsProgramWithoutTouchingTheHeapBetweenForkAndExec)
{
    if (! allocationCounter::seesTheCAllocator())
        GTEST_SKIP() << "a sanitizer's allocator is not seen from the forked child";

    const WatchedForks watched;

    // Arguments enough for any list built in the child to grow on the heap.
    ScannerProcess scanner;
    ASSERT_TRUE (scanner.start ({ "/bin/sh", "-c", "exit 3", "scanner", "a", "b", "c", "d", "e", "f" }));
    ASSERT_TRUE (waitForEnd ([&] { return ! scanner.isRunning(); }));
    EXPECT_EQ (scanner.getExitCode(), 3u);

    // A child whose output is read goes the same way.
    juce::ChildProcess reader;
    ASSERT_TRUE (reader.start (juce::StringArray { "/bin/echo", "started" },
                               juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr));
    EXPECT_EQ (reader.readAllProcessOutput().trim(), "started");
    ASSERT_TRUE (waitForEnd ([&] { return ! reader.isRunning(); }));
    EXPECT_EQ (reader.getExitCode(), 0u);
}
