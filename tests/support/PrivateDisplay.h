#pragma once

#include <string>
#include <sys/types.h>

// A virtual X server of this test process's own, started before the framework
// opens its display, so that tests with real windows run side by side without
// one covering, focusing or grabbing another's windows. ctest asks for it by
// setting KESTRUM_PRIVATE_DISPLAY; the server is stopped with the process (and
// by the kernel, should the process die first).
class PrivateDisplay
{
public:
    // Starts the server and points DISPLAY at it when KESTRUM_PRIVATE_DISPLAY
    // is set; does nothing otherwise.
    PrivateDisplay();
    ~PrivateDisplay();

    // Why a requested server is not there; empty when it runs or none was asked.
    const std::string& getProblem() const noexcept { return problem; }

private:
    // One start of the server: its display number, or empty with
    // `endedAtOnce` telling whether it exited by itself before the limit.
    std::string startServer (long long limitMs, bool& endedAtOnce);

    pid_t pid = -1;
    std::string problem, lastWords;

    PrivateDisplay (const PrivateDisplay&) = delete;
    PrivateDisplay& operator= (const PrivateDisplay&) = delete;
};
