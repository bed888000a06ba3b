/*
 * Looks through /proc for a living JACK server or a process that maps JACK's shared files, and
 * clears those files from /dev/shm when it finds neither. The removal takes the servers' lock
 * first and scans under it, so a test's server waiting for that lock cannot start between the
 * checks and the deletion. The scans cover what does not take the lock, such as a user's own
 * server.
 */
#include "JackServerProcesses.h"

#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

// A zombie is gone already.
bool anyJackServerRuns()
{
    std::error_code error;

    for (const auto& entry : std::filesystem::directory_iterator ("/proc", error))
    {
        const auto pid = entry.path().filename().string();

        if (pid.find_first_not_of ("0123456789") != std::string::npos)
            continue;

        // "pid (comm) state ..."
        std::ifstream stat (entry.path() / "stat");
        std::string line;
        std::getline (stat, line);
        // The name may itself hold spaces or parentheses, so the last ')' ends it: "12 (a) b) S 1"
        // gives the name "a) b" and the state 'S', two characters after that ')'.
        const auto open = line.find ('('), close = line.rfind (')');

        if (open == std::string::npos || close == std::string::npos || close + 2 >= line.size())
            continue;

        if (line.substr (open + 1, close - open - 1) == "jackd" && line[close + 2] != 'Z')
            return true;
    }

    return false;
}

bool anyProcessMapsJackFiles()
{
    std::error_code error;

    for (const auto& entry : std::filesystem::directory_iterator ("/proc", error))
    {
        if (entry.path().filename().string().find_first_not_of ("0123456789") != std::string::npos)
            continue;

        std::ifstream maps (entry.path() / "maps");

        for (std::string line; std::getline (maps, line);)
            if (line.find ("/dev/shm/jack") != std::string::npos)
                return true;
    }

    return false;
}

JackLeftoversRemoved removeJackSharedFiles()
{
    JackLeftoversRemoved removed;

    // Held until the files are gone: a test's server that starts meanwhile
    // waits for it instead of mapping a registry that is being removed.
    const auto lock = open (jackServersLockPath, O_RDWR | O_CREAT | O_CLOEXEC, 0666);

    if (lock < 0 || flock (lock, LOCK_EX | LOCK_NB) != 0 || anyJackServerRuns() || anyProcessMapsJackFiles())
    {
        if (lock >= 0)
            close (lock);

        removed.inUse = true;
        return removed;
    }

    std::error_code error;

    for (const auto& entry : std::filesystem::directory_iterator ("/dev/shm", error))
    {
        const auto file = entry.path().filename().string();
        struct stat info {};

        // lstat judges a symbolic link by its own owner, not its target's. A directory counts as
        // one, however much it held.
        if (file.rfind ("jack", 0) == 0 && lstat (entry.path().c_str(), &info) == 0 && info.st_uid == getuid()
            && std::filesystem::remove_all (entry.path(), error) > 0)
            ++removed.files;
    }

    close (lock);
    return removed;
}
