#pragma once

#include "storage/SettingsStore.h"

// The clean-run marker "APPRUNNING" says that a run has not quit; the key
// "RunningProcess" beside it says which run set it. With it a start tells a
// run that ended without a quit (a crash, a killed process) from one that
// still goes on (another program on the same settings, which a start without
// the instance lock runs beside) and from one that quit but could not clear
// the marker because its settings could not be written: that quit keeps its
// settings in a file of the temporary folder, naming itself. Message thread.
namespace RunMarker
{
// This process: its id, its start time and the boot it runs in, so that no
// process of any boot is taken for another.
juce::String thisRun();

// True when the run named is a process that runs now.
bool isRunning (const juce::String& run);

// Where a quit whose settings could not be written keeps them: one file per
// settings folder, in the temporary folder.
juce::File getUnsavedSettingsFile();

// Writes the store's values there, naming this run and the reason its own
// file could not be written; false with the reason when that failed too.
bool keepUnsavedSettings (SettingsStore&, const juce::String& writeFailure, juce::String& error);

// The reason the quit of that run could not write its settings, when the
// file there was written by that quit (and this user); empty otherwise.
juce::String findUnsavedQuit (const juce::String& run);
} // namespace RunMarker
