#pragma once

#include <juce_core/juce_core.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

// Runs one test of this test binary (a DISABLED_ one, meant to run only this
// way) in a child process whose environment has the given variables changed
// (nullopt unsets one); this process's own come back once the child started.
struct SelfRun
{
    int exitCode = -1; // -1 when it could not start or did not end in time
    std::string output;
};

using EnvironmentChanges = std::vector<std::pair<std::string, std::optional<std::string>>>;

// Starts one test of this test binary in the child process as runThisBinary
// does, without waiting for it.
inline bool startThisBinary (const std::string& test, const EnvironmentChanges& changes, juce::ChildProcess& child)
{
    const auto apply = [] (const std::string& name, const std::optional<std::string>& value)
    {
        if (value)
            setenv (name.c_str(), value->c_str(), 1);
        else
            unsetenv (name.c_str());
    };

    EnvironmentChanges saved;

    for (const auto& [name, value] : changes)
    {
        const char* ours = std::getenv (name.c_str());
        saved.emplace_back (name, ours != nullptr ? std::optional<std::string> (ours) : std::nullopt);
        apply (name, value);
    }

    const bool started = child.start (juce::StringArray {
        juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName(),
        juce::String ("--gtest_filter=") + test, "--gtest_also_run_disabled_tests" });

    for (const auto& [name, value] : saved)
        apply (name, value);

    return started;
}

inline SelfRun runThisBinary (const std::string& test, const EnvironmentChanges& changes, int limitMs = 60000)
{
    juce::ChildProcess child;
    SelfRun run;

    if (! startThisBinary (test, changes, child))
        return run;

    // Reading the output waits for the child's end, with no limit of its
    // own: a child that never ends is killed at the limit, which ends the
    // read, and the output says so.
    std::mutex mutex;
    std::condition_variable readAll;
    bool done = false, killed = false;
    std::thread limit ([&]
    {
        std::unique_lock<std::mutex> lock (mutex);

        if (! readAll.wait_for (lock, std::chrono::milliseconds (limitMs), [&] { return done; }))
        {
            killed = true;
            child.kill();
        }
    });

    run.output = child.readAllProcessOutput().toStdString();

    {
        const std::lock_guard<std::mutex> lock (mutex);
        done = true;
    }

    readAll.notify_all();
    limit.join();

    if (killed)
        run.output += "\n(killed: it still ran after " + std::to_string (limitMs) + " ms)\n";
    else
        run.exitCode = child.waitForProcessToFinish (10000) ? (int) child.getExitCode() : -1;

    return run;
}

// The text after "key=" on its own line of the output, or empty.
inline std::string valueInOutput (const std::string& output, const std::string& key)
{
    const auto start = output.find ("\n" + key + "=");

    if (start == std::string::npos)
        return {};

    const auto from = start + key.size() + 2;
    return output.substr (from, output.find ('\n', from) - from);
}
