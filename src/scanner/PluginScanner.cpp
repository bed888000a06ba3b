#include "scanner/PluginScanner.h"

#include "processors/plugins/PluginListFile.h"
#include "storage/SafeXmlFile.h"
#include "scanner/FolderWalk.h"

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

    // Left behind by a run that ended on a plug-in: its crash entry stands.
    if (store->containsKey (PluginListFile::underExaminationKey))
        save();
}

void PluginScanner::save()
{
    const auto xml = knownPlugins.createXml();

    PluginListFile::update (listFile, [&] (juce::PropertiesFile& store)
    {
        store.setValue (PluginListFile::knownListKey, xml.get());

        if (failedList != nullptr)
            store.setValue (PluginListFile::failedListKey, failedList.get());

        if (underExamination.isEmpty())
            store.removeValue (PluginListFile::underExaminationKey);
        else
            store.setValue (PluginListFile::underExaminationKey, underExamination);
    });
}

bool PluginScanner::scanFormat (const juce::String& formatName)
{
    for (auto* format : formatManager.getFormats())
    {
        if (format->getName() != formatName)
            continue;

        // Plug-in files are found by a walk of our own that enters every
        // folder once; the framework's own search follows links round and
        // round. Other formats name their plug-ins by identifiers.
        const auto files = dynamic_cast<juce::VST3PluginFormat*> (format) != nullptr
                               ? FolderWalk().findPlugins (*format, format->getDefaultLocationsToSearch())
                               : format->searchPathsForPlugins (format->getDefaultLocationsToSearch(), true, false);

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
    FolderWalk walk;

    for (const auto& path : paths)
        scanPath (path, true, walk);

    save();
}

// What the user named and no format takes as a plug-in is listed as failed;
// other files found in a folder on the way are passed over.
void PluginScanner::scanPath (const juce::String& path, bool namedByUser, FolderWalk& walk)
{
    const juce::File file (juce::File::isAbsolutePath (path) ? path : juce::String());
    bool claimed = false;

    for (auto* format : formatManager.getFormats())
    {
        if (! format->fileMightContainThisPluginType (path))
            continue;

        // A plug-in reached again (through a link, or named twice) was
        // examined the first time.
        if (! claimed && file.exists() && ! walk.take (file))
            return;

        claimed = true;

        if (scanOne (*format, path))
            return;
    }

    if (claimed)
        return;

    if (file.isDirectory())
    {
        if (! walk.enter (file))
            return;

        auto children = file.findChildFiles (juce::File::findFilesAndDirectories, false);
        children.sort();

        for (const auto& child : children)
            scanPath (child.getFullPathName(), false, walk);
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
    underExamination = fileOrIdentifier;
    save();
    knownPlugins.removeFromBlacklist (fileOrIdentifier);

    juce::OwnedArray<juce::PluginDescription> found;
    knownPlugins.scanAndAddFile (fileOrIdentifier, false, found, format);

    underExamination.clear();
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
        entry->setAttribute ("name", PluginListFile::nameOfEntry (fileOrIdentifier));
        entry->setAttribute ("file", fileOrIdentifier);
    }
    else if (! failed && existing != nullptr)
    {
        failedList->removeChildElement (existing, true);
    }
}
