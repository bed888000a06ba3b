#include "support/JackServer.h"
#include "support/JackServerProcesses.h"

#include <juce_core/juce_core.h>
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace
{
// The files in /dev/shm whose names carry the text.
std::vector<std::string> sharedMemoryFilesNaming (const std::string& text)
{
    std::vector<std::string> found;
    std::error_code error;

    for (const auto& entry : std::filesystem::directory_iterator ("/dev/shm", error))
        if (entry.path().filename().string().find (text) != std::string::npos)
            found.push_back (entry.path().filename().string());

    return found;
}

// The jackd process serving that name, or -1.
pid_t jackdNamed (const juce::String& name)
{
    std::error_code error;

    for (const auto& entry : std::filesystem::directory_iterator ("/proc", error))
    {
        std::ifstream file (entry.path() / "cmdline");
        std::string commandLine ((std::istreambuf_iterator<char> (file)), std::istreambuf_iterator<char>());

        if (commandLine.rfind ("jackd", 0) == 0 && commandLine.find (std::string ("\0-n\0", 4) + name.toStdString() + '\0') != std::string::npos)
            return (pid_t) std::stol (entry.path().filename().string());
    }

    return -1;
}
} // namespace

// A server killed under its test (as when the test binary dies) leaves its
// semaphores and sockets in /dev/shm; the test removes them once it is gone,
// and what every server shares goes after the last test (RemoveJackLeftovers).
TEST (JackServerLeftovers, AKilledServersFilesAreRemovedWithIt)
{
    JackServer jack;

    if (! jack.isRunning())
        KS_MISSING_DEPENDENCY() << jack.getProblem();

    const auto name = jack.getName();
    ASSERT_FALSE (jack.listPorts().isEmpty());
    ASSERT_FALSE (sharedMemoryFilesNaming (name.toStdString()).empty()) << "the server keeps nothing in /dev/shm";

    const auto pid = jackdNamed (name);
    ASSERT_GT (pid, 0);
    ASSERT_EQ (kill (pid, SIGKILL), 0);
    jack.stop();

    EXPECT_EQ (sharedMemoryFilesNaming (name.toStdString()), std::vector<std::string>());

}

// The files every server shares go only when no server runs: a server that
// lost its registry under it would end its clients.
TEST (JackServerLeftovers, SharedFilesStayWhileAServerRuns)
{
    JackServer jack;

    if (! jack.isRunning())
        KS_MISSING_DEPENDENCY() << jack.getProblem();

    const auto removed = removeJackSharedFiles();
    EXPECT_TRUE (removed.inUse);
    EXPECT_EQ (removed.files, 0);
    EXPECT_TRUE (std::filesystem::exists ("/dev/shm/jack-shm-registry"));
    EXPECT_FALSE (jack.listPorts().isEmpty()) << "the server no longer answers";
}
