#pragma once

#include <juce_core/juce_core.h>

// Writes a report of the program's own when it crashes: for SIGSEGV, SIGBUS,
// SIGILL, SIGFPE and SIGABRT the handler writes the signal, the time, the
// thread and a backtrace (unwound from the signal's context: the faulting
// frame and its callers) into one file, then lets the signal end the process
// with its default action, so that a core dump is still taken. The next start
// finds the file and puts it into the crash archive (CrashReport).
//
// The handler does only async-signal-safe work: the file's path, the stack the
// handler runs on (a stack overflow leaves none), the unwinder and the pipe
// through which it tries memory before reading it are all prepared here, so
// it neither allocates nor loads anything. Each signal is
// caught once; a second crash while the first is written goes straight to the
// default action. Made and destroyed on the message thread; one at a time.
class CrashSignals
{
public:
    explicit CrashSignals (const juce::File& reportFile);
    ~CrashSignals();

    // False when the path was too long to keep; no handler is installed then.
    bool isInstalled() const noexcept { return installed; }

private:
    juce::HeapBlock<char> alternateStack;
    bool installed = false;

    JUCE_DECLARE_NON_COPYABLE (CrashSignals)
};
