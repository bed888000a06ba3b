#include "app/crash/RunMarker.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

// What a run marker names: this process by its id, its start time and its
// boot, so that no other process, of this boot or another, is taken for it.
TEST (RunMarker, NamesThisProcessByItsStartTimeAndNoOtherProcessMatches)
{
    // The start time as the kernel tells it: the 22nd field of the stat line,
    // the 20th after the name's closing bracket.
    std::ifstream statFile ("/proc/self/stat");
    const std::string stat ((std::istreambuf_iterator<char> (statFile)), std::istreambuf_iterator<char>());
    std::istringstream afterName (stat.substr (stat.rfind (')') + 1));
    std::string field;

    for (int i = 0; i < 20; ++i)
        afterName >> field;

    const auto run = RunMarker::thisRun();
    const auto parts = juce::StringArray::fromTokens (run, " ", {});
    ASSERT_EQ (parts.size(), 3) << run;
    EXPECT_EQ (parts[0], juce::String ((int) getpid()));
    EXPECT_EQ (parts[1].toStdString(), field) << "the start time of " << run;
    EXPECT_TRUE (RunMarker::isRunning (run));

    // The same process id started at another time, or in another boot, is
    // another process.
    const juce::String others[] = {
        parts[0] + " " + juce::String (parts[1].getLargeIntValue() + 1) + " " + parts[2],
        parts[0] + " 0 " + parts[2],
        parts[0] + " " + parts[1] + " 00000000-0000-0000-0000-000000000000",
        "", "x " + parts[1] + " " + parts[2], parts[0] + " " + parts[1],
    };

    for (const auto& other : others)
        EXPECT_FALSE (RunMarker::isRunning (other)) << other;
}
