#include "app/commands/KeyMappingsFile.h"
#include "storage/AppSettings.h"
#include "storage/RefusedFile.h"
#include "storage/SafeXmlFile.h"
#include "storage/SettingsWrites.h"

namespace KeyMappingsFile
{
namespace
{
    // The framework's own size: a mapping per command and key is a few
    // hundred bytes at most.
    constexpr juce::int64 maxBytes = 1024 * 1024;

    bool isHexNumber (const juce::String& text)
    {
        return text.isNotEmpty() && text.length() <= 8 && text.containsOnly ("0123456789abcdefABCDEF");
    }

    // A key as the framework writes it ("ctrl + shift + S") reads back as the
    // same key; anything else would be taken as some other key.
    bool isKeyDescription (const juce::String& text)
    {
        const auto key = juce::KeyPress::createFromDescription (text);
        const auto squeezed = [] (const juce::String& t) { return t.removeCharacters (" ").toLowerCase(); };
        return key.isValid() && squeezed (key.getTextDescription()) == squeezed (text);
    }

    // What in the document the framework's reader would skip or take as
    // something else: empty when every entry is a mapping of a command of
    // the program to a key.
    juce::String findWrongEntry (const juce::XmlElement& document, const juce::KeyPressMappingSet& mappings)
    {
        if (document.hasAttribute ("basedOnDefaults")
            && ! juce::StringArray { "0", "1", "true", "false" }.contains (document.getStringAttribute ("basedOnDefaults"), true))
            return "basedOnDefaults is \"" + document.getStringAttribute ("basedOnDefaults") + "\", not a yes or no";

        for (auto* entry : document.getChildIterator())
        {
            if (! entry->hasTagName ("MAPPING") && ! entry->hasTagName ("UNMAPPING"))
                return "it holds " + (entry->isTextElement() ? juce::String ("text") : "<" + entry->getTagName() + ">")
                       + " where only mappings belong";

            const auto command = entry->getStringAttribute ("commandId");
            const auto key = entry->getStringAttribute ("key");

            if (! isHexNumber (command))
                return "the commandId \"" + command + "\" is not a command number";

            if (mappings.getCommandManager().getCommandForID (command.getHexValue32()) == nullptr)
                return "the commandId " + command + " names no command of the program";

            if (! isKeyDescription (key))
                return "\"" + key + "\" is not a key";
        }

        return {};
    }
} // namespace

juce::File getFile()
{
    return getSettingsFolderFile ("KeyCommands.xml");
}

bool restore (juce::KeyPressMappingSet& mappings)
{
    const auto file = getFile();

    if (! file.exists())
        return false;

    juce::String error;
    const auto xml = SafeXmlFile::read (file, error, maxBytes);

    if (xml != nullptr)
        error = xml->hasTagName ("KEYMAPPINGS") ? findWrongEntry (*xml, mappings) : juce::String ("it holds no key mappings");

    // All or nothing: the framework's reader would take the good entries and
    // skip the others without a word.
    if (error.isNotEmpty())
    {
        // Kept aside, so that the next save of the keys does not replace it.
        RefusedFile::setAside (file, "not read (" + error + "), the default keys are used");
        return false;
    }

    return mappings.restoreFromXml (*xml);
}

bool save (const juce::KeyPressMappingSet& mappings)
{
    const auto xml = mappings.createXml (true);
    juce::String error;

    if (xml != nullptr && SettingsWrites::write (*xml, getFile(), error))
        return true;

    writeToDebugLog ("KeyCommands.xml not written: " + error);
    return false;
}
} // namespace KeyMappingsFile
