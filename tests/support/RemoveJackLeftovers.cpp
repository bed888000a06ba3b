// Run by ctest after every test that may start a JACK server: removes what
// JACK servers of the user share in /dev/shm (the segment registry, the
// segments), which JACK itself never removes and which cannot go while a
// test's server or client may map them.
#include "JackServerProcesses.h"

#include <cstdio>

int main()
{
    const auto removed = removeJackSharedFiles();

    if (removed.inUse)
        std::printf ("A JACK server or client runs on this machine: what JACK keeps in /dev/shm stays.\n");
    else
        std::printf ("Removed %d JACK file(s) from /dev/shm.\n", removed.files);

    return 0;
}
