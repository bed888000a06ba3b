// Run by ctest after every test that may start a JACK server: removes what
// JACK servers of the user share in /dev/shm (the segment registry, the
// segments), which JACK itself never removes and which cannot go while a
// test's server or client may map them. It also removes the folders of test
// binaries that ctest killed at a time-out after the last test binary had
// started: each binary's start removes those of the ones killed before it.
#include "JackServerProcesses.h"
#include "TestFolders.h"

#include <cstdio>

int main()
{
    const auto removed = removeJackSharedFiles();

    if (removed.inUse)
        std::printf ("A JACK server or client runs on this machine: what JACK keeps in /dev/shm stays.\n");
    else
        std::printf ("Removed %d JACK file(s) from /dev/shm.\n", removed.files);

    const auto folders = testfolders::removeAbandonedFolders (testfolders::systemTemporaryFolder());
    std::printf ("Removed %d folder(s) of test binaries killed before their end.\n", folders);
    return 0;
}
