#include "storage/SafeValueTreeFile.h"
#include "storage/RegularFile.h"

#include <cstring>
#include <fcntl.h>
#include <unistd.h>
#include <limits>
#include <string>
#include <unordered_set>
#include <vector>

namespace SafeValueTreeFile
{
namespace
{
// The value types of the framework's binary stream (juce::var).
enum Marker : juce::uint8
{
    intMarker = 1,
    boolTrueMarker = 2,
    boolFalseMarker = 3,
    doubleMarker = 4,
    stringMarker = 5,
    int64Marker = 6,
    arrayMarker = 7,
    binaryMarker = 8,
    undefinedMarker = 9
};

// The fewest bytes a tree, a property and an array element can take: a count
// that claims more of them than the rest of the data could hold is a lie.
constexpr size_t minTreeBytes = 4;     // "x\0", no properties, no children
constexpr size_t minPropertyBytes = 3; // "x\0", an empty value
constexpr size_t minElementBytes = 1;  // an empty value

bool isValidUtf8 (const juce::uint8* text, size_t numBytes)
{
    size_t i = 0;

    while (i < numBytes)
    {
        const auto lead = text[i];

        if (lead < 0x80)
        {
            ++i;
            continue;
        }

        size_t extra = 0;
        juce::uint32 codePoint = 0;

        if ((lead & 0xe0) == 0xc0)
        {
            extra = 1;
            codePoint = lead & 0x1fu;
        }
        else if ((lead & 0xf0) == 0xe0)
        {
            extra = 2;
            codePoint = lead & 0x0fu;
        }
        else if ((lead & 0xf8) == 0xf0)
        {
            extra = 3;
            codePoint = lead & 0x07u;
        }
        else
        {
            return false;
        }

        if (extra >= numBytes - i)
            return false;

        for (size_t k = 1; k <= extra; ++k)
        {
            const auto next = text[i + k];

            if ((next & 0xc0) != 0x80)
                return false;

            codePoint = (codePoint << 6) | (next & 0x3fu);
        }

        static constexpr juce::uint32 smallestForLength[] = { 0, 0x80, 0x800, 0x10000 };

        if (codePoint < smallestForLength[extra] || codePoint > 0x10ffff || (codePoint >= 0xd800 && codePoint <= 0xdfff))
            return false;

        i += extra + 1;
    }

    return true;
}

// The bytes the checker walks: either the whole stream in memory, or a file
// read as the walk goes, keeping only the section (a child of the root) being
// walked. Both hand out bytes by their position in the stream; a pointer
// holds until the next call.
class StreamBytes
{
public:
    StreamBytes (const juce::uint8* wholeStream, size_t size) : whole (wholeStream), total (size) {}
    explicit StreamBytes (RegularFile::Stream& fileToRead) : file (&fileToRead), total ((size_t) fileToRead.getSize()) {}

    size_t size() const noexcept { return total; }

    // Bytes [position, position + count), or null when they cannot be read
    // (past the end, or the disk failed). A file is read on as far as that.
    const juce::uint8* get (size_t position, size_t count)
    {
        if (count > total || position > total - count)
            return nullptr;

        if (file == nullptr)
            return whole + position;

        jassert (position >= sectionStart);
        const auto needed = position + count - sectionStart;

        if (needed > section.size())
        {
            // A little more than asked for, so that small items do not cost a
            // read each, but never past the stream's end.
            const auto wanted = juce::jmin (juce::jmax (needed, section.size() + readAhead), total - sectionStart);
            const auto had = section.size();
            section.resize (wanted);

            if (! file->read (section.data() + had, wanted - had))
            {
                section.resize (had);
                return nullptr;
            }
        }

        return section.data() + (position - sectionStart);
    }

    // The first zero byte from position on, within maxLength bytes: false when
    // there is none there (or the disk failed).
    bool findZero (size_t position, size_t maxLength, size_t& zeroAt)
    {
        const auto searched = juce::jmin (maxLength, total - position);

        for (size_t done = 0; done < searched;)
        {
            const auto step = file == nullptr ? searched : juce::jmin (searched - done, readAhead);
            const auto* bytes = get (position + done, step);

            if (bytes == nullptr)
                return false;

            if (const auto* zero = std::memchr (bytes, 0, step))
            {
                zeroAt = position + done + (size_t) (static_cast<const juce::uint8*> (zero) - bytes);
                return true;
            }

            done += step;
        }

        return false;
    }

    // A file's bytes before position are not needed any more.
    void startSection (size_t position)
    {
        if (file == nullptr)
            return;

        jassert (position >= sectionStart && position - sectionStart <= section.size());
        section.erase (section.begin(), section.begin() + (std::ptrdiff_t) (position - sectionStart));
        sectionStart = position;
    }

private:
    static constexpr size_t readAhead = 65536;

    const juce::uint8* whole = nullptr;
    RegularFile::Stream* file = nullptr;
    size_t total = 0;
    std::vector<juce::uint8> section;
    size_t sectionStart = 0;
};

// Walks the stream exactly as the framework's reader would consume it,
// checking every count and length against the bytes that are really there.
class StreamChecker
{
public:
    StreamChecker (StreamBytes& bytesToCheck, const Limits& limitsToUse)
        : bytes (bytesToCheck), numBytes (bytesToCheck.size()), limits (limitsToUse)
    {
    }

    juce::String check()
    {
        if (numBytes == 0)
            return "it is empty";

        if (! checkTree (1))
            return error;

        if (position != numBytes)
            return "there is more data after the tree (at byte " + juce::String ((juce::int64) position) + ")";

        return {};
    }

    // Checks and reads a stream one child of the root at a time: each child
    // is read once its own bytes are checked, and the walk stops at the first
    // thing wrong without reading any further. The same rules as check(), in
    // the same order.
    juce::ValueTree readBySections()
    {
        if (numBytes == 0)
            return failTree ("it is empty");

        if (! enterLevel (1) || ! countItem())
            return {};

        const auto nameStart = position;

        if (! readName())
            return {};

        path.push_back (textAt (nameStart, position - nameStart - 1));

        if (! checkProperties (1))
            return {};

        // The root without its children: its own bytes, and a count of none.
        const auto childCountAt = position;
        int numChildren = 0;

        if (! readCount (numChildren, minTreeBytes, "children"))
            return {};

        const auto* rootBytes = get (0, childCountAt);

        if (rootBytes == nullptr)
            return {};

        juce::MemoryBlock rootAlone (rootBytes, childCountAt);
        rootAlone.append ("", 1);
        auto root = juce::ValueTree::readFromData (rootAlone.getData(), rootAlone.getSize());

        for (int i = 0; i < numChildren; ++i)
        {
            bytes.startSection (position);
            const auto sectionStart = position;

            if (! checkTree (2))
                return {};

            const auto* section = get (sectionStart, position - sectionStart);

            if (section == nullptr)
                return {};

            root.appendChild (juce::ValueTree::readFromData (section, position - sectionStart), nullptr);
        }

        path.pop_back();

        if (position != numBytes)
            return failTree ("there is more data after the tree");

        return root;
    }

    const juce::String& getError() const noexcept { return error; }

    // Asked once the walk ended where the file did: bytes the file gained
    // since it was opened are more data after the tree too.
    juce::String checkNothingFollows (RegularFile::Stream& file) const
    {
        return file.isAtEnd() ? juce::String() : "there is more data after the tree (at byte " + juce::String ((juce::int64) position) + ")";
    }

private:
    size_t remaining() const noexcept { return numBytes - position; }

    bool fail (const juce::String& reason)
    {
        error = reason + " (at byte " + juce::String ((juce::int64) position) + ")";

        // Which tree it is: the writer checks its own trees with this, and
        // the user needs to know what to make smaller.
        if (! path.empty())
        {
            juce::StringArray types;

            for (const auto& type : path)
                types.add (juce::String::fromUTF8 (type.data(), (int) type.size()));

            error << " in " << types.joinIntoString (" > ");
        }

        return false;
    }

    juce::ValueTree failTree (const juce::String& reason)
    {
        fail (reason);
        return {};
    }

    // Bytes the walk has made sure are there; null (and the walk failed) only
    // when a file's disk would not give them.
    const juce::uint8* get (size_t at, size_t count)
    {
        const auto* got = bytes.get (at, count);

        if (got == nullptr)
            fail ("it could not be read");

        return got;
    }

    std::string textAt (size_t at, size_t length)
    {
        const auto* text = get (at, length);
        return text != nullptr ? std::string (reinterpret_cast<const char*> (text), length) : std::string();
    }

    bool countItem()
    {
        if (++items > limits.maxItems)
            return fail ("it holds more than " + juce::String (limits.maxItems) + " items");

        return true;
    }

    bool enterLevel (int depth)
    {
        if (depth > limits.maxDepth)
            return fail ("it is nested more than " + juce::String (limits.maxDepth) + " levels deep");

        return true;
    }

    // A compressed int: one size byte (byte count, sign in the top bit), then
    // up to four little-endian bytes.
    bool readCompressedInt (int& value)
    {
        if (remaining() < 1)
            return fail ("it ends in the middle of a count");

        const auto* sizeByte = get (position, 1);

        if (sizeByte == nullptr)
            return false;

        const auto length = (size_t) (*sizeByte & 0x7f);
        const auto negative = (*sizeByte & 0x80) != 0;

        if (length > 4)
            return fail ("a count is malformed");

        if (remaining() < 1 + length)
            return fail ("it ends in the middle of a count");

        const auto* digits = get (position + 1, length);

        if (digits == nullptr)
            return false;

        juce::uint32 magnitude = 0;

        for (size_t i = 0; i < length; ++i)
            magnitude |= (juce::uint32) digits[i] << (8 * i);

        if (magnitude > (juce::uint32) std::numeric_limits<int>::max())
            return fail ("a count is out of range");

        value = negative ? -(int) magnitude : (int) magnitude;
        position += 1 + length;
        return true;
    }

    bool readCount (int& count, size_t minBytesEach, const char* what)
    {
        if (! readCompressedInt (count))
            return false;

        if (count < 0)
            return fail (juce::String ("a negative number of ") + what);

        if ((size_t) count > remaining() / minBytesEach)
            return fail (juce::String ("the number of ") + what + " is larger than the data that follows");

        return true;
    }

    // A name: UTF-8 up to a zero byte, which the framework reads until it finds one.
    bool readName()
    {
        const auto longest = (size_t) limits.maxNameBytes;
        size_t end = 0;

        if (! bytes.findZero (position, longest + 1, end))
            return fail (remaining() > longest ? "a name is longer than " + juce::String (limits.maxNameBytes) + " bytes"
                                               : juce::String ("it ends in the middle of a name"));

        const auto length = end - position;

        // The framework skips the value of a property without a name and then
        // reads that value as the next name, so nothing after it would mean
        // what it says.
        if (length == 0)
            return fail ("a name is empty");

        if (length > longest)
            return fail ("a name is longer than " + juce::String (limits.maxNameBytes) + " bytes");

        const auto* start = get (position, length);

        if (start == nullptr)
            return false;

        if (! isValidUtf8 (start, length))
            return fail ("a name is not valid UTF-8 text");

        if (names.emplace (reinterpret_cast<const char*> (start), length).second
            && (int) names.size() > limits.maxDistinctNames)
            return fail ("it holds more than " + juce::String (limits.maxDistinctNames) + " different names");

        position += length + 1;
        return true;
    }

    bool checkValue (int depth)
    {
        if (! countItem())
            return false;

        int size = 0;

        if (! readCompressedInt (size))
            return false;

        if (size == 0)
            return true; // a void value

        if (size < 0)
            return fail ("a value has a negative size");

        if ((size_t) size > remaining())
            return fail ("a value is larger than the data that follows");

        // The whole value: a file's section keeps it for the tree it becomes.
        const auto* value = get (position, (size_t) size);

        if (value == nullptr)
            return false;

        const auto marker = value[0];
        const auto contentSize = (size_t) size - 1;
        auto expectSize = [this, size] (int expected) { return size == expected || fail ("a value's size does not match its type"); };

        switch (marker)
        {
            case intMarker:
                if (! expectSize (5))
                    return false;
                break;

            case int64Marker:
            case doubleMarker:
                if (! expectSize (9))
                    return false;
                break;

            case boolTrueMarker:
            case boolFalseMarker:
            case undefinedMarker:
                if (! expectSize (1))
                    return false;
                break;

            case stringMarker:
                if (! isValidUtf8 (value + 1, contentSize))
                    return fail ("a text is not valid UTF-8");
                break;

            case binaryMarker:
                break;

            case arrayMarker:
            {
                // The framework reads an array by its element count, not by its
                // size, so both must agree for the rest of the stream to line up.
                ++position;
                const auto end = position + contentSize;

                if (! enterLevel (depth + 1))
                    return false;

                int count = 0;

                if (! readCount (count, minElementBytes, "array elements"))
                    return false;

                for (int i = 0; i < count; ++i)
                    if (! checkValue (depth + 1))
                        return false;

                if (position != end)
                    return fail ("an array's size does not match its elements");

                return true;
            }

            default:
                return fail ("a value has an unknown type (" + juce::String ((int) marker) + ")");
        }

        position += (size_t) size;
        return true;
    }

    bool checkProperties (int depth)
    {
        int numProperties = 0;

        if (! readCount (numProperties, minPropertyBytes, "properties"))
            return false;

        if (numProperties > limits.maxPropertiesPerTree)
            return fail ("a tree holds more than " + juce::String (limits.maxPropertiesPerTree) + " properties");

        propertyWork += (juce::uint64) numProperties * (juce::uint64) numProperties;

        if (propertyWork > limits.maxPropertyWork)
            return fail ("its trees hold more properties than the program writes");

        for (int i = 0; i < numProperties; ++i)
            if (! readName() || ! checkValue (depth))
                return false;

        return true;
    }

    bool checkTree (int depth)
    {
        if (! enterLevel (depth) || ! countItem())
            return false;

        const auto nameStart = position;

        if (! readName())
            return false;

        path.push_back (textAt (nameStart, position - nameStart - 1));

        if (! checkProperties (depth))
            return false;

        int numChildren = 0;

        if (! readCount (numChildren, minTreeBytes, "children"))
            return false;

        for (int i = 0; i < numChildren; ++i)
            if (! checkTree (depth + 1))
                return false;

        path.pop_back();
        return true;
    }

    StreamBytes& bytes;
    size_t numBytes;
    const Limits& limits;
    size_t position = 0;
    int items = 0;
    juce::uint64 propertyWork = 0;
    std::unordered_set<std::string> names;
    std::vector<std::string> path; // the types of the trees being walked, root first
    juce::String error;
};
} // namespace

juce::String validate (const void* data, size_t numBytes, const Limits& limits)
{
    if ((juce::uint64) numBytes > (juce::uint64) limits.maxBytes)
        return "it is larger than " + RegularFile::describeSize (limits.maxBytes);

    if (data == nullptr)
        return "it is empty";

    StreamBytes bytes (static_cast<const juce::uint8*> (data), numBytes);
    return StreamChecker (bytes, limits).check();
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

juce::ValueTree read (const juce::File& file, juce::String& error, const Limits& limits)
{
    // Refused by its size before anything is read, then read one section at
    // a time: a damaged section stops the read there, so a large damaged file
    // costs neither the time to read the rest nor the memory to hold it.
    RegularFile::Stream in;

    if (! in.open (file, limits.maxBytes, error))
        return {};

    StreamBytes bytes (in);
    StreamChecker checker (bytes, limits);
    auto tree = checker.readBySections();
    error = tree.isValid() ? checker.checkNothingFollows (in) : checker.getError();

    if (error.isNotEmpty())
    {
        error = "the file is damaged: " + error;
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
