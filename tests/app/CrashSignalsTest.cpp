#include "support/BuildPaths.h"

#include <juce_core/juce_core.h>
#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

// The crash handler in a process of its own that faults for real (the probe,
// tests/app/CrashProbe.cpp): what its report says about where it crashed.
namespace
{
// Runs the probe until a signal or an exit ends it; its wait status, or -1
// when it was still running after the limit (it is killed then).
int runProbe (const juce::File& report)
{
    const auto pid = ::fork();

    if (pid == 0)
    {
        const rlimit noCore {};
        ::setrlimit (RLIMIT_CORE, &noCore);
        ::execl (KESTRUM_CRASH_PROBE, KESTRUM_CRASH_PROBE, report.getFullPathName().toRawUTF8(), (char*) nullptr);
        ::_exit (127);
    }

    int status = 0;

    for (int waited = 0; waited < 20000; waited += 20)
    {
        if (::waitpid (pid, &status, WNOHANG) == pid)
            return status;

        juce::Thread::sleep (20);
    }

    ::kill (pid, SIGKILL);
    ::waitpid (pid, &status, 0);
    return -1;
}
} // namespace

// A call through a pointer to where no code is: the backtrace starts at that
// address and goes on through the caller, whose call left the return
// address, out to main. The process still ends by the signal.
TEST (CrashSignals, ACallThroughABadPointerIsTracedFromTheFaultToItsCallers)
{
    juce::TemporaryFile holder (".txt");
    const auto report = holder.getFile();

    const auto status = runProbe (report);
    ASSERT_TRUE (WIFSIGNALED (status)) << "wait status " << status;
    EXPECT_EQ (WTERMSIG (status), SIGSEGV);

    const auto text = report.loadFileAsString();
    ASSERT_TRUE (text.contains ("Signal: SIGSEGV")) << text;
    ASSERT_TRUE (text.contains ("address 0x10")) << text;

    auto frames = juce::StringArray::fromLines (text.fromFirstOccurrenceOf ("Backtrace:\n", false, false).trim());
    ASSERT_GE (frames.size(), 3) << text;
    EXPECT_TRUE (frames[0].endsWith ("[0x10]")) << text;
    EXPECT_TRUE (frames[1].contains ("(kestrumProbeCallsThroughABadPointer+")) << text;

    frames.removeRange (0, 2);
    EXPECT_TRUE (frames.joinIntoString ("\n").contains ("(main+")) << text;
}
