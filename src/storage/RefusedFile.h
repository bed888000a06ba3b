#pragma once

#include <juce_core/juce_core.h>

#include <functional>

// A file of the settings folder that the program cannot use (damaged, or a
// folder or a pipe where a file belongs) is never written over: it is moved
// aside first, as "<name>.refused<extension>" beside it, and the user is told
// which file it was and why, once per file and run, by a notice that nothing
// waits for: a box that held the keyboard at start-up would hold a show's GO.
// Message thread.
namespace RefusedFile
{
// The application's notice, given the file's name and what happened to it.
// The settings are read before any window exists: refusals made before the
// notice is set wait and are handed to it when it is set. Null again when the
// application goes.
void setNotice (std::function<void (const juce::String& fileName, const juce::String& message)>);

// Keeps the refused file aside (SafeXmlFile::keepAside) and tells the user why it was not used and
// where it is now. True when its place is free for a new file.
bool setAside (const juce::File&, const juce::String& why);

// A line in the debug log, and the notice for the file unless it was told of
// already in this run.
void report (const juce::File&, const juce::String& message);
} // namespace RefusedFile
