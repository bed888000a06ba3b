#pragma once

#include <functional>

// SIGINT, SIGTERM and SIGHUP ask the program to quit the way its own quit
// command does (the save question included), on the message thread. The
// framework's own SIGINT handler would end the message loop at once, without
// asking and without the clean-run marker cleared; this replaces it while it
// lives. SIGHUP is what the terminal the program was started from sends as it
// closes (or an SSH session as it drops): by default it ends the process at
// once, the show's changes lost and the run counted as a crash. A SIGHUP that
// whoever started the program ignores (nohup) stays ignored.
// The handler only writes one byte into a pipe that the message loop watches.
class QuitSignals
{
public:
    explicit QuitSignals (std::function<void()> onQuitRequested);
    ~QuitSignals();

private:
    std::function<void()> onQuit;
    int pipeHandles[2] = { -1, -1 };
};
