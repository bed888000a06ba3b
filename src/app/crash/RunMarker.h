#pragma once

#include <juce_core/juce_core.h>

// The clean-run marker "APPRUNNING" says that a run has not quit; the key
// "RunningProcess" beside it says which run set it. With it a start tells a
// run that ended without a quit (a crash, a killed process) from one that
// still goes on (another program on the same settings, which a start without
// the instance lock runs beside) and from one that quit but could not clear
// the marker because its settings could not be written: that quit keeps its
// settings in the temporary folder, naming itself (KeptSettings). Message
// thread.
namespace RunMarker
{
// This process: its id, its start time and the boot it runs in, so that no
// process of any boot is taken for another.
juce::String thisRun();

// True when the run named is a process that runs now.
bool isRunning (const juce::String& run);
} // namespace RunMarker
