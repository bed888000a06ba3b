#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

// The last line of defence against a wait with no end of its own: a test
// still running after the limit (well below ctest's time-out of 300 s) is
// named, with where the main thread stood, and the binary ends itself after
// `cleanUp`, rather than being killed by ctest with nothing said and its
// folder left behind. Every wait of a test has a limit of its own, which says
// what it waited for; this one only catches a wait that lacks it.
class TestTimeLimit : public ::testing::EmptyTestEventListener
{
public:
    TestTimeLimit (int limitSeconds, std::function<void()> cleanUpBeforeTheEnd);
    ~TestTimeLimit() override;

    // KESTRUM_TEST_TIME_LIMIT in seconds, else 240.
    static int limitFromEnvironment();

private:
    void OnTestStart (const ::testing::TestInfo&) override;
    void OnTestEnd (const ::testing::TestInfo&) override;
    void watch();

    const int limit;
    const std::function<void()> cleanUp;
    std::mutex mutex;
    std::condition_variable changed;
    std::string running;
    std::chrono::steady_clock::time_point started;
    unsigned generation = 0;
    bool quit = false;
    std::thread watcher;
};
