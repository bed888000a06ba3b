#pragma once

#include <string>

// The `kestrum-test-*` folder each test binary keeps everything of its own in
// (its home, its TMPDIR, and the folders of test binaries it starts), and
// what is left of the folders of binaries killed from outside (ctest's
// time-out, a kill -9): such a binary never reaches its own clean-up.
//
// A binary holds a lock on its folder for as long as it runs (the system
// lets go of it when the process ends, however it ends); a folder whose lock
// is free belongs to a binary that has gone. The next test binary's start,
// and ctest's clean-up after the last test, remove such folders, never one
// whose binary still runs beside them.
namespace testfolders
{
// Makes a fresh folder below `base` and holds its lock until the process
// ends; empty when it could not.
std::string makeHeldFolder (const std::string& base);

// Ends every process, but this one, that started with the folder (or one
// inside it) as its test folder: each inherited it in its environment.
void endWhatWasStartedBelow (const std::string& folder);

// Removes the folder whole, sockets too.
void removeFolder (const std::string& folder);

// Removes every test folder directly below `base` whose binary has gone, with
// whatever that binary started and left running; returns how many went.
int removeAbandonedFolders (const std::string& base);

// Where a test binary started by ctest makes its folder: TMPDIR, else /tmp.
std::string systemTemporaryFolder();
} // namespace testfolders
