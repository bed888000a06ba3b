#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <string>

// What a test needs that scripts/install-deps.sh installs (the JACK server, a
// virtual display, liblo's tools, Debian's LV2 plug-ins, python3, openssl) or
// that the CI build makes (the program): when it is missing, the test skips on
// a developer's machine and fails under CI (CI=true), so that a green CI run
// means every such test ran. ctest counts the skips (the skip pattern that
// tests/CMakeLists.txt gives every test).
//
//     if (! jack.isRunning())
//         KS_MISSING_DEPENDENCY() << jack.getProblem();
//
// What no install gives (real-time scheduling the system does not allow, a
// mount that needs root, a port another program holds) stays a GTEST_SKIP
// everywhere, whose message says why.
namespace missingdependency
{
// CI=true as the CI services set it; "1" and "yes" as well. Empty, "0",
// "false" and "no" are not CI.
inline bool underCi()
{
    const char* value = std::getenv ("CI");

    if (value == nullptr)
        return false;

    std::string text (value);

    for (auto& c : text)
        c = (char) std::tolower ((unsigned char) c);

    return ! (text.empty() || text == "0" || text == "false" || text == "no");
}

inline ::testing::TestPartResult::Type outcome()
{
    return underCi() ? ::testing::TestPartResult::kFatalFailure : ::testing::TestPartResult::kSkip;
}

inline const char* heading()
{
    return underCi() ? "Could not run: under CI everything this test needs is installed (scripts/install-deps.sh), "
                       "but this is missing:"
                     : "";
}
} // namespace missingdependency

// A statement that ends the test (or its SetUp) with the message streamed
// after it: a skip outside CI, a failure under CI.
#define KS_MISSING_DEPENDENCY()                                                                             \
    return ::testing::internal::AssertHelper (::missingdependency::outcome(), __FILE__, __LINE__,          \
                                              ::missingdependency::heading()) = ::testing::Message()
