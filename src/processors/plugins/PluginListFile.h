#pragma once

#include "storage/SettingsStore.h"

#include <juce_data_structures/juce_data_structures.h>

#include <functional>
#include <memory>

// "PluginsX64.xml" in the settings folder: a properties file that two
// processes write, the program and its out-of-process plug-in scanner. The
// scanner owns "KnownPluginList" and "FailedPluginList" while it runs; the
// program writes its own values ("RecentPlugin0" ...) at any time and the
// lists when no scan runs.
//
// So no writer puts back what it read earlier: every write opens the file
// afresh, changes only its own values and saves, all under one lock shared
// by both processes. A save goes to a temporary file that then replaces the
// list by a rename, so a reader never sees half a file.
namespace PluginListFile
{
constexpr const char* fileName = "PluginsX64.xml";
constexpr const char* knownListKey = "KnownPluginList";
constexpr const char* failedListKey = "FailedPluginList";

// The plug-in the scanner is examining now, written with its crash entry and
// removed once it has been examined: while the scanner runs, that crash entry
// is a plug-in under examination, not one that crashed. A scanner that ends
// on the plug-in leaves the value behind; the next one clears it.
constexpr const char* underExaminationKey = "PluginUnderExamination";

// A list that cannot be read safely is kept aside under this name, so that
// the next save does not destroy what the user may still want back.
constexpr const char* refusedFileName = "PluginsX64.refused.xml";

// A known list of a few thousand types is a few megabytes; anything far
// beyond is not one.
constexpr juce::int64 maxBytes = 64 * 1024 * 1024;

// The file in the settings folder.
juce::File getDefaultFile();

// The file as it is now (an empty store when it is missing or refused; a
// refused file is kept aside and the user told, see RefusedFile).
std::unique_ptr<SettingsStore> open (const juce::File&);

// Opens the file afresh under the lock, lets the function change values and
// saves when anything changed. False (and a line in the debug log) when the
// lock could not be had or the file not written.
bool update (const juce::File&, const std::function<void (juce::PropertiesFile&)>& change);

// The "FailedPluginList" element, or null when the file holds none.
std::unique_ptr<juce::XmlElement> readFailedList (const juce::PropertiesFile&);

// How far a scan has come, as the file tells it.
struct Summary
{
    int types = 0;   // known types
    int crashed = 0; // crash entries, the one under examination included
    int failed = 0;  // failed-list entries
    juce::String underExamination; // see underExaminationKey; empty when none
};

Summary summarise (const juce::PropertiesFile&);

// What a crash or failed entry is called in a list: the last part of its
// path, or of its URI, so that two entries of one folder read apart.
juce::String nameOfEntry (const juce::String& fileOrIdentifier);
} // namespace PluginListFile
