#pragma once

#include <string>

// A folder of a fuzz run's own (settings, logs, the input written out), gone
// when the run ends, however it ends: at an ordinary exit (the end of
// -max_total_time or -runs, the seed driver's end) it is removed on the way
// out; at any other end (a crash, a timeout, an interrupt, a kill; libFuzzer
// leaves by _Exit there) a small watcher process that the run started removes
// it once the run's process is gone. The watcher is in a process group and
// session of its own: a kill of the run's whole group does not reach it.
//
// It lies in TMPDIR when that is set, otherwise in memory where there is a
// place for it (/dev/shm), as every input is written out once, otherwise in
// /tmp; its name is "kestrum-<what>-<process id>-XXXXXX". Folders of this
// kind whose process is no longer alive (left by a run that was killed with
// its watcher) are removed when the next run starts one.
//
// Call it before the process starts any thread: the watcher is forked.
// Aborts when no folder can be made.
std::string makeRunFolder (const char* what);

// Removes every folder made by makeRunFolder now: for a process that leaves
// by _Exit on an ordinary end.
void removeRunFolders();
