#pragma once

#include <juce_core/juce_core.h>

// The crash report, run once at a start that follows a run without a clean
// quit: it may ask the user what happened (CrashReportDialog), then gathers
// the evidence of the failed run into "CrashLogs/CrashLogs.zip" in the
// settings folder. Nothing is sent anywhere: when the user chose to send, a
// notice names the archive to attach to a report. Message thread.
namespace CrashReport
{
// One file for the archive, under the name it takes there, as it was read.
struct Entry
{
    juce::String name;
    juce::MemoryBlock content;
};

// Runs the whole report; returns when the archive is written (or could not
// be; start-up goes on either way, with the reason in the debug log).
void run();

// The report the crash handler (CrashSignals) writes, and the archive.
juce::File getSignalReportFile();
juce::File getArchiveFile();

// What goes into the archive, in its order: the crash handler's report as
// "Report1.txt", "debuglog.log" and "settings.xml", each only when it is a
// plain file (a pipe there would hold the start-up for good) and could be
// read, all within a few seconds. What is left out, and why, goes into the
// debug log.
juce::Array<Entry> collectEntries();

// Writes the entries, and the description as "Description.txt" after them
// when it is not empty, into a temporary file that replaces the target only
// once it is complete. False with the reason when it failed; the target is
// then left as it was (a folder of that name included).
bool writeArchive (const juce::File& target, const juce::Array<Entry>& entries,
                   const juce::String& description, juce::String& failure);
} // namespace CrashReport
