#pragma once

#include <juce_core/juce_core.h>

#include <cstdlib>
#include <optional>
#include <string>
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

inline SelfRun runThisBinary (const std::string& test, const EnvironmentChanges& changes, int limitMs = 60000)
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

    juce::ChildProcess child;
    const bool started = child.start (juce::StringArray {
        juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName(),
        juce::String ("--gtest_filter=") + test, "--gtest_also_run_disabled_tests" });

    for (const auto& [name, value] : saved)
        apply (name, value);

    SelfRun run;

    if (started)
    {
        run.output = child.readAllProcessOutput().toStdString();
        run.exitCode = child.waitForProcessToFinish (limitMs) ? (int) child.getExitCode() : -1;
    }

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
