#include "storage/SafeValueTreeFile.h"
#include "storage/RegularFile.h"
#include "storage/ValueTreeStream.h"

#include <fcntl.h>
#include <unistd.h>

namespace SafeValueTreeFile
{
juce::String validate (const void* data, size_t numBytes, const Limits& limits)
{
    if ((juce::uint64) numBytes > (juce::uint64) limits.maxBytes)
        return "it is larger than " + RegularFile::describeSize (limits.maxBytes);

    if (data == nullptr)
        return "it is empty";

    ValueTreeStream::Bytes bytes (static_cast<const juce::uint8*> (data), numBytes);
    return ValueTreeStream::check (bytes, limits);
}

juce::ValueTree readFromData (const void* data, size_t numBytes, juce::String& error, const Limits& limits)
{
    error = validate (data, numBytes, limits);

    if (error.isNotEmpty())
        return {};

    return juce::ValueTree::readFromData (data, numBytes);
}

juce::ValueTree readFromData (const juce::MemoryBlock& block, juce::String& error, const Limits& limits)
{
    return readFromData (block.getData(), block.getSize(), error, limits);
}

juce::ValueTree read (const juce::File& file, juce::String& error, const Limits& limits,
                     const std::function<void (double)>& onProgress)
{
    // Refused by its size before anything is read. Then the whole stream is
    // checked, stepping over the values' bytes without reading them, so a
    // damaged file costs neither the time to read it nor the memory to hold
    // it; only a sound one is read, each value straight into its tree.
    RegularFile::Stream in;

    if (! in.open (file, limits.maxBytes, error))
        return {};

    const auto size = (double) juce::jmax ((juce::int64) 1, in.getSize());
    const auto tell = [&onProgress, size] (double from, size_t position)
    {
        if (onProgress != nullptr)
            onProgress (from + 0.5 * (double) position / size);
    };

    bool tooLarge = false;

    {
        ValueTreeStream::Bytes bytes (in);
        bytes.onRead = [&tell] (size_t position) { tell (0.0, position); };
        error = ValueTreeStream::check (bytes, limits, &tooLarge);
    }

    juce::ValueTree tree;

    // The second walk checks all again as it builds: the file may have
    // changed in between.
    if (error.isEmpty())
    {
        if (! in.seek (0))
        {
            error = "it could not be read";
        }
        else
        {
            ValueTreeStream::Bytes bytes (in);
            bytes.onRead = [&tell] (size_t position) { tell (0.5, position); };
            tree = ValueTreeStream::build (bytes, limits, error, &tooLarge);
        }
    }

    // Bytes the file gained since it was opened are more data after the tree too.
    if (error.isEmpty() && ! in.isAtEnd())
        error = "there is more data after the tree (at byte " + juce::String (in.getSize()) + ")";

    // A file refused for what it would take to hold may be sound: it is
    // told so, not called damaged.
    if (error.isNotEmpty())
    {
        error = juce::String (tooLarge ? tooLargeToHold : "the file is damaged") + ": " + error;
        return {};
    }

    return tree;
}

namespace
{
// The parent folder's entry of the renamed file is on the disk too, so that a
// power cut after a save finds the new file under the name, not the old one.
void syncFolder (const juce::File& folder)
{
    const auto fd = ::open (folder.getFullPathName().toRawUTF8(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);

    if (fd >= 0)
    {
        ::fsync (fd);
        ::close (fd);
    }
}

// Every byte or nothing: the stream's own status does not show a short write
// (a full disk, a file-size limit), so each write, the flush with its sync to
// the disk and the size that arrived are all checked.
juce::String writeBytes (const juce::File& target, const juce::MemoryBlock& bytes)
{
    juce::FileOutputStream out (target, 0);

    if (! out.openedOk())
        return out.getStatus().getErrorMessage();

    if (! out.write (bytes.getData(), bytes.getSize()))
        return out.getStatus().failed() ? out.getStatus().getErrorMessage() : juce::String ("the disk took only part of it");

    out.flush();

    if (out.getStatus().failed())
        return out.getStatus().getErrorMessage();

    if (out.getPosition() != (juce::int64) bytes.getSize() || target.getSize() != (juce::int64) bytes.getSize())
        return "the disk took only part of it";

    return {};
}
} // namespace

bool write (const juce::ValueTree& tree, const juce::File& file, juce::String& error, const Limits& limits)
{
    if (! tree.isValid())
    {
        error = "there is nothing to write to " + file.getFullPathName();
        return false;
    }

    // Replacing the target deletes it first, and that would remove an empty folder.
    if (file.isDirectory())
    {
        error = file.getFullPathName() + " is a folder";
        return false;
    }

    juce::MemoryBlock bytes;

    {
        juce::MemoryOutputStream stream (bytes, false);
        tree.writeToStream (stream);
    }

    // A file the reader would refuse is one the user could never open again:
    // it is not written at all, and the previous one stays.
    if (const auto tooLarge = validate (bytes.getData(), bytes.getSize(), limits); tooLarge.isNotEmpty())
    {
        error = "it would be too large to open again: " + tooLarge;
        return false;
    }

    juce::TemporaryFile temporary (file);

    if (const auto failure = writeBytes (temporary.getFile(), bytes); failure.isNotEmpty())
    {
        error = "could not write " + file.getFullPathName() + ": " + failure;
        return false;
    }

    if (! temporary.overwriteTargetFileWithTemporary())
    {
        error = "could not replace " + file.getFullPathName();
        return false;
    }

    syncFolder (file.getParentDirectory());
    return true;
}
} // namespace SafeValueTreeFile
