#pragma once

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <sys/shm.h>
#include <sys/types.h>

// The System V shared memory segments a process made, as the kernel lists
// them (/proc/sysvipc/shm): window images of the framework live there.
namespace sharedmemory
{
struct Segment
{
    int id = -1;
    unsigned int mode = 0; // the rights, with SHM_DEST once marked for removal
    unsigned long size = 0;
    int attached = 0;

    bool isMarkedForRemoval() const { return (mode & SHM_DEST) != 0; }
    unsigned int rights() const { return mode & 0777u; }
};

inline std::vector<Segment> segmentsMadeBy (pid_t creator)
{
    std::vector<Segment> found;
    std::ifstream table ("/proc/sysvipc/shm");
    std::string line;
    std::getline (table, line); // the heading

    while (std::getline (table, line))
    {
        std::istringstream fields (line);
        long long key = 0;
        Segment segment;
        std::string mode;
        pid_t madeBy = 0, lastUser = 0;

        if (fields >> key >> segment.id >> mode >> segment.size >> madeBy >> lastUser >> segment.attached
            && madeBy == creator)
        {
            segment.mode = (unsigned int) std::stoul (mode, nullptr, 8);
            found.push_back (segment);
        }
    }

    return found;
}
} // namespace sharedmemory
