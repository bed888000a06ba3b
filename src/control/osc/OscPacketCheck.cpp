/*
 * Decides whether a received datagram may be passed on, by walking it in place and stopping at the
 * first fault. The walk takes an element as either a message or a bundle, and a bundle sends each
 * of its elements through the same walk again. Within a message one position moves past the
 * address, the type tags and then the arguments the tags announce. That position never passes the
 * end of the data, so the remaining size can be had by subtraction without wrapping.
 */
#include "control/osc/OscPacketCheck.h"
#include "control/osc/OscPatternBound.h"

#include <cstdint>
#include <cstring>

namespace oscInput
{
namespace
{
    constexpr int maxBundleDepth = 8;

    bool isValidUtf8 (const unsigned char* text, size_t length)
    {
        for (size_t i = 0; i < length;)
        {
            const auto lead = text[i];
            size_t extra = 0;

            // 0x80 to 0xbf only continue a character, 0xc0 and 0xc1 could only begin overlong
            // forms, and leads above 0xf4 lie beyond Unicode's range.
            if (lead < 0x80)
                extra = 0;
            else if (lead >= 0xc2 && lead <= 0xdf)
                extra = 1;
            else if (lead >= 0xe0 && lead <= 0xef)
                extra = 2;
            else if (lead >= 0xf0 && lead <= 0xf4)
                extra = 3;
            else
                return false;

            if (extra > length - 1 - i)
                return false;

            for (size_t k = 1; k <= extra; ++k)
                if ((text[i + k] & 0xc0) != 0x80)
                    return false;

            i += extra + 1;
        }

        return true;
    }

    // An empty text passes, so callers test the length themselves.
    bool isPrintableAscii (const unsigned char* text, size_t length)
    {
        for (size_t i = 0; i < length; ++i)
            if (text[i] < 0x21 || text[i] > 0x7e)
                return false;

        return true;
    }

    // A padded, terminated string at pos; its length (without the zero) in
    // length and pos moved past its padding.
    bool readString (const unsigned char* data, size_t size, size_t& pos, size_t& length)
    {
        const auto* end = static_cast<const unsigned char*> (std::memchr (data + pos, 0, size - pos));

        if (end == nullptr)
            return false;

        length = (size_t) (end - (data + pos));
        // The terminator counts towards the padding: 3 characters take 4 bytes, but 4 characters
        // take 8.
        const auto next = pos + ((length + 4) & ~(size_t) 3);

        if (next > size)
            return false;

        pos = next;
        return true;
    }

    std::uint32_t readBigEndian32 (const unsigned char* p)
    {
        return ((std::uint32_t) p[0] << 24) | ((std::uint32_t) p[1] << 16) | ((std::uint32_t) p[2] << 8) | (std::uint32_t) p[3];
    }

    bool isWellFormedMessage (const unsigned char* data, size_t size)
    {
        size_t pos = 0, length = 0;

        if (! readString (data, size, pos, length) || length == 0 || data[0] != '/'
            || ! isPrintableAscii (data, length)
            || ! isBoundedPattern (reinterpret_cast<const char*> (data), length))
            return false;

        // pos has already moved past the address's padding here.
        if (pos == size)
            return true; // no type tags: no arguments

        const auto tagsStart = pos;
        size_t numTags = 0;

        if (! readString (data, size, pos, numTags) || numTags == 0 || data[tagsStart] != ','
            || ! isPrintableAscii (data + tagsStart, numTags))
            return false;

        // Starts after the comma; a lone "," means no arguments.
        for (size_t t = 1; t < numTags; ++t)
        {
            switch (data[tagsStart + t])
            {
                case 'i': case 'f': case 'r':
                    if (size - pos < 4)
                        return false;
                    pos += 4;
                    break;

                case 's':
                {
                    const auto textStart = pos;
                    size_t textLength = 0;

                    if (! readString (data, size, pos, textLength) || ! isValidUtf8 (data + textStart, textLength))
                        return false;
                    break;
                }

                case 'b':
                {
                    if (size - pos < 4)
                        return false;

                    const auto blobSize = (size_t) readBigEndian32 (data + pos);
                    pos += 4;
                    const auto padded = (blobSize + 3) & ~(size_t) 3;

                    // Both tests matter: 5 bytes occupy 8, and where size_t has 32 bits, rounding
                    // up a huge size can wrap to 0.
                    if (blobSize > size - pos || padded > size - pos)
                        return false;

                    pos += padded;
                    break;
                }

                default:
                    return false;
            }
        }

        // Bytes left over that no tag accounts for make the message malformed.
        return pos == size;
    }

    bool isWellFormedElement (const unsigned char* data, size_t size, int depth)
    {
        if (size == 0 || size % 4 != 0)
            return false;

        if (data[0] != '#')
            return isWellFormedMessage (data, size);

        // The outermost bundle has depth 0, so eight may nest and a message may still sit in the
        // eighth. The 16 bytes are the name with its zero and an 8-byte time tag, which goes
        // unchecked; a bundle may end there, empty.
        if (depth >= maxBundleDepth || size < 16 || std::memcmp (data, "#bundle", 8) != 0)
            return false;

        for (size_t pos = 16; pos < size;)
        {
            if (size - pos < 4)
                return false;

            const auto elementSize = (size_t) readBigEndian32 (data + pos);
            pos += 4;

            // The size is checked first, so the nested call stays inside this bundle.
            if (elementSize > size - pos || ! isWellFormedElement (data + pos, elementSize, depth + 1))
                return false;

            pos += elementSize;
        }

        return true;
    }
}

bool isWellFormedPacket (const char* data, size_t size)
{
    return data != nullptr && isWellFormedElement (reinterpret_cast<const unsigned char*> (data), size, 0);
}
}
