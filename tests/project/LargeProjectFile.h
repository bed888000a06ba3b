#pragma once

#include "project/files/ProjectStream.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace projecttest
{
// A project file whose first section, "AudioMidiHardware", holds one binary
// value of that many zero bytes, followed by a second, empty section of the
// given type ("" makes it a damaged one: a tree without a name). The zeros
// are a hole in the file, so that it takes no room on the disk.
inline juce::File makeProjectWithLargeSection (const juce::File& file, juce::int64 zeroBytes, const char* secondSection)
{
    const auto writeName = [] (juce::MemoryOutputStream& out, const char* name) { out.write (name, std::strlen (name) + 1); };

    juce::MemoryOutputStream head, tail;
    writeName (head, ProjectStream::rootType);
    head.writeCompressedInt (0); // properties of the root
    head.writeCompressedInt (2); // its sections
    writeName (head, "AudioMidiHardware");
    head.writeCompressedInt (1);
    writeName (head, "recording");
    head.writeCompressedInt ((int) zeroBytes + 1);
    head.writeByte (8); // a binary value
    tail.writeCompressedInt (0); // no children in the first section
    writeName (tail, secondSection);
    tail.writeCompressedInt (0);
    tail.writeCompressedInt (0);

    const auto fd = ::open (file.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    EXPECT_GE (fd, 0);
    EXPECT_EQ (::pwrite (fd, head.getData(), head.getDataSize(), 0), (ssize_t) head.getDataSize());
    EXPECT_EQ (::pwrite (fd, tail.getData(), tail.getDataSize(), (off_t) (head.getDataSize() + (size_t) zeroBytes)),
               (ssize_t) tail.getDataSize());
    ::close (fd);
    return file;
}

// What the kernel counts for a process: bytes it read (rchar of
// /proc/<pid>/io) and its memory at its peak (VmHWM of /proc/<pid>/status)
// and now (VmRSS), in bytes. -1 when not found.
inline juce::int64 procValue (const juce::String& pid, const char* file, const char* key)
{
    const auto scale = juce::String (file) == "status" ? 1024 : 1;

    for (const auto& line : juce::StringArray::fromLines (juce::File ("/proc/" + pid + "/" + file).loadFileAsString()))
        if (line.startsWith (key))
            return scale * line.fromFirstOccurrenceOf (":", false, false).trim().getLargeIntValue();

    return -1;
}

inline juce::int64 bytesRead (const juce::String& pid = "self") { return procValue (pid, "io", "rchar:"); }
inline juce::int64 peakMemory (const juce::String& pid = "self") { return procValue (pid, "status", "VmHWM:"); }
inline juce::int64 memoryNow (const juce::String& pid = "self") { return procValue (pid, "status", "VmRSS:"); }

// Starts counting the process's peak memory again from what it holds now.
inline void resetPeakMemory (const juce::String& pid = "self")
{
    const auto fd = ::open (("/proc/" + pid + "/clear_refs").toRawUTF8(), O_WRONLY | O_CLOEXEC);
    EXPECT_GE (fd, 0);
    EXPECT_EQ (::write (fd, "5", 1), 1);
    ::close (fd);
}
} // namespace projecttest
