#pragma once

#include <juce_core/juce_core.h>

// The scanner program while the plug-in manager watches it. Its end is noted
// the first time it is seen: the framework's child process reads a second
// "has it ended?" after the end as a clean exit and forgets the exit code,
// and the watch asks more than once in a tick (the progress line asks too).
// A scan that completed would then be taken for one that stopped early.
// Owned and asked on the message thread.
class ScannerProcess
{
public:
    bool start (const juce::StringArray& commandLine) { return process.start (commandLine, 0); }

    bool isRunning() const
    {
        if (! ended && ! process.isRunning())
        {
            ended = true;
            exitCode = process.getExitCode();
        }

        return ! ended;
    }

    // 0 while it runs and after it was killed or crashed.
    juce::uint32 getExitCode() const { return isRunning() ? 0 : exitCode; }

    // Only a running scanner is killed: once it has been waited for, its
    // process id may already belong to another program.
    void kill()
    {
        if (isRunning())
            process.kill();
    }

private:
    mutable juce::ChildProcess process;
    mutable bool ended = false;
    mutable juce::uint32 exitCode = 0;
};
