/*
 * Counts CPUs from the affinity mask, else those online, and caps workers by a given count.
 */
#include "engine/nodeplayer/WorkerCount.h"

#include <algorithm>

#include <sched.h>
#include <unistd.h>

namespace nodeplayer
{
int getUsableCpuCount() noexcept
{
    cpu_set_t allowed;
    CPU_ZERO (&allowed);

    if (sched_getaffinity (0, sizeof (allowed), &allowed) == 0)
        return std::max (1, CPU_COUNT (&allowed));

    // sysconf returns -1 on failure, which the max turns into 1.
    return (int) std::max (1L, sysconf (_SC_NPROCESSORS_ONLN));
}

int getWorkerCountFor (int usableCpus, int wanted) noexcept
{
    // One CPU would give an upper bound of -1, and std::clamp is undefined when that lies below 0.
    return std::clamp (wanted, 0, std::max (0, usableCpus - 2));
}
} // namespace nodeplayer
