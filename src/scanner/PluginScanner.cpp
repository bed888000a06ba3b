#include "scanner/PluginScanner.h"

#include "processors/plugins/PluginListFile.h"
#include "project/files/SafeXmlFile.h"

namespace
{
// The name of a failed entry: the last part of its path, or of its URI.
juce::String nameOf (const juce::String& fileOrIdentifier)
{
    if (juce::File::isAbsolutePath (fileOrIdentifier))
        return juce::File (fileOrIdentifier).getFileName();

    return fileOrIdentifier.fromLastOccurrenceOf ("/", false, false);
}
} // namespace

PluginScanner::PluginScanner (juce::File file) : listFile (std::move (file))
{
    formatManager.addFormat (new juce::LV2PluginFormat());
    formatManager.addFormat (new juce::VST3PluginFormat());
    load();
}

void PluginScanner::load()
{
    const auto store = PluginListFile::open (listFile);
    juce::String error;

    if (auto xml = SafeXmlFile::parse (store->getValue (PluginListFile::knownListKey), error))
        if (xml->hasTagName ("KNOWNPLUGINS"))
            knownPlugins.recreateFromXml (*xml);

    failedList = PluginListFile::readFailedList (*store);
}

void PluginScanner::save()
{
    const auto xml = knownPlugins.createXml();

    PluginListFile::update (listFile, [&] (juce::PropertiesFile& store)
    {
        store.setValue (PluginListFile::knownListKey, xml.get());

        if (failedList != nullptr)
            store.setValue (PluginListFile::failedListKey, failedList.get());
    });
}

bool PluginScanner::scanFormat (const juce::String& formatName)
{
    for (auto* format : formatManager.getFormats())
    {
        if (format->getName() != formatName)
            continue;

        const auto files = format->searchPathsForPlugins (format->getDefaultLocationsToSearch(), true, false);

        for (const auto& file : files)
            if (! knownPlugins.isListingUpToDate (file, *format))
                scanOne (*format, file);

        save();
        return true;
    }

    return false;
}

void PluginScanner::scanPaths (const juce::StringArray& paths)
{
    for (const auto& path : paths)
        scanPath (path, true);

    save();
}

// What the user named and no format takes as a plug-in is listed as failed;
// other files found in a folder on the way are passed over.
void PluginScanner::scanPath (const juce::String& path, bool namedByUser)
{
    bool claimed = false;

    for (auto* format : formatManager.getFormats())
    {
        if (! format->fileMightContainThisPluginType (path))
            continue;

        claimed = true;

        if (scanOne (*format, path))
            return;
    }

    if (claimed)
        return;

    const juce::File file (juce::File::isAbsolutePath (path) ? path : juce::String());

    if (file.isDirectory())
    {
        for (const auto& child : file.findChildFiles (juce::File::findFilesAndDirectories, false))
            scanPath (child.getFullPathName(), false);
    }
    else if (namedByUser)
    {
        setFailed (path, true);
        save();
    }
}

// True when the plug-in gave at least one type.
bool PluginScanner::scanOne (juce::AudioPluginFormat& format, const juce::String& fileOrIdentifier)
{
    // One that took an earlier run down stays out until the user asks for it
    // again (the program then removes its crash entry first).
    if (knownPlugins.getBlacklistedFiles().contains (fileOrIdentifier))
        return false;

    knownPlugins.addToBlacklist (fileOrIdentifier);
    save();
    knownPlugins.removeFromBlacklist (fileOrIdentifier);

    juce::OwnedArray<juce::PluginDescription> found;
    knownPlugins.scanAndAddFile (fileOrIdentifier, false, found, format);

    setFailed (fileOrIdentifier, found.isEmpty());
    save();
    return ! found.isEmpty();
}

void PluginScanner::setFailed (const juce::String& fileOrIdentifier, bool failed)
{
    juce::XmlElement* existing = nullptr;

    if (failedList != nullptr)
        for (auto* child : failedList->getChildIterator())
            if (child->getStringAttribute ("file") == fileOrIdentifier)
                existing = child;

    if (failed && existing == nullptr)
    {
        if (failedList == nullptr)
            failedList = std::make_unique<juce::XmlElement> ("FailedPluginList");

        auto* entry = failedList->createNewChildElement ("PLUGIN");
        entry->setAttribute ("name", nameOf (fileOrIdentifier));
        entry->setAttribute ("file", fileOrIdentifier);
    }
    else if (! failed && existing != nullptr)
    {
        failedList->removeChildElement (existing, true);
    }
}
