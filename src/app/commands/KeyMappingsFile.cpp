#include "app/commands/KeyMappingsFile.h"
#include "storage/AppSettings.h"
#include "storage/RefusedFile.h"
#include "storage/SafeXmlFile.h"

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

    if (! file.exists())
        return false;

    juce::String error;
    const auto xml = SafeXmlFile::read (file, error, maxBytes);

    if (xml == nullptr || ! xml->hasTagName ("KEYMAPPINGS"))
    {
        // Kept aside, so that the next save of the keys does not replace it.
        RefusedFile::setAside (file, "not read (" + (xml == nullptr ? error : juce::String ("it holds no key mappings"))
                                         + "), the default keys are used");
        return false;
    }

    return mappings.restoreFromXml (*xml);
}

bool save (const juce::KeyPressMappingSet& mappings)
{
    const auto xml = mappings.createXml (true);
    juce::String error;

    if (xml != nullptr && SafeXmlFile::write (*xml, getFile(), error))
        return true;

    writeToDebugLog ("KeyCommands.xml not written: " + error);
    return false;
}
} // namespace KeyMappingsFile
