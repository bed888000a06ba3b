#include "storage/SafeXmlFile.h"

#include "storage/RegularFile.h"
#include "storage/XmlValidator.h"

#include <cstdio>
#include <sys/stat.h>

namespace SafeXmlFile
{
namespace
{
// Whether anything stands under the name, a dangling link included, and
// whether that is a symbolic link; the framework's checks look through links.
bool isThere (const juce::File& file)
{
    struct stat info;
    return ::lstat (file.getFullPathName().toRawUTF8(), &info) == 0;
}

bool isLink (const juce::File& file)
{
    struct stat info;
    return ::lstat (file.getFullPathName().toRawUTF8(), &info) == 0 && S_ISLNK (info.st_mode);
}

std::unique_ptr<juce::XmlElement> parseChecked (const void* data, size_t numBytes, juce::String& error)
{
    error = XmlValidator::check (data, numBytes, maxDepth);

    if (error.isNotEmpty())
        return {};

    // Parsed from text, never from the file, so that the framework's reader
    // has nothing to resolve references against.
    juce::XmlDocument document (juce::String::createStringFromData (data, (int) numBytes));
    auto element = document.getDocumentElement();

    if (element == nullptr)
        error = document.getLastParseError().isNotEmpty() ? document.getLastParseError() : "the file holds no XML";

    return element;
}

// The framework's settings file turns each stored element back into text on
// one line, and its writer then follows a missing line ending for an element
// that comes right after text: a crash at every start of the program. Nothing
// the program stores has text there. The depth is bounded by the check.
bool hasElementRightAfterText (const juce::XmlElement& element)
{
    bool afterText = false;

    for (auto* child : element.getChildIterator())
    {
        if (child->isTextElement())
        {
            afterText = true;
            continue;
        }

        if (afterText || hasElementRightAfterText (*child))
            return true;

        afterText = false;
    }

    return false;
}
} // namespace

std::unique_ptr<juce::XmlElement> parse (const juce::String& text, juce::String& error)
{
    return parseChecked (text.toRawUTF8(), text.getNumBytesAsUTF8(), error);
}

std::unique_ptr<juce::XmlElement> read (const juce::File& file, juce::String& error, juce::int64 maxBytes)
{
    juce::MemoryBlock content;

    if (! RegularFile::read (file, maxBytes, content, error))
        return {};

    return parseChecked (content.getData(), content.getSize(), error);
}

std::unique_ptr<SettingsStore> openPropertiesFile (const juce::File& file, const juce::PropertiesFile::Options& options,
                                                   const juce::String& asideName, juce::String& refusal, juce::int64 maxBytes)
{
    return std::make_unique<SettingsStore> (choosePropertiesFile (file, asideName, refusal, maxBytes), options);
}

juce::File choosePropertiesFile (const juce::File& file, const juce::String& asideName, juce::String& refusal, juce::int64 maxBytes)
{
    refusal = {};

    // Parsed in full, not only checked: a file that the framework's reader
    // could not make sense of would otherwise be replaced at the next save.
    if (! file.exists())
        return file;

    if (auto element = read (file, refusal, maxBytes))
    {
        if (! hasElementRightAfterText (*element))
            return file;

        refusal = "the file holds an element right after text, which is not accepted";
    }

    const auto aside = keepAside (file, asideName);

    if (aside != juce::File())
    {
        refusal << "; it was kept as " << aside.getFileName();
        return file;
    }

    // It stays where it is, unread; this session's settings go to a file of
    // their own rather than over it.
    const auto elsewhere = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile (file.getFileNameWithoutExtension(), file.getFileExtension());
    refusal << "; it could not be kept aside, so this session's settings are kept in " << elsewhere.getFullPathName();
    return elsewhere;
}

juce::File keepAside (const juce::File& file, const juce::String& asideName)
{
    const auto name = asideName.isNotEmpty() ? asideName
                                             : file.getFileNameWithoutExtension() + ".refused" + file.getFileExtension();
    const auto first = file.getSiblingFile (name);
    auto aside = first;

    // Moving onto an existing file would delete it, and a file refused in an
    // earlier run may still be what the user wants back; a link kept aside
    // counts too, wherever it points.
    for (int number = 2; isThere (aside); ++number)
        aside = file.getSiblingFile (first.getFileNameWithoutExtension() + "(" + juce::String (number) + ")"
                                     + first.getFileExtension());

    // A symbolic link goes as itself: the framework's move asks first whether
    // what it points to exists, and so never moves a dangling one.
    if (isLink (file))
        return ::rename (file.getFullPathName().toRawUTF8(), aside.getFullPathName().toRawUTF8()) == 0 ? aside : juce::File();

    return file.moveFileTo (aside) ? aside : juce::File();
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
