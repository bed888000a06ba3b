#include "PrivateDisplay.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

namespace
{
long long millisecondsNow()
{
    timespec now {};
    clock_gettime (CLOCK_MONOTONIC, &now);
    return (long long) now.tv_sec * 1000 + now.tv_nsec / 1000000;
}

// The server writes its display number, then a newline, to this pipe once it
// accepts clients: the wait ends on that, or on the pipe closing when the
// server gave up.
std::string readDisplayNumber (int fd, int limitMs)
{
    std::string text;
    const auto deadline = millisecondsNow() + limitMs;

    for (;;)
    {
        const auto left = deadline - millisecondsNow();

        if (left <= 0)
            return {};

        pollfd ready { fd, POLLIN, 0 };

        if (poll (&ready, 1, (int) left) < 0)
        {
            if (errno == EINTR)
                continue;

            return {};
        }

        char buffer[32];
        const auto got = read (fd, buffer, sizeof (buffer));

        if (got < 0 && errno == EINTR)
            continue;

        if (got <= 0)
            return {};

        text.append (buffer, (size_t) got);

        if (const auto end = text.find ('\n'); end != std::string::npos)
            return text.substr (0, end);
    }
}
// The last few lines of what was written to the file, on one line.
std::string lastLinesOf (int fd)
{
    if (fd < 0)
        return {};

    std::string text (4096, '\0');
    const auto size = lseek (fd, 0, SEEK_END);
    const auto from = size > (off_t) text.size() ? size - (off_t) text.size() : 0;
    const auto got = pread (fd, text.data(), text.size(), from);
    text.resize (got > 0 ? (size_t) got : 0);

    std::string lines;
    int count = 0;

    for (auto end = text.size(); end > 0 && count < 3;)
    {
        const auto begin = text.rfind ('\n', end - 1);
        const auto start = begin == std::string::npos ? 0 : begin + 1;

        if (end > start)
        {
            lines = text.substr (start, end - start) + (lines.empty() ? "" : " / ") + lines;
            ++count;
        }

        if (begin == std::string::npos)
            break;

        end = begin;
    }

    return lines;
}
} // namespace

PrivateDisplay::PrivateDisplay()
{
    if (std::getenv ("KESTRUM_PRIVATE_DISPLAY") == nullptr)
        return;

    // A server that ends by itself before it tells its display number is
    // started again (met once in a whole suite's run, beside three others on
    // the machine); what it said last is kept for the message.
    std::string number;
    const auto giveUpAt = millisecondsNow() + 60000;

    for (int attempt = 0; attempt < 5 && number.empty(); ++attempt)
    {
        if (attempt > 0)
            usleep ((useconds_t) (50000 + (getpid() % 8) * 25000));

        bool endedAtOnce = false;
        number = startServer (giveUpAt - millisecondsNow(), endedAtOnce);

        if (number.empty() && ! endedAtOnce)
            break;
    }

    if (number.empty())
    {
        if (problem.empty())
            problem = "Xvfb did not start (is the xvfb package installed?)" + (lastWords.empty() ? std::string() : ": " + lastWords);

        return;
    }

    setenv ("DISPLAY", (":" + number).c_str(), 1);
}

std::string PrivateDisplay::startServer (long long limitMs, bool& endedAtOnce)
{
    endedAtOnce = false;

    if (limitMs <= 0)
        return {};

    int fds[2];

    if (pipe (fds) != 0)
    {
        problem = "no pipe for the virtual display";
        return {};
    }

    fcntl (fds[0], F_SETFD, FD_CLOEXEC);
    // What the server writes goes to a file in memory, read if it fails.
    const auto said = memfd_create ("xvfb-output", 0);
    const auto parent = getpid();
    const bool withGlx = std::getenv ("KESTRUM_PRIVATE_DISPLAY_GLX") != nullptr;
    pid = fork();

    if (pid == 0)
    {
        // The server goes with this process, even when a test crashes it.
        prctl (PR_SET_PDEATHSIG, SIGTERM);

        if (getppid() != parent)
            _exit (1);

        const auto quiet = open ("/dev/null", O_WRONLY);
        dup2 (quiet, 1);
        dup2 (said >= 0 ? said : quiet, 2);

        const auto fd = std::to_string (fds[1]);
        // Without GLX, unless the test draws through OpenGL (plug-in editors
        // do; KESTRUM_PRIVATE_DISPLAY_GLX): loading the GL driver is half of
        // what each server's start costs.
        if (withGlx)
            execlp ("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x1024x24",
                    "-nolisten", "tcp", (char*) nullptr);
        else
            execlp ("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x1024x24",
                    "-nolisten", "tcp", "-extension", "GLX", (char*) nullptr);
        _exit (127);
    }

    close (fds[1]);

    if (pid < 0)
    {
        close (fds[0]);

        if (said >= 0)
            close (said);

        pid = -1;
        problem = "the virtual display could not be started";
        return {};
    }

    // Generous: a loaded machine may take seconds to start a server.
    const auto started = millisecondsNow();
    const auto number = readDisplayNumber (fds[0], (int) limitMs);
    close (fds[0]);

    if (number.empty())
    {
        // The pipe closed well before the limit: the server gave up by itself.
        endedAtOnce = millisecondsNow() - started < limitMs - 1000;
        kill (pid, SIGKILL);
        waitpid (pid, nullptr, 0);
        pid = -1;
        lastWords = lastLinesOf (said);
    }

    if (said >= 0)
        close (said);

    return number;
}

PrivateDisplay::~PrivateDisplay()
{
    if (pid <= 0)
        return;

    kill (pid, SIGTERM);

    // Gone within a moment; the limit only keeps a stuck server from holding
    // up the test's exit.
    for (int i = 0; i < 250; ++i)
    {
        if (waitpid (pid, nullptr, WNOHANG) == pid)
            return;

        usleep (20000);
    }

    kill (pid, SIGKILL);
    waitpid (pid, nullptr, 0);
}
