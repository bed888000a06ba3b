#pragma once

#include <functional>

// SIGINT and SIGTERM ask the program to quit the way its own quit command
// does (the save question included), on the message thread. The framework's
// own SIGINT handler would end the message loop at once, without asking and
// without the clean-run marker cleared; this replaces it while it lives.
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
