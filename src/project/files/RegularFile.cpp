/*
 * Reads a whole plain file into memory within a size limit. The path is checked first for a clear
 * message, then the opened descriptor again, since the path may change in between. A failure
 * leaves the content empty and a reason in error.
 */
#include "project/files/RegularFile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace RegularFile
{
bool isRegular (const juce::File& file)
{
    // stat follows symbolic links, so a link to a plain file counts as one.
    struct stat info;
    return file != juce::File() && stat (file.getFullPathName().toRawUTF8(), &info) == 0 && S_ISREG (info.st_mode);
}

juce::String describeSize (juce::int64 bytes)
{
    // Whole units, rounded down: 1536 KB reads as "1 MB".
    return bytes >= 1024 * 1024 ? juce::String (bytes / (1024 * 1024)) + " MB" : juce::String (bytes / 1024) + " KB";
}

bool read (const juce::File& file, juce::int64 maxBytes, juce::MemoryBlock& content, juce::String& error)
{
    content.reset();

    if (! file.exists())
    {
        error = "the file does not exist";
        return false;
    }

    if (! isRegular (file))
    {
        error = "it is not a plain file (a folder, a device or a pipe)";
        return false;
    }

    const auto tooLarge = "the file is larger than " + describeSize (maxBytes);

    if (file.getSize() > maxBytes)
    {
        error = tooLarge;
        return false;
    }

    // O_NONBLOCK: should the path have become a pipe since the check, open()
    // returns at once instead of waiting for a writer; fstat then refuses it.
    const auto fd = ::open (file.getFullPathName().toRawUTF8(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);

    if (fd < 0)
    {
        error = "the file could not be opened";
        return false;
    }

    struct stat info;
    auto ok = fstat (fd, &info) == 0 && S_ISREG (info.st_mode);

    if (! ok)
        error = "it is not a plain file (a folder, a device or a pipe)";

    {
        // The stream may allocate more than it holds and trims the block when destroyed, so it has
        // its own scope, ending before content is reset or returned.
        juce::MemoryOutputStream out (content, false);
        char buffer[65536];

        while (ok)
        {
            const auto got = ::read (fd, buffer, sizeof (buffer));

            // A signal interrupted the call before any data came; read again.
            if (got < 0 && errno == EINTR)
                continue;

            if (got < 0)
            {
                error = "the file could not be read";
                ok = false;
            }
            else if (got == 0)
            {
                break;
            }
            else if ((juce::int64) out.getPosition() + got > maxBytes)
            {
                // The file can grow after the size check, so the running total is tested before a
                // block is kept. Exactly maxBytes still passes.
                error = tooLarge;
                ok = false;
            }
            else
            {
                out.write (buffer, (size_t) got);
            }
        }
    }

    ::close (fd);

    if (! ok)
        content.reset();

    return ok;
}
} // namespace RegularFile
