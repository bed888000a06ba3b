#include "TestTimeLimit.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>

#include <dirent.h>
#include <execinfo.h>
#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <fstream>
#include <string>

namespace
{
pthread_t mainThread;
volatile sig_atomic_t stackWritten = 0;

// On the main thread, wherever it waits: its stack to stderr, as return
// addresses in the binary and its libraries (addr2line -e <binary> names
// them).
void writeStack (int)
{
    void* frames[64];
    const auto count = backtrace (frames, 64);
    backtrace_symbols_fd (frames, count, STDERR_FILENO);
    stackWritten = 1;
}

bool waitForStack (int limitMs)
{
    for (int waited = 0; waited < limitMs && stackWritten == 0; waited += 50)
        usleep (50000);

    std::fflush (stderr);
    const bool written = stackWritten != 0;
    stackWritten = 0;
    return written;
}

// Every other thread's stack, one after the other: what the main thread
// waits for is often another thread's (a plug-in's message thread, a
// device's), and the main thread's stack alone does not tell which.
void writeOtherThreadsStacks (pid_t skipped)
{
    const auto process = getpid();
    auto* tasks = opendir ("/proc/self/task");

    if (tasks == nullptr)
        return;

    int written = 0;

    while (auto* entry = readdir (tasks))
    {
        const auto tid = (pid_t) std::atoi (entry->d_name);

        if (tid <= 0 || tid == process || tid == skipped || ++written > 64)
            continue;

        std::string name;
        std::ifstream comm (std::string ("/proc/self/task/") + entry->d_name + "/comm");
        std::getline (comm, name);
        std::fprintf (stderr, "\nThread %d (%s) stood at:\n", (int) tid, name.c_str());
        std::fflush (stderr);

        if (syscall (SYS_tgkill, process, tid, SIGUSR2) != 0 || ! waitForStack (500))
            std::fprintf (stderr, "(no stack)\n");
    }

    closedir (tasks);
}
} // namespace

TestTimeLimit::TestTimeLimit (int limitSeconds, std::function<void()> cleanUpBeforeTheEnd)
    : limit (limitSeconds), cleanUp (std::move (cleanUpBeforeTheEnd))
{
    mainThread = pthread_self();

    // backtrace loads what it needs on its first call, which a signal
    // handler must not have to do.
    void* frame[1];
    backtrace (frame, 1);

    struct sigaction action {};
    action.sa_handler = writeStack;
    sigemptyset (&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction (SIGUSR2, &action, nullptr);

    watcher = std::thread ([this] { watch(); });
    pthread_setname_np (watcher.native_handle(), "test-time-limit");
}

TestTimeLimit::~TestTimeLimit()
{
    {
        const std::lock_guard<std::mutex> lock (mutex);
        quit = true;
    }

    changed.notify_all();
    watcher.join();
}

int TestTimeLimit::limitFromEnvironment()
{
    const char* text = std::getenv ("KESTRUM_TEST_TIME_LIMIT");
    const auto seconds = text != nullptr ? std::atoi (text) : 0;
    return seconds > 0 ? seconds : 240;
}

void TestTimeLimit::OnTestStart (const ::testing::TestInfo& test)
{
    {
        const std::lock_guard<std::mutex> lock (mutex);
        running = std::string (test.test_suite_name()) + "." + test.name();
        started = std::chrono::steady_clock::now();
        ++generation;
    }

    changed.notify_all();
}

void TestTimeLimit::OnTestEnd (const ::testing::TestInfo&)
{
    {
        const std::lock_guard<std::mutex> lock (mutex);
        running.clear();
        ++generation;
    }

    changed.notify_all();
}

void TestTimeLimit::watch()
{
    std::unique_lock<std::mutex> lock (mutex);

    while (! quit)
    {
        if (running.empty())
        {
            changed.wait (lock);
            continue;
        }

        const auto test = running;
        const auto seen = generation;
        const auto end = started + std::chrono::seconds (limit);

        if (changed.wait_until (lock, end, [&] { return quit || generation != seen; }))
            continue;

        std::fprintf (stderr, "\nFAILED: %s still ran after %d s: it waits for something without a limit of its own. The main thread stood at:\n",
                      test.c_str(), limit);
        std::fflush (stderr);
        pthread_kill (mainThread, SIGUSR2);
        waitForStack (2000);
        writeOtherThreadsStacks ((pid_t) syscall (SYS_gettid));

        if (cleanUp)
            cleanUp();

        std::_Exit (4);
    }
}
