#pragma once

#include "storage/FileStamp.h"

#include <juce_core/juce_core.h>

#include <set>

// The plug-ins that the plug-in menu leaves out: "HiddenPlugins.xml" in the
// settings folder, a "HiddenPlugins" tree whose children each carry one
// "plugid" (a plug-in's file or identifier). The plug-in manager window writes
// the file; this side only reads it.
//
// The menu asks once per known type, so the parsed set is kept and read again
// only when the file's identity changes (inode, size, modification or change
// time to the nanosecond): an edit shows at the next question, and a menu of a
// thousand types costs a thousand stat calls rather than a thousand parses.
// (The kernel stamps times at its clock tick, so only two in-place writes of
// the same size within a few milliseconds could look alike; a save through a
// temporary file and a rename always brings a new inode.)
// A missing file hides nothing; a damaged or refused one (see SafeXmlFile)
// hides nothing, and is kept aside with a notice to the user (RefusedFile).
//
// Message thread only.
class HiddenPluginList
{
public:
    explicit HiddenPluginList (juce::File file);

    bool contains (const juce::String& fileOrIdentifier);

    const juce::File& getFile() const noexcept { return file; }

private:
    void reload();

    const juce::File file;
    FileStamp loadedStamp;
    bool loaded = false;
    std::set<juce::String> plugIds;
};
