#pragma once

#include <juce_core/juce_core.h>

// A file named from outside may be anything the file system holds: a device
// that never ends (/dev/zero reports a size of 0 and grows the reader's
// memory until the process dies) or a named pipe, whose open() waits for a
// writer that may never come. Everything the program reads from a path it was
// given is therefore asked first, without opening it, whether it is a plain
// file, and then read no further than the reader's own size limit.
namespace RegularFile
{
// True for a regular file (also through a symbolic link). Asks the file
// system only: a pipe is never opened, so this never blocks.
bool isRegular (const juce::File&);

// The file's path with every symbolic link resolved (of the file and of its
// folders), so that one file has one name whatever path reached it. A file
// that does not exist yet is named within its folder's real path; a folder
// that cannot be resolved either leaves the path as it was given.
juce::File realPath (const juce::File&);

// The whole content of a regular file of at most maxBytes. The file is opened
// without waiting (and checked again once open, in case it was swapped for a
// pipe in between) and read no further than maxBytes + 1, so a file that
// grows meanwhile is refused rather than read without end. With a deadline
// (juce::Time() for none), a read still going once it has passed is given
// up. On failure the content is empty and error says why.
bool read (const juce::File&, juce::int64 maxBytes, juce::MemoryBlock& content, juce::String& error,
           juce::Time deadline = {});

// The first numBytes of a regular file of at most maxFileBytes (all of it
// when it is shorter), checked and opened as read() does: enough to tell what
// kind of file it is before the rest is read. A larger file is refused by
// its size, unread.
bool readStart (const juce::File&, size_t numBytes, juce::int64 maxFileBytes, juce::MemoryBlock& start, juce::String& error);

// A regular file of at most maxBytes, checked and opened as read() does and
// then read piece by piece, so that a reader can stop at the first thing
// wrong without having read the rest. Its size is the one it had when it was
// opened. One thread at a time.
class Stream
{
public:
    Stream() = default;
    ~Stream();

    bool open (const juce::File&, juce::int64 maxBytes, juce::String& error);
    juce::int64 getSize() const noexcept { return size; }

    // Exactly numBytes from the current position on, or false (the file ended
    // early or could not be read).
    bool read (void* destination, size_t numBytes);

    // Goes on from that position: a reader steps over what it need not see.
    bool seek (juce::int64 position);

    // True when nothing follows the bytes read so far, not even bytes the
    // file gained since it was opened.
    bool isAtEnd();

private:
    int fd = -1;
    juce::int64 size = 0;

    JUCE_DECLARE_NON_COPYABLE (Stream)
};

// "4 MB", "512 KB": a size limit as the messages give it.
juce::String describeSize (juce::int64 bytes);
} // namespace RegularFile
