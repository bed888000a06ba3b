#include "SafeXmlFile.h"

namespace SafeXmlFile
{
std::unique_ptr<juce::XmlElement> parse (const juce::String& text, juce::String& error)
{
    if (text.containsIgnoreCase ("<!DOCTYPE") || text.containsIgnoreCase ("<!ENTITY"))
    {
        error = "the file declares a document type, which is not accepted";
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
} // namespace SafeXmlFile
