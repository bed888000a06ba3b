#include "storage/RegularFile.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace RegularFile
{
namespace
{
    const char* const notPlainFile = "it is not a plain file (a folder, a device or a pipe)";

    juce::String describeTooLarge (juce::int64 maxBytes) { return "the file is larger than " + describeSize (maxBytes); }

    // A plain file of at most maxBytes, opened for reading; -1 with the
    // reason otherwise. The size is asked before anything is opened.
    int openRegular (const juce::File& file, juce::int64 maxBytes, juce::String& error)
    {
        if (! file.exists())
        {
            error = "the file does not exist";
            return -1;
        }

        if (! isRegular (file))
        {
            error = notPlainFile;
            return -1;
        }

        if (file.getSize() > maxBytes)
        {
            error = describeTooLarge (maxBytes);
            return -1;
        }

        // O_NONBLOCK: should the path have become a pipe since the check,
        // open() returns at once instead of waiting for a writer; fstat then
        // refuses it.
        const auto fd = ::open (file.getFullPathName().toRawUTF8(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);

        if (fd < 0)
        {
            error = "the file could not be opened";
            return -1;
        }

        struct stat info;

        if (fstat (fd, &info) != 0 || ! S_ISREG (info.st_mode))
        {
            ::close (fd);
            error = notPlainFile;
            return -1;
        }

        return fd;
    }

    enum class Outcome
    {
        wholeFile,
        moreThanLimit,
        failed
    };

    // Reads from the file's start until its end or until more than limit
    // bytes came (the content then holds the first limit bytes).
    Outcome readUpTo (int fd, juce::int64 limit, juce::Time deadline, juce::MemoryBlock& content, juce::String& error)
    {
        juce::MemoryOutputStream out (content, false);
        char buffer[65536];

        for (;;)
        {
            if (deadline != juce::Time() && juce::Time::getCurrentTime() > deadline)
            {
                error = "reading the file took too long";
                return Outcome::failed;
            }

            const auto wanted = (size_t) juce::jmin ((juce::int64) sizeof (buffer), limit + 1 - (juce::int64) out.getPosition());
            const auto got = ::read (fd, buffer, wanted);

            if (got < 0 && errno == EINTR)
                continue;

            if (got < 0)
            {
                error = "the file could not be read";
                return Outcome::failed;
            }

            if (got == 0)
                return Outcome::wholeFile;

            if ((juce::int64) out.getPosition() + got > limit)
            {
                out.write (buffer, (size_t) (limit - (juce::int64) out.getPosition()));
                return Outcome::moreThanLimit;
            }

            out.write (buffer, (size_t) got);
        }
    }
} // namespace

juce::File realPath (const juce::File& file)
{
    if (file == juce::File())
        return file;

    char resolved[PATH_MAX];

    if (::realpath (file.getFullPathName().toRawUTF8(), resolved) != nullptr)
        return juce::File (juce::CharPointer_UTF8 (resolved));

    const auto folder = file.getParentDirectory();

    if (folder != file && ::realpath (folder.getFullPathName().toRawUTF8(), resolved) != nullptr)
        return juce::File (juce::CharPointer_UTF8 (resolved)).getChildFile (file.getFileName());

    return file;
}

bool isRegular (const juce::File& file)
{
    struct stat info;
    return file != juce::File() && stat (file.getFullPathName().toRawUTF8(), &info) == 0 && S_ISREG (info.st_mode);
}

juce::String describeSize (juce::int64 bytes)
{
    return bytes >= 1024 * 1024 ? juce::String (bytes / (1024 * 1024)) + " MB" : juce::String (bytes / 1024) + " KB";
}

bool read (const juce::File& file, juce::int64 maxBytes, juce::MemoryBlock& content, juce::String& error, juce::Time deadline)
{
    content.reset();
    const auto fd = openRegular (file, maxBytes, error);

    if (fd < 0)
        return false;

    const auto outcome = readUpTo (fd, maxBytes, deadline, content, error);
    ::close (fd);

    if (outcome == Outcome::wholeFile)
        return true;

    if (outcome == Outcome::moreThanLimit)
        error = describeTooLarge (maxBytes);

    content.reset();
    return false;
}

Stream::~Stream()
{
    if (fd >= 0)
        ::close (fd);
}

bool Stream::open (const juce::File& file, juce::int64 maxBytes, juce::String& error)
{
    jassert (fd < 0);
    fd = openRegular (file, maxBytes, error);

    if (fd < 0)
        return false;

    struct stat info;

    // Asked again of the open file: it may have grown since it was named.
    if (fstat (fd, &info) != 0 || (juce::int64) info.st_size > maxBytes)
    {
        ::close (fd);
        fd = -1;
        error = describeTooLarge (maxBytes);
        return false;
    }

    size = (juce::int64) info.st_size;
    return true;
}

bool Stream::read (void* destination, size_t numBytes)
{
    auto* out = static_cast<char*> (destination);

    while (numBytes > 0 && fd >= 0)
    {
        const auto got = ::read (fd, out, numBytes);

        if (got < 0 && errno == EINTR)
            continue;

        if (got <= 0)
            return false;

        out += got;
        numBytes -= (size_t) got;
    }

    return numBytes == 0;
}

bool Stream::seek (juce::int64 position)
{
    return fd >= 0 && position >= 0 && ::lseek (fd, (off_t) position, SEEK_SET) == (off_t) position;
}

bool Stream::isAtEnd()
{
    char extra;

    for (;;)
    {
        const auto got = fd >= 0 ? ::read (fd, &extra, 1) : 0;

        if (got < 0 && errno == EINTR)
            continue;

        return got == 0;
    }
}

bool readStart (const juce::File& file, size_t numBytes, juce::int64 maxFileBytes, juce::MemoryBlock& start, juce::String& error)
{
    start.reset();
    const auto fd = openRegular (file, maxFileBytes, error);

    if (fd < 0)
        return false;

    const auto outcome = readUpTo (fd, (juce::int64) numBytes, {}, start, error);
    ::close (fd);

    if (outcome != Outcome::failed)
        return true;

    start.reset();
    return false;
}
} // namespace RegularFile
