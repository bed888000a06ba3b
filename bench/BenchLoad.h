#pragma once

#include "BenchEnvironment.h"

#include <string>

#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

// The stress run: other processes keep every core busy while a round's blocks
// play. stress-ng (Debian's stress-ng package) runs in a process group of its
// own for the lifetime of this object and is stopped with its workers at the
// end; a safety timeout ends it even if this process dies first.
//
//   KESTRUM_BENCH_LOAD=1 ChainBench     (also GraphBench: loaded rounds beside the quiet ones)
namespace benchaudio
{
inline bool isLoadRunRequested()
{
    return BenchEnvironment::isSet ("KESTRUM_BENCH_LOAD");
}

class OtherProcessesLoad
{
public:
    explicit OtherProcessesLoad (int numCpus)
    {
        const auto cpus = std::to_string (numCpus);
        pid = fork();

        if (pid == 0)
        {
            setpgid (0, 0);
            execlp ("stress-ng", "stress-ng", "--cpu", cpus.c_str(), "--timeout", "900", "--quiet", (char*) nullptr);
            _exit (127);
        }

        if (pid < 0)
            return;

        setpgid (pid, pid);

        // Time for the stressors to start; a missing stress-ng has exited by then.
        usleep (300 * 1000);
        int status = 0;

        if (waitpid (pid, &status, WNOHANG) == pid)
            pid = -1;
    }

    ~OtherProcessesLoad()
    {
        if (pid <= 0)
            return;

        kill (-pid, SIGTERM);
        int status = 0;
        waitpid (pid, &status, 0);

        // The stressors leave a moment after their parent: the next round
        // must not find them still running.
        for (int i = 0; i < 200 && kill (-pid, 0) == 0; ++i)
            usleep (10 * 1000);

        kill (-pid, SIGKILL);
    }

    bool isRunning() const { return pid > 0; }

private:
    pid_t pid = -1;

    OtherProcessesLoad (const OtherProcessesLoad&) = delete;
    OtherProcessesLoad& operator= (const OtherProcessesLoad&) = delete;
};
} // namespace benchaudio
