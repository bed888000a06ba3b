#include "RunFolder.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace
{
std::vector<std::string>& madeFolders()
{
    static auto* folders = new std::vector<std::string>(); // outlives the exit handler
    return *folders;
}

// The temporary folder when one is given (the seed runs give one in the
// build folder), otherwise memory where there is a place for it.
std::string baseFolder()
{
    if (const auto* tmp = std::getenv ("TMPDIR"); tmp != nullptr && *tmp != 0)
        return tmp;

    struct stat info;

    if (::stat ("/dev/shm", &info) == 0 && S_ISDIR (info.st_mode) && ::access ("/dev/shm", W_OK) == 0)
        return "/dev/shm";

    return "/tmp";
}

int removeEntry (const char* path, const struct stat*, int, struct FTW*)
{
    ::remove (path);
    return 0;
}

void removeTree (const std::string& folder)
{
    ::nftw (folder.c_str(), removeEntry, 16, FTW_DEPTH | FTW_PHYS);
}

// "kestrum-<what>-<pid>-XXXXXX" folders whose process is gone.
void removeFoldersOfDeadRuns (const std::string& base, const std::string& prefix)
{
    auto* dir = ::opendir (base.c_str());

    if (dir == nullptr)
        return;

    std::vector<std::string> stale;

    while (const auto* entry = ::readdir (dir))
    {
        const std::string name (entry->d_name);

        // The process id stands between the prefix and the last dash.
        const auto last = name.rfind ('-');

        if (name.rfind (prefix, 0) != 0 || last == std::string::npos || last <= prefix.size() || name.size() - last != 7)
            continue;

        const auto digits = name.substr (prefix.size(), last - prefix.size());

        if (digits.find_first_not_of ("0123456789") != std::string::npos || digits.size() > 9)
            continue;

        const auto pid = (pid_t) std::atoi (digits.c_str());

        if (pid > 0 && ::kill (pid, 0) != 0 && errno == ESRCH)
            stale.push_back (base + "/" + name);
    }

    ::closedir (dir);

    for (const auto& folder : stale)
        removeTree (folder);
}

// Forks a process that waits until this one is gone (the pipe's last writer
// closes with it, however it ends) and then removes the folder. It leaves the
// run's process group and session, so that a signal to the whole group (a
// terminal's Ctrl+C, `timeout -s KILL`, a cancelled CI job) ends the run but
// not the watcher; it ignores the signals a terminal sends as well.
void startWatcher (const std::string& folder)
{
    int ends[2];

    if (::pipe2 (ends, O_CLOEXEC) != 0)
        return;

    const auto pid = ::fork();

    if (pid == 0)
    {
        ::setsid();

        for (auto signalNumber : { SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE })
            std::signal (signalNumber, SIG_IGN);

        ::close (ends[1]);
        for (char byte;;)
        {
            const auto got = ::read (ends[0], &byte, 1);

            if (got == 0 || (got < 0 && errno != EINTR))
                break;
        }

        removeTree (folder);
        ::_exit (0);
    }

    ::close (ends[0]);

    // The write end stays open, unseen, for the rest of the process; its
    // children do not inherit it, so they do not keep the watcher waiting.
    if (pid < 0)
        ::close (ends[1]);
}
} // namespace

std::string makeRunFolder (const char* what)
{
    const auto base = baseFolder();
    const auto prefix = std::string ("kestrum-") + what + "-";
    removeFoldersOfDeadRuns (base, prefix);

    const auto pattern = base + "/" + prefix + std::to_string (::getpid()) + "-XXXXXX";
    std::vector<char> name (pattern.begin(), pattern.end());
    name.push_back (0);

    if (::mkdtemp (name.data()) == nullptr)
    {
        std::fprintf (stderr, "cannot make a folder %s: %s\n", pattern.c_str(), std::strerror (errno));
        std::abort();
    }

    const std::string folder (name.data());

    if (madeFolders().empty())
        std::atexit (removeRunFolders);

    madeFolders().push_back (folder);
    startWatcher (folder);
    return folder;
}

void removeRunFolders()
{
    for (const auto& folder : madeFolders())
        removeTree (folder);
}
