#include "SafeXmlFile.h"

#include <cstring>

namespace SafeXmlFile
{
namespace
{
// Counts the nesting of elements the way the parser will descend into them,
// erring towards counting too many. Every "<" that does not start a comment,
// a CDATA section, a processing instruction, a declaration or a closing tag
// is an element one level below the open ones, and it opens that level unless
// its tag ends with "/>". A tag ends at the next ">" whatever quotes come
// before it: the parser gives up on a stray quote and carries on with the
// text after it, so skipping quoted text here could hide opening tags that it
// does read.
bool isNestedWithin (const juce::String& text, int maxLevels)
{
    const char* p = text.toRawUTF8();
    int depth = 0;

    auto startsWith = [&p] (const char* prefix) { return std::strncmp (p, prefix, std::strlen (prefix)) == 0; };
    auto skipPast = [&p] (const char* terminator)
    {
        const char* end = std::strstr (p, terminator);
        p = end != nullptr ? end + std::strlen (terminator) : p + std::strlen (p);
    };

    while (*p != 0)
    {
        if (*p != '<')
        {
            ++p;
        }
        else if (startsWith ("<!--"))
        {
            skipPast ("-->");
        }
        else if (startsWith ("<![CDATA["))
        {
            skipPast ("]]>");
        }
        else if (startsWith ("<?"))
        {
            skipPast ("?>");
        }
        else if (startsWith ("<!"))
        {
            skipPast (">");
        }
        else if (startsWith ("</"))
        {
            depth = juce::jmax (0, depth - 1);
            skipPast (">");
        }
        else
        {
            const char* end = std::strchr (p + 1, '>');

            if (end == nullptr)
                return depth + 1 <= maxLevels;

            // An empty element stands one level down without opening it.
            if (depth + 1 > maxLevels)
                return false;

            if (end[-1] != '/')
                ++depth;

            p = end + 1;
        }
    }

    return true;
}
} // namespace

std::unique_ptr<juce::XmlElement> parse (const juce::String& text, juce::String& error)
{
    if (text.containsIgnoreCase ("<!DOCTYPE") || text.containsIgnoreCase ("<!ENTITY"))
    {
        error = "the file declares a document type, which is not accepted";
        return {};
    }

    if (! isNestedWithin (text, maxDepth))
    {
        error = "the file's elements are nested more than " + juce::String (maxDepth) + " levels deep";
        return {};
    }

    juce::XmlDocument document (text);
    auto element = document.getDocumentElement();

    if (element == nullptr)
        error = document.getLastParseError().isNotEmpty() ? document.getLastParseError() : "the file holds no XML";

    return element;
}

std::unique_ptr<juce::XmlElement> read (const juce::File& file, juce::String& error, juce::int64 maxBytes)
{
    if (! file.existsAsFile())
    {
        error = "the file does not exist";
        return {};
    }

    if (file.getSize() > maxBytes)
    {
        error = "the file is larger than " + juce::String (maxBytes / 1024) + " KB";
        return {};
    }

    return parse (file.loadFileAsString(), error);
}

bool write (const juce::XmlElement& element, const juce::File& file, juce::String& error)
{
    // Replacing the target deletes it first, and that would remove an empty folder.
    if (file.isDirectory())
    {
        error = file.getFullPathName() + " is a folder";
        return false;
    }

    juce::TemporaryFile temporary (file);

    if (! element.writeTo (temporary.getFile()))
    {
        error = "could not write " + file.getFullPathName();
        return false;
    }

    if (! temporary.overwriteTargetFileWithTemporary())
    {
        error = "could not replace " + file.getFullPathName();
        return false;
    }

    return true;
}

juce::ValueTree readValueTree (const juce::File& file, juce::String& error, juce::int64 maxBytes)
{
    auto element = read (file, error, maxBytes);

    if (element == nullptr)
        return {};

    auto tree = juce::ValueTree::fromXml (*element);

    if (! tree.isValid())
        error = "the file holds no value tree";

    return tree;
}

bool writeValueTree (const juce::ValueTree& tree, const juce::File& file, juce::String& error)
{
    auto element = tree.createXml();

    if (element == nullptr)
    {
        error = "there is nothing to write to " + file.getFullPathName();
        return false;
    }

    return write (*element, file, error);
}
} // namespace SafeXmlFile
