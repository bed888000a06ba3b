#pragma once

#include "project/files/ProjectStream.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <fcntl.h>
#include <unistd.h>

namespace projecttest
{
inline void writeName (juce::OutputStream& out, const char* name)
{
    out.write (name, std::strlen (name) + 1);
}

// A project file whose first section ("AudioMidiHardware" unless named)
// holds one binary value of that many zero bytes, followed by a second,
// empty section of the given type ("" makes it a damaged one: a tree without
// a name). The zeros are a hole in the file, so that it takes no room on the
// disk.
inline juce::File makeProjectWithLargeSection (const juce::File& file, juce::int64 zeroBytes, const char* secondSection,
                                               const char* largeSection = "AudioMidiHardware")
{
    juce::MemoryOutputStream head, tail;
    writeName (head, ProjectStream::rootType);
    head.writeCompressedInt (0); // properties of the root
    head.writeCompressedInt (2); // its sections
    writeName (head, largeSection);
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

// A project file whose first section, "WireView", holds one tree "Nodes" of
// that many empty trees of the given type, followed by a second, empty section
// of the given type ("" makes it a damaged one).
inline juce::File makeProjectWithManyTrees (const juce::File& file, int numTrees, const char* treeType, const char* secondSection)
{
    file.deleteFile();
    juce::FileOutputStream out (file);
    EXPECT_TRUE (out.openedOk());
    writeName (out, ProjectStream::rootType);
    out.writeCompressedInt (0);
    out.writeCompressedInt (2);
    writeName (out, "WireView");
    out.writeCompressedInt (0);
    out.writeCompressedInt (1);
    writeName (out, "Nodes");
    out.writeCompressedInt (0);
    out.writeCompressedInt (numTrees);

    // Empty trees, a million at a time.
    juce::MemoryOutputStream tree;
    writeName (tree, treeType);
    tree.writeCompressedInt (0);
    tree.writeCompressedInt (0);
    juce::MemoryOutputStream block;

    for (int i = 0; i < juce::jmin (numTrees, 1000000); ++i)
        block.write (tree.getData(), tree.getDataSize());

    for (int written = 0; written < numTrees; written += 1000000)
        out.write (block.getData(), tree.getDataSize() * (size_t) juce::jmin (numTrees - written, 1000000));

    writeName (out, secondSection);
    out.writeCompressedInt (0);
    out.writeCompressedInt (0);
    out.flush();
    EXPECT_TRUE (out.getStatus().wasOk());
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

// What a step cost this process: its time, the bytes it read and its memory
// at the peak above what it held before.
struct Cost
{
    double seconds = 0;
    juce::int64 bytesRead = 0, peakMemory = 0;
};

inline Cost measure (const std::function<void()>& step)
{
    resetPeakMemory();
    const auto heldBefore = memoryNow();
    const auto readBefore = bytesRead();
    const auto started = juce::Time::getMillisecondCounterHiRes();
    step();
    return { (juce::Time::getMillisecondCounterHiRes() - started) / 1000.0, bytesRead() - readBefore, peakMemory() - heldBefore };
}
} // namespace projecttest
