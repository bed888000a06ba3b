#pragma once

#include <juce_core/juce_core.h>

// What a file looks like from outside: whether it exists, its inode, size and
// modification and change times to the nanosecond. Two stamps that differ
// mean the file was written (or replaced) in between; a save through a
// temporary file and a rename always brings a new inode. The framework's file
// times stop at whole seconds here, too coarse for two saves close together.
struct FileStamp
{
    bool exists = false;
    juce::int64 size = 0, inode = 0, device = 0;
    juce::int64 modifiedNs = 0, changedNs = 0;

    static FileStamp of (const juce::File&);

    bool operator== (const FileStamp&) const noexcept;
    bool operator!= (const FileStamp& other) const noexcept { return ! operator== (other); }
};
