#include "storage/ValueTreeStream.h"

#include <cstring>
#include <limits>
#include <string>
#include <unordered_map>

namespace ValueTreeStream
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

// What the framework's objects take in memory (a 64-bit build, with the
// allocator's own header of each block): a tree, the block of a tree's
// properties (a name and a value each) or of its children (a pointer each),
// an array value and its elements, and the block around a text's or a binary
// value's bytes.
constexpr juce::uint64 heldPerTree = 96;
constexpr juce::uint64 heldPerProperty = 24;
constexpr juce::uint64 heldPerChild = 8;
constexpr juce::uint64 heldPerElement = 16;
constexpr juce::uint64 heldPerBlock = 16;
constexpr juce::uint64 heldPerArray = 48;
constexpr juce::uint64 heldPerText = 32;
constexpr juce::uint64 heldPerBinary = 48;

// How many slots the framework's arrays hold once that many items were added
// one at a time: each time they run out they grow by half and eight more.
juce::uint64 slotsFor (int count)
{
    juce::uint64 slots = 0;

    while (slots < (juce::uint64) count)
        slots = ((slots + 1) + (slots + 1) / 2 + 8) & ~(juce::uint64) 7;

    return slots;
}

// A file is read ahead by this much, so that small items do not cost a read
// each; a long text is checked a piece of this size at a time.
constexpr size_t readAhead = 65536;

// A large value is read in pieces of this size, each told to onRead.
constexpr size_t readPiece = 4 * 1024 * 1024;

// How many leading bytes are whole, valid UTF-8 characters.
size_t validUtf8Prefix (const juce::uint8* text, size_t numBytes)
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
            return i;
        }

        if (extra >= numBytes - i)
            return i;

        for (size_t k = 1; k <= extra; ++k)
        {
            const auto next = text[i + k];

            if ((next & 0xc0) != 0x80)
                return i;

            codePoint = (codePoint << 6) | (next & 0x3fu);
        }

        static constexpr juce::uint32 smallestForLength[] = { 0, 0x80, 0x800, 0x10000 };

        if (codePoint < smallestForLength[extra] || codePoint > 0x10ffff || (codePoint >= 0xd800 && codePoint <= 0xdfff))
            return i;

        i += extra + 1;
    }

    return i;
}

// Walks the stream exactly as the framework's reader would consume it. With
// building on, it makes the tree the framework would make of it.
class Walker
{
public:
    Walker (Bytes& bytesToWalk, const SafeValueTreeFile::Limits& limitsToUse, bool buildTree)
        : bytes (bytesToWalk),
          numBytes (bytesToWalk.size()),
          limits (limitsToUse),
          building (buildTree),
          memoryBudget ((juce::uint64) juce::jmax ((juce::int64) 0, limitsToUse.memoryAllowance)
                        + (juce::uint64) juce::jmax (0, limitsToUse.memoryPerFileByte) * (juce::uint64) numBytes)
    {
    }

    juce::String walk (juce::ValueTree& tree)
    {
        if (numBytes == 0)
            return "it is empty";

        if (! walkTree (1, tree))
            return error;

        if (position != numBytes)
            return "there is more data after the tree (at byte " + juce::String ((juce::int64) position) + ")";

        return {};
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

            for (const auto* type : path)
                types.add (juce::String::fromUTF8 (type->data(), (int) type->size()));

            error << " in " << types.joinIntoString (" > ");
        }

        return false;
    }

    // A stream that may be sound but holds more than the limits allow:
    // what was found is its size, not damage.
    bool failTooLarge (const juce::String& reason)
    {
        tooLarge = true;
        return fail (reason);
    }

public:
    bool tooLarge = false;

private:
    // Bytes the walk has made sure are there; null (and the walk failed) only
    // when a file's disk would not give them.
    const juce::uint8* get (size_t at, size_t count)
    {
        const auto* got = bytes.get (at, count);

        if (got == nullptr)
            fail ("it could not be read");

        return got;
    }

    bool countItem()
    {
        if (++items > limits.maxItems)
            return failTooLarge ("it holds more than " + juce::String (limits.maxItems) + " items");

        return true;
    }

    // The memory the built tree takes grows by that much.
    bool hold (juce::uint64 moreBytes)
    {
        heldBytes += moreBytes;

        if (heldBytes > memoryBudget)
            return failTooLarge ("it would take more than " + RegularFile::describeSize ((juce::int64) memoryBudget)
                                 + " of memory to hold");

        return true;
    }

    // A block of that many slots of that size each, filled one at a time.
    bool holdSlots (int count, juce::uint64 bytesEach)
    {
        return count == 0 || hold (heldPerBlock + bytesEach * slotsFor (count));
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

        // The size byte and as many digits as there may be, in one piece.
        const auto* sizeByte = get (position, juce::jmin ((size_t) 5, remaining()));

        if (sizeByte == nullptr)
            return false;

        const auto length = (size_t) (*sizeByte & 0x7f);
        const auto negative = (*sizeByte & 0x80) != 0;

        if (length > 4)
            return fail ("a count is malformed");

        if (remaining() < 1 + length)
            return fail ("it ends in the middle of a count");

        const auto* digits = sizeByte + 1;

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
    bool readName (std::string& name)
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

        if (validUtf8Prefix (start, length) != length)
            return fail ("a name is not valid UTF-8 text");

        name.assign (reinterpret_cast<const char*> (start), length);
        const auto entry = names.try_emplace (name);
        lastName = &*entry.first;

        if (entry.second && (int) names.size() > limits.maxDistinctNames)
            return fail ("it holds more than " + juce::String (limits.maxDistinctNames) + " different names");

        position += length + 1;
        return true;
    }

    // The framework's identifier of the name read last. Made once for each
    // different name: making one looks the text up in the framework's pool
    // of names, which took a fifth of the reading.
    const juce::Identifier& identifierOfLastName()
    {
        auto& id = lastName->second;

        if (id.isNull())
            id = juce::Identifier (juce::String::fromUTF8 (lastName->first.data(), (int) lastName->first.size()));

        return id;
    }

    // A text value's bytes, checked a piece at a time: a character split
    // between two pieces is checked whole with the next one.
    bool checkText (size_t start, size_t length)
    {
        for (size_t done = 0; done < length;)
        {
            const auto step = juce::jmin (readAhead, length - done);
            const auto* text = get (start + done, step);

            if (text == nullptr)
                return false;

            const auto valid = validUtf8Prefix (text, step);

            if (valid == step)
                done += step;
            else if (valid > 0 && step - valid < 4 && done + step < length)
                done += valid;
            else
                return fail ("a text is not valid UTF-8");
        }

        return true;
    }

    // A value's content of that size, read into a block of its own.
    bool readContent (size_t start, size_t length, juce::MemoryBlock& content)
    {
        content.setSize (length);

        if (length > 0 && ! bytes.copy (start, content.getData(), length))
            return fail ("it could not be read");

        return true;
    }

    bool walkValue (int depth, juce::var* value)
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

        const auto* head = get (position, juce::jmin ((size_t) size, (size_t) 9));

        if (head == nullptr)
            return false;

        const auto marker = head[0];
        const auto contentStart = position + 1;
        const auto contentSize = (size_t) size - 1;
        auto expectSize = [this, size] (int expected) { return size == expected || fail ("a value's size does not match its type"); };

        switch (marker)
        {
            case intMarker:
                if (! expectSize (5))
                    return false;

                if (value != nullptr)
                    *value = (int) juce::ByteOrder::littleEndianInt (head + 1);

                break;

            case int64Marker:
                if (! expectSize (9))
                    return false;

                if (value != nullptr)
                    *value = (juce::int64) juce::ByteOrder::littleEndianInt64 (head + 1);

                break;

            case doubleMarker:
            {
                if (! expectSize (9))
                    return false;

                const auto bits = juce::ByteOrder::littleEndianInt64 (head + 1);
                double number = 0;
                std::memcpy (&number, &bits, sizeof (number));

                if (value != nullptr)
                    *value = number;

                break;
            }

            case boolTrueMarker:
            case boolFalseMarker:
            case undefinedMarker:
                if (! expectSize (1))
                    return false;

                // The framework reads an undefined value as a void one.
                if (value != nullptr && marker != undefinedMarker)
                    *value = marker == boolTrueMarker;

                break;

            case stringMarker:
                if (! hold (heldPerText + ((contentSize + 15) & ~(size_t) 15)))
                    return false;

                if (value == nullptr)
                {
                    if (! checkText (contentStart, contentSize))
                        return false;

                    break;
                }
                else
                {
                    juce::MemoryBlock text;

                    if (! readContent (contentStart, contentSize, text))
                        return false;

                    const auto* start = static_cast<const juce::uint8*> (text.getData());

                    if (validUtf8Prefix (start, contentSize) != contentSize)
                        return fail ("a text is not valid UTF-8");

                    const auto* chars = static_cast<const char*> (text.getData());
                    *value = juce::String (juce::CharPointer_UTF8 (chars), juce::CharPointer_UTF8 (chars + contentSize));
                    break;
                }

            case binaryMarker:
                if (! hold (heldPerBlock + heldPerBinary + contentSize))
                    return false;

                // Checking steps over the bytes: any bytes are a sound binary value.
                if (value != nullptr)
                {
                    juce::MemoryBlock content;

                    if (! readContent (contentStart, contentSize, content))
                        return false;

                    *value = juce::var (std::move (content));
                }

                break;

            case arrayMarker:
            {
                // The framework reads an array by its element count, not by its
                // size, so both must agree for the rest of the stream to line up.
                position = contentStart;
                const auto end = position + contentSize;

                if (! enterLevel (depth + 1))
                    return false;

                int count = 0;

                if (! readCount (count, minElementBytes, "array elements")
                    || ! hold (heldPerArray) || ! holdSlots (count, heldPerElement))
                    return false;

                juce::Array<juce::var>* elements = nullptr;

                if (value != nullptr)
                {
                    *value = juce::Array<juce::var>();
                    elements = value->getArray();
                }

                for (int i = 0; i < count; ++i)
                {
                    juce::var element;

                    if (! walkValue (depth + 1, elements != nullptr ? &element : nullptr))
                        return false;

                    if (elements != nullptr)
                        elements->add (std::move (element));
                }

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

    bool walkProperties (int depth, juce::ValueTree& tree)
    {
        int numProperties = 0;

        if (! readCount (numProperties, minPropertyBytes, "properties"))
            return false;

        if (numProperties > limits.maxPropertiesPerTree)
            return fail ("a tree holds more than " + juce::String (limits.maxPropertiesPerTree) + " properties");

        propertyWork += (juce::uint64) numProperties * (juce::uint64) numProperties;

        if (propertyWork > limits.maxPropertyWork)
            return fail ("its trees hold more properties than the program writes");

        if (! holdSlots (numProperties, heldPerProperty))
            return false;

        std::string name;

        for (int i = 0; i < numProperties; ++i)
        {
            juce::var value;

            if (! readName (name) || ! walkValue (depth, building ? &value : nullptr))
                return false;

            if (building)
            {
                // setProperty keeps a copy of the value, and a copy of a binary
                // value is a copy of all its bytes: the tree's own value is
                // made first and the one read is moved into it.
                const auto& id = identifierOfLastName();
                tree.setProperty (id, juce::var(), nullptr);
                const_cast<juce::var&> (tree.getProperty (id)) = std::move (value);
            }
        }

        return true;
    }

    bool walkTree (int depth, juce::ValueTree& tree)
    {
        if (! enterLevel (depth) || ! countItem() || ! hold (heldPerTree))
            return false;

        std::string type;

        if (! readName (type))
            return false;

        path.push_back (&lastName->first);

        if (building)
            tree = juce::ValueTree (identifierOfLastName());

        if (! walkProperties (depth, tree))
            return false;

        int numChildren = 0;

        if (! readCount (numChildren, minTreeBytes, "children") || ! holdSlots (numChildren, heldPerChild))
            return false;

        for (int i = 0; i < numChildren; ++i)
        {
            if (! building)
            {
                if (! walkTree (depth + 1, tree))
                    return false;

                continue;
            }

            juce::ValueTree child;

            if (! walkTree (depth + 1, child))
                return false;

            tree.appendChild (child, nullptr);
        }

        path.pop_back();
        return true;
    }

    Bytes& bytes;
    size_t numBytes;
    const SafeValueTreeFile::Limits& limits;
    const bool building;
    const juce::uint64 memoryBudget;
    juce::uint64 heldBytes = 0;
    size_t position = 0;
    int items = 0;
    juce::uint64 propertyWork = 0;
    std::unordered_map<std::string, juce::Identifier> names; // identifiers only as the tree is built
    std::pair<const std::string, juce::Identifier>* lastName = nullptr;
    std::vector<const std::string*> path; // the types of the trees being walked, root first (keys of names)
    juce::String error;
};
} // namespace

Bytes::Bytes (RegularFile::Stream& fileToRead) : file (&fileToRead), total ((size_t) fileToRead.getSize())
{
}

bool Bytes::readFile (void* destination, size_t at, size_t count)
{
    if (at != filePosition)
    {
        if (! file->seek ((juce::int64) at))
            return false;

        filePosition = at;
    }

    auto* out = static_cast<juce::uint8*> (destination);

    for (size_t done = 0; done < count;)
    {
        const auto piece = juce::jmin (readPiece, count - done);

        if (! file->read (out + done, piece))
            return false;

        done += piece;
        filePosition += piece;

        if (onRead != nullptr)
            onRead (filePosition);
    }

    return true;
}

bool Bytes::fillWindow (size_t at, size_t count)
{
    jassert (at >= windowStart);
    const auto windowEnd = windowStart + windowLength;
    size_t kept = 0;

    // What the window already holds from there on stays.
    if (at < windowEnd)
    {
        kept = windowEnd - at;
        std::memmove (window.data(), window.data() + (at - windowStart), kept);
    }

    // Read ahead beyond what is asked for, so that the next small items are
    // there already: filled only to the end of what was asked, the window
    // moved and read again for every name the walk met.
    windowStart = at;
    windowLength = kept;
    const auto wanted = juce::jmin (count + readAhead, total - at);

    if (window.size() < wanted)
        window.resize (wanted);

    if (! readFile (window.data() + kept, at + kept, wanted - kept))
        return false;

    windowLength = wanted;
    return true;
}

const juce::uint8* Bytes::get (size_t at, size_t count)
{
    if (count > total || at > total - count)
        return nullptr;

    if (file == nullptr)
        return whole + at;

    if (at < windowStart || (at + count > windowStart + windowLength && ! fillWindow (at, count)))
        return nullptr;

    return window.data() + (at - windowStart);
}

bool Bytes::copy (size_t at, void* destination, size_t count)
{
    if (count > total || at > total - count)
        return false;

    if (file == nullptr)
    {
        std::memcpy (destination, whole + at, count);
        return true;
    }

    if (at < windowStart)
        return false;

    // What the window holds of it first, then the rest straight from the file.
    size_t fromWindow = 0;

    if (at < windowStart + windowLength)
    {
        fromWindow = juce::jmin (count, windowStart + windowLength - at);
        std::memcpy (destination, window.data() + (at - windowStart), fromWindow);
    }

    if (fromWindow == count)
        return true;

    windowStart = at + count;
    windowLength = 0;
    return readFile (static_cast<juce::uint8*> (destination) + fromWindow, at + fromWindow, count - fromWindow);
}

bool Bytes::findZero (size_t at, size_t maxLength, size_t& zeroAt)
{
    const auto searched = juce::jmin (maxLength, total - at);

    // Most names end within what the window holds already.
    if (file != nullptr && at >= windowStart && at < windowStart + windowLength)
    {
        const auto inWindow = juce::jmin (searched, windowStart + windowLength - at);
        const auto* start = window.data() + (at - windowStart);

        if (const auto* zero = std::memchr (start, 0, inWindow))
        {
            zeroAt = at + (size_t) (static_cast<const juce::uint8*> (zero) - start);
            return true;
        }
    }

    // Otherwise in one piece, so that the name found is still in the window.
    const auto* found = get (at, searched);

    if (found == nullptr)
        return false;

    const auto* zero = std::memchr (found, 0, searched);

    if (zero == nullptr)
        return false;

    zeroAt = at + (size_t) (static_cast<const juce::uint8*> (zero) - found);
    return true;
}

juce::String check (Bytes& bytes, const SafeValueTreeFile::Limits& limits, bool* tooLargeToHold)
{
    juce::ValueTree unused;
    Walker walker (bytes, limits, false);
    const auto error = walker.walk (unused);

    if (tooLargeToHold != nullptr)
        *tooLargeToHold = walker.tooLarge;

    return error;
}

juce::ValueTree build (Bytes& bytes, const SafeValueTreeFile::Limits& limits, juce::String& error, bool* tooLargeToHold)
{
    juce::ValueTree tree;
    Walker walker (bytes, limits, true);
    error = walker.walk (tree);

    if (tooLargeToHold != nullptr)
        *tooLargeToHold = walker.tooLarge;

    return error.isEmpty() ? tree : juce::ValueTree();
}
} // namespace ValueTreeStream
