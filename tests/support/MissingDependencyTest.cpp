#include "support/MissingDependency.h"
#include "support/SelfRun.h"

#include <juce_core/juce_core.h>
#include <gtest/gtest.h>

#include <optional>
#include <regex>
#include <string>

// Run only as the child of the tests below: a test whose dependency is missing.
TEST (MissingDependency, DISABLED_Probe)
{
    KS_MISSING_DEPENDENCY() << "the probe's stand-in tool";
}

namespace
{
SelfRun runProbe (const std::optional<std::string>& ci)
{
    return runThisBinary ("MissingDependency.DISABLED_Probe", { { "CI", ci } });
}

// The skip pattern ctest gives every GoogleTest test of this build, as
// `ctest --show-only` lists it, or empty when some test has none or another.
std::string skipPatternOfEveryTest (int& gtestTests)
{
    juce::ChildProcess ctest;

    if (! ctest.start (juce::StringArray { KESTRUM_CTEST_COMMAND, "--test-dir", KESTRUM_BUILD_FOLDER, "--show-only=json-v1" }))
        return {};

    const auto listing = juce::JSON::parse (ctest.readAllProcessOutput());
    std::string pattern;
    gtestTests = 0;

    auto* tests = listing["tests"].getArray();

    if (tests == nullptr)
        return {};

    for (const auto& test : *tests)
    {
        if (! juce::JSON::toString (test["command"]).contains ("--gtest_filter"))
            continue;

        ++gtestTests;
        std::string own;

        if (auto* properties = test["properties"].getArray())
            for (const auto& property : *properties)
                if (property["name"].toString() == "SKIP_REGULAR_EXPRESSION")
                    own = property["value"].isArray() ? property["value"][0].toString().toStdString()
                                                      : property["value"].toString().toStdString();

        if (own.empty() || (! pattern.empty() && own != pattern))
            return {};

        pattern = own;
    }

    return pattern;
}
} // namespace

// A missing dependency skips the test on a developer's machine and fails it
// under CI, naming what was missing either way.
TEST (MissingDependency, SkipsOutsideCiAndFailsUnderCi)
{
    const struct
    {
        std::optional<std::string> ci;
        bool fails;
    } cases[] = {
        { std::nullopt, false },
        { "", false },
        { "false", false },
        { "0", false },
        { "true", true },
        { "TRUE", true },
        { "1", true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE ("CI=" + c.ci.value_or ("(unset)"));
        const auto run = runProbe (c.ci);

        EXPECT_NE (run.output.find ("the probe's stand-in tool"), std::string::npos) << run.output;

        if (c.fails)
        {
            EXPECT_NE (run.exitCode, 0) << run.output;
            EXPECT_NE (run.output.find ("[  FAILED  ] MissingDependency.DISABLED_Probe"), std::string::npos) << run.output;
            EXPECT_NE (run.output.find ("Could not run"), std::string::npos) << run.output;
        }
        else
        {
            EXPECT_EQ (run.exitCode, 0) << run.output;
            EXPECT_NE (run.output.find ("[  SKIPPED ] MissingDependency.DISABLED_Probe"), std::string::npos) << run.output;
        }
    }
}

// Every GoogleTest test of the build carries the skip pattern, and it picks
// out a skipped test's output, not a failed one's (nor a passing one's).
TEST (MissingDependency, CtestCountsASkippedTestAsSkipped)
{
    int gtestTests = 0;
    const auto pattern = skipPatternOfEveryTest (gtestTests);
    ASSERT_FALSE (pattern.empty()) << "a GoogleTest test of this build has no skip pattern, or another one";
    EXPECT_GT (gtestTests, 1);

    const std::regex skipLine (pattern);
    EXPECT_TRUE (std::regex_search (runProbe (std::nullopt).output, skipLine));
    EXPECT_FALSE (std::regex_search (runProbe ("true").output, skipLine));
    EXPECT_FALSE (std::regex_search (std::string ("[ RUN      ] A.B\n[       OK ] A.B (0 ms)\n[  PASSED  ] 1 test.\n"), skipLine));
}
