#include "app/crash/CrashSignals.h"

#include <cstdint>

// A program that installs the crash handler and then calls through a function
// pointer to where no code is, as a damaged object or a plug-in's stale
// callback does: a real fault for the handler to report. Its symbols are
// exported, so the report's backtrace names the caller.
//
//     crash_probe <report file>
extern "C" __attribute__ ((noinline)) void kestrumProbeCallsThroughABadPointer (void (*callback)())
{
    callback();

    // Keeps the call a call, not a jump that would leave no return address.
    asm volatile ("" ::: "memory");
}

int main (int argc, char** argv)
{
    if (argc != 2)
        return 2;

    CrashSignals signals (juce::File (juce::String::fromUTF8 (argv[1])));

    if (! signals.isInstalled())
        return 3;

    volatile std::uintptr_t nowhere = 0x10;
    kestrumProbeCallsThroughABadPointer (reinterpret_cast<void (*)()> (nowhere));
    return 0;
}
