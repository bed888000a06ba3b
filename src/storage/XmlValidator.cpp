#include "storage/XmlValidator.h"

#include <expat.h>

#include <algorithm>
#include <cstring>
#include <memory>

namespace XmlValidator
{
namespace
{
bool isXmlCharacter (juce::int64 c)
{
    return c == 0x9 || c == 0xa || c == 0xd || (c >= 0x20 && c <= 0xd7ff) || (c >= 0xe000 && c <= 0xfffd)
           || (c >= 0x10000 && c <= 0x10ffff);
}

// Finds "&#<digits>;" references to characters XML does not allow and, in a
// copy, turns their digits into a legal character of the same length ("9",
// "10", "100", ...), so that only these references are forgiven and the
// parser's line numbers stay true. Answers an empty block when there is none.
juce::MemoryBlock withLegalCharacterReferences (const char* text, size_t numBytes)
{
    juce::MemoryBlock patched;
    constexpr size_t maxDigits = 7;

    for (size_t i = 0; i + 3 < numBytes; ++i)
    {
        if (text[i] != '&' || text[i + 1] != '#')
            continue;

        const size_t first = i + 2;
        size_t end = first;
        juce::int64 value = 0;

        while (end < numBytes && end - first < maxDigits && text[end] >= '0' && text[end] <= '9')
            value = value * 10 + (text[end++] - '0');

        if (end == first || end >= numBytes || text[end] != ';' || isXmlCharacter (value))
            continue;

        if (patched.isEmpty())
            patched.append (text, numBytes);

        auto* digits = static_cast<char*> (patched.getData()) + first;
        digits[0] = end - first == 1 ? '9' : '1';
        std::fill (digits + 1, digits + (end - first), '0');
        i = end;
    }

    return patched;
}

// The framework writes a value tree's properties as attributes of the same
// names, and some of the program's trees name properties by number (a global
// snapshot filter's "PluginFilter" keys processors by id): attributes such as
// 1234="0", which XML does not allow but the framework reads back. In the
// copy (made when needed) such a name's leading digit becomes "_", so that
// only these names are forgiven and the parser's line numbers stay true.
void forgiveNumberedAttributeNames (const char* text, size_t numBytes, juce::MemoryBlock& patched)
{
    auto skipPast = [&] (size_t from, const char* end) {
        const auto length = std::strlen (end);

        for (size_t i = from; i + length <= numBytes; ++i)
            if (std::memcmp (text + i, end, length) == 0)
                return i + length;

        return numBytes;
    };

    size_t i = 0;

    while (i < numBytes)
    {
        if (text[i] != '<')
        {
            ++i;
            continue;
        }

        const auto rest = numBytes - i;

        if (rest >= 4 && std::memcmp (text + i, "<!--", 4) == 0)
        {
            i = skipPast (i + 4, "-->");
            continue;
        }

        if (rest >= 9 && std::memcmp (text + i, "<![CDATA[", 9) == 0)
        {
            i = skipPast (i + 9, "]]>");
            continue;
        }

        if (rest >= 2 && (text[i + 1] == '?' || text[i + 1] == '!' || text[i + 1] == '/'))
        {
            i = skipPast (i + 2, ">");
            continue;
        }

        // A start tag: its attribute names follow white space, outside quotes.
        for (++i; i < numBytes && text[i] != '>'; ++i)
        {
            if (text[i] == '"' || text[i] == '\'')
            {
                const auto quote = text[i];

                while (++i < numBytes && text[i] != quote)
                {
                }

                continue;
            }

            const auto previous = text[i - 1];

            if (text[i] >= '0' && text[i] <= '9' && (previous == ' ' || previous == '\t' || previous == '\n' || previous == '\r'))
            {
                if (patched.isEmpty())
                    patched.append (text, numBytes);

                static_cast<char*> (patched.getData())[i] = '_';
            }
        }
    }
}

struct Check
{
    XML_Parser parser = nullptr;
    int maxDepth = 0;
    int depth = 0;
    juce::String refusal;

    void refuse (const juce::String& why)
    {
        if (refusal.isEmpty())
            refusal = why;

        XML_StopParser (parser, XML_FALSE);
    }

    static void startElement (void* userData, const XML_Char*, const XML_Char**)
    {
        auto& check = *static_cast<Check*> (userData);

        if (++check.depth > check.maxDepth)
            check.refuse ("the document's elements are nested more than " + juce::String (check.maxDepth) + " levels deep");
    }

    static void endElement (void* userData, const XML_Char*)
    {
        --static_cast<Check*> (userData)->depth;
    }

    // The framework's reader loops for ever on a processing instruction
    // followed by text inside an element; the program writes none there.
    static void processingInstruction (void* userData, const XML_Char*, const XML_Char*)
    {
        auto& check = *static_cast<Check*> (userData);

        if (check.depth > 0)
            check.refuse ("the document holds a processing instruction inside an element, which is not accepted");
    }

    // The framework's reader would follow external entities named in a
    // document type declaration, and internal ones can multiply the text
    // without bound; no file the program writes has one.
    static void startDoctype (void* userData, const XML_Char*, const XML_Char*, const XML_Char*, int)
    {
        static_cast<Check*> (userData)->refuse ("the document declares a document type, which is not accepted");
    }
};

struct ParserDeleter
{
    void operator() (XML_Parser parser) const { XML_ParserFree (parser); }
};
} // namespace

juce::String check (const void* data, size_t numBytes, int maxDepth)
{
    const auto* text = static_cast<const char*> (data);

    // The parser takes "<" followed by a zero byte for UTF-16 even without a
    // byte order mark, which the framework's reader would decode as UTF-8 and
    // cut short; a zero byte has no place in a UTF-8 document anyway.
    const bool utf16 = numBytes >= 2 && ((text[0] == '\xff' && text[1] == '\xfe') || (text[0] == '\xfe' && text[1] == '\xff'));

    if (! utf16 && std::memchr (text, 0, numBytes) != nullptr)
        return "the document is not well-formed XML: it holds a zero byte";
    auto patched = withLegalCharacterReferences (text, numBytes);
    forgiveNumberedAttributeNames (patched.isEmpty() ? text : static_cast<const char*> (patched.getData()), numBytes, patched);

    if (! patched.isEmpty())
        text = static_cast<const char*> (patched.getData());

    // UTF-8 whatever the document declares (UTF-16 only with a byte order
    // mark): that is how the framework's reader decodes it afterwards.
    std::unique_ptr<XML_ParserStruct, ParserDeleter> parser (XML_ParserCreate ("UTF-8"));

    if (parser == nullptr)
        return "there was not enough memory to check it";

    Check check;
    check.parser = parser.get();
    check.maxDepth = maxDepth;

    XML_SetUserData (parser.get(), &check);
    XML_SetElementHandler (parser.get(), Check::startElement, Check::endElement);
    XML_SetStartDoctypeDeclHandler (parser.get(), Check::startDoctype);
    XML_SetProcessingInstructionHandler (parser.get(), Check::processingInstruction);

    // In pieces: the parser takes an int length.
    constexpr size_t pieceSize = 1 << 20;
    size_t offset = 0;
    bool passed = true;

    do
    {
        const auto length = std::min (pieceSize, numBytes - offset);
        const bool last = offset + length == numBytes;
        passed = XML_Parse (parser.get(), text + offset, (int) length, last ? XML_TRUE : XML_FALSE) == XML_STATUS_OK;
        offset += length;
    } while (passed && offset < numBytes);

    if (passed)
        return {};

    const auto line = " (line " + juce::String ((juce::int64) XML_GetCurrentLineNumber (parser.get())) + ")";

    if (check.refusal.isNotEmpty())
        return check.refusal + line;

    return "the document is not well-formed XML: " + juce::String (XML_ErrorString (XML_GetErrorCode (parser.get()))) + line;
}
} // namespace XmlValidator
