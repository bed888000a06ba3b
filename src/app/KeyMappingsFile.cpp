/*
 * Keeps the key mappings as XML in the settings folder, reading and writing through SafeXmlFile. A
 * file that is missing, unreadable or of another kind makes restore return false before it touches
 * the mappings, so the keys already set stay.
 */
#include "app/KeyMappingsFile.h"
#include "app/AppSettings.h"
#include "project/files/SafeXmlFile.h"

namespace KeyMappingsFile
{
namespace
{
    // The framework's own size: a mapping per command and key is a few
    // hundred bytes at most.
    constexpr juce::int64 maxBytes = 1024 * 1024;
} // namespace

juce::File getFile()
{
    return getSettingsFolderFile ("KeyCommands.xml");
}

bool restore (juce::KeyPressMappingSet& mappings)
{
    const auto file = getFile();

    if (! file.existsAsFile())
        return false;

    juce::String error;
    const auto xml = SafeXmlFile::read (file, error, maxBytes);

    if (xml == nullptr)
    {
        writeToDebugLog ("KeyCommands.xml not read (" + error + "): default keys kept");
        return false;
    }

    if (! xml->hasTagName ("KEYMAPPINGS"))
    {
        writeToDebugLog ("KeyCommands.xml holds no key mappings: default keys kept");
        return false;
    }

    return mappings.restoreFromXml (*xml);
}

bool save (const juce::KeyPressMappingSet& mappings)
{
    // True stores only the differences from the default keys; restoreFromXml then resets to the
    // defaults and applies those differences.
    const auto xml = mappings.createXml (true);
    juce::String error;

    if (xml != nullptr && SafeXmlFile::write (*xml, getFile(), error))
        return true;

    writeToDebugLog ("KeyCommands.xml not written: " + error);
    return false;
}
} // namespace KeyMappingsFile
