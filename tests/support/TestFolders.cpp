#include "TestFolders.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
constexpr auto prefix = "kestrum-test-";

// In the folder itself, so that it goes with it. A folder without one was
// made by a binary that does not lock its folder (an older build running
// beside this one): it is never taken for abandoned.
constexpr auto lockName = ".kestrum-test-lock";

// Made only once the lock is held: a lock that is free while this is
// missing belongs to a binary that has made its folder and is about to
// lock it.
constexpr auto temporaryName = "tmp";

// Whether the process started with this folder (or one inside it, a nested
// test binary's) as its test folder. A zombie has no environment left to
// read, and writes nothing.
bool startedBelow (const std::string& pid, const std::string& folder)
{
    std::ifstream environment ("/proc/" + pid + "/environ", std::ios::binary);
    const std::string text { std::istreambuf_iterator<char> (environment), std::istreambuf_iterator<char>() };
    const std::string key = "KESTRUM_TEST_FOLDER=";

    for (size_t at = 0; at < text.size(); at = text.find ('\0', at) + 1)
    {
        if (text.compare (at, key.size(), key) != 0)
            continue;

        const auto value = text.substr (at + key.size(), text.find ('\0', at) - at - key.size());
        return value == folder || value.rfind (folder + "/", 0) == 0;
    }

    return false;
}
} // namespace

namespace testfolders
{
std::string makeHeldFolder (const std::string& base)
{
    const auto pattern = base + "/" + prefix + "XXXXXX";
    std::vector<char> made (pattern.begin(), pattern.end());
    made.push_back (0);

    if (mkdtemp (made.data()) == nullptr)
        return {};

    const std::string folder = made.data();

    // Never closed: the lock goes with the process. Not handed to the
    // programs it starts, which may outlive it.
    const auto lock = open ((folder + "/" + lockName).c_str(), O_CREAT | O_RDWR | O_CLOEXEC, 0600);

    // Waits only while another binary's start looks at the fresh folder.
    while (lock >= 0 && flock (lock, LOCK_EX) != 0 && errno == EINTR)
        continue;

    if (lock < 0 || mkdir ((folder + "/" + temporaryName).c_str(), 0700) != 0)
    {
        removeFolder (folder);
        return {};
    }

    return folder;
}

// The framework asks `gsettings` for the desktop's theme and scale as a window
// system starts, waits 200 ms for it and leaves it running when it is slower
// (a loaded machine): such a child outlived the binary and wrote GLib's
// settings cache into the home after the folder was removed, leaving the
// folder behind. So would any program a test starts and never ends.
void endWhatWasStartedBelow (const std::string& folder)
{
    const auto self = std::to_string (getpid());

    for (int round = 0; round < 100; ++round)
    {
        int left = 0;
        std::error_code ignored;

        for (const auto& entry : std::filesystem::directory_iterator ("/proc", ignored))
        {
            const auto pid = entry.path().filename().string();

            if (pid == self || pid.find_first_not_of ("0123456789") != std::string::npos || ! startedBelow (pid, folder))
                continue;

            ++left;
            kill (std::stoi (pid), SIGKILL);
        }

        if (left == 0)
            return;

        usleep (100000);
    }
}

// Everything below the folder goes, sockets too (the program's single-
// instance socket), which the framework's recursive delete leaves, and with
// them the folders that hold them.
void removeFolder (const std::string& folder)
{
    std::error_code ignored;
    std::filesystem::remove_all (folder, ignored);
}

int removeAbandonedFolders (const std::string& base)
{
    int removed = 0;
    std::error_code error;

    for (const auto& entry : std::filesystem::directory_iterator (base, error))
    {
        const auto folder = entry.path().string();
        std::error_code ignored;

        if (entry.path().filename().string().rfind (prefix, 0) != 0 || ! entry.is_directory (ignored) || entry.is_symlink (ignored))
            continue;

        // This process's own folder is locked through another open file, so
        // it is never free here.
        const auto lock = open ((folder + "/" + lockName).c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);

        if (lock < 0)
            continue;

        struct stat made {};
        const auto locked = flock (lock, LOCK_EX | LOCK_NB) == 0;

        if (locked && stat ((folder + "/" + temporaryName).c_str(), &made) == 0)
        {
            endWhatWasStartedBelow (folder);
            removeFolder (folder);
            ++removed;
        }

        close (lock);
    }

    return removed;
}

std::string systemTemporaryFolder()
{
    const char* temporary = std::getenv ("TMPDIR");
    return temporary != nullptr && *temporary != 0 ? temporary : "/tmp";
}
} // namespace testfolders
