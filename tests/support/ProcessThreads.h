#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include <sched.h>
#include <sys/types.h>
#include <unistd.h>

// The threads of a process as the kernel lists them (/proc/<pid>/task), and
// the CPUs a test lets the threads and programs it starts use.
namespace processthreads
{
// The ids of the process's threads whose name starts with `prefix` ("self"
// for this process).
inline std::vector<std::string> findThreadsNamed (const std::string& process, const std::string& prefix)
{
    std::vector<std::string> found;
    std::error_code error;

    for (const auto& entry : std::filesystem::directory_iterator ("/proc/" + process + "/task", error))
    {
        std::ifstream comm (entry.path() / "comm");
        std::string name;

        if (std::getline (comm, name) && name.rfind (prefix, 0) == 0)
            found.push_back (entry.path().filename().string());
    }

    return found;
}

// The CPU time the thread has used so far, in milliseconds (the kernel
// counts it in ticks, usually 10 ms); 0 once it has ended.
inline double cpuMillisOf (const std::string& process, const std::string& thread)
{
    std::ifstream file ("/proc/" + process + "/task/" + thread + "/stat");
    const std::string text ((std::istreambuf_iterator<char> (file)), std::istreambuf_iterator<char>());
    const auto afterName = text.rfind (')');

    if (afterName == std::string::npos)
        return 0.0;

    // After the name: state, then the 10th to 13th numbers before user and
    // system time (fields 14 and 15 of the whole line).
    std::istringstream fields (text.substr (afterName + 2));
    std::string field;
    double ticks = 0.0;

    for (int index = 3; index <= 15 && fields >> field; ++index)
        if (index >= 14)
            ticks += std::stod (field);

    return ticks * 1000.0 / (double) sysconf (_SC_CLK_TCK);
}

// The summed CPU time of the process's threads named so, in milliseconds.
inline double cpuMillisOfThreadsNamed (const std::string& process, const std::string& prefix)
{
    double sum = 0.0;

    for (const auto& thread : findThreadsNamed (process, prefix))
        sum += cpuMillisOf (process, thread);

    return sum;
}

// How often the thread has gone to wait so far, which is how often it woke:
// its voluntary switches only, since a thread pre-empted on a busy machine
// did not wake for that; 0 once it has ended.
inline long switchesOf (const std::string& process, const std::string& thread)
{
    std::ifstream status ("/proc/" + process + "/task/" + thread + "/status");
    const std::string voluntary = "voluntary_ctxt_switches:";

    for (std::string line; std::getline (status, line);)
        if (line.compare (0, voluntary.size(), voluntary) == 0)
            return std::stol (line.substr (voluntary.size()));

    return 0;
}

// The summed switches of the process's threads named so.
inline long switchesOfThreadsNamed (const std::string& process, const std::string& prefix)
{
    long sum = 0;

    for (const auto& thread : findThreadsNamed (process, prefix))
        sum += switchesOf (process, thread);

    return sum;
}

// Narrows the calling thread to the first `count` CPUs it may use (all of
// them when it may use fewer) until this goes. Threads it creates and
// programs it starts meanwhile inherit the narrowed set, as a program started
// with `taskset` has it.
class ScopedCpus
{
public:
    explicit ScopedCpus (int count)
    {
        CPU_ZERO (&previous);
        sched_getaffinity (0, sizeof (previous), &previous);

        cpu_set_t narrowed;
        CPU_ZERO (&narrowed);

        for (int cpu = 0; cpu < CPU_SETSIZE && numCpus < count; ++cpu)
        {
            if (CPU_ISSET (cpu, &previous))
            {
                CPU_SET (cpu, &narrowed);
                ++numCpus;
            }
        }

        sched_setaffinity (0, sizeof (narrowed), &narrowed);
    }

    ~ScopedCpus() { sched_setaffinity (0, sizeof (previous), &previous); }

    // The CPUs now allowed.
    int getNumCpus() const noexcept { return numCpus; }

    ScopedCpus (const ScopedCpus&) = delete;
    ScopedCpus& operator= (const ScopedCpus&) = delete;

private:
    cpu_set_t previous;
    int numCpus = 0;
};
} // namespace processthreads
