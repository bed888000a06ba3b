#include "processors/plugins/PluginListFile.h"

#include "storage/AppSettings.h"
#include "storage/RefusedFile.h"
#include "storage/SafeXmlFile.h"

namespace PluginListFile
{
namespace
{
juce::PropertiesFile::Options fileOptions()
{
    juce::PropertiesFile::Options options;
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    options.commonToAllUsers = false;
    options.ignoreCaseOfKeyNames = false;
    options.millisecondsBeforeSaving = -1; // written by update, at once
    return options;
}

// One lock per list file, so that test runs with settings folders of their
// own do not wait for each other.
juce::String lockNameFor (const juce::File& file)
{
    return "Kestrum-PluginList-" + juce::String::toHexString (file.getFullPathName().hashCode64());
}

// A scanner killed while it holds the lock lets go of it with its process;
// a lock held for longer than this is a fault to report, not to wait out.
constexpr int lockTimeoutMs = 5000;
} // namespace

juce::File getDefaultFile()
{
    return getSettingsFolderFile (fileName);
}

std::unique_ptr<SettingsStore> open (const juce::File& file)
{
    juce::String refusal;
    auto store = SafeXmlFile::openPropertiesFile (file, fileOptions(), refusedFileName, refusal, maxBytes);

    if (refusal.isNotEmpty())
        RefusedFile::report (file, "the known plug-ins were not read: " + refusal);

    return store;
}

bool update (const juce::File& file, const std::function<void (juce::PropertiesFile&)>& change)
{
    juce::InterProcessLock lock (lockNameFor (file));

    if (! lock.enter (lockTimeoutMs))
    {
        writeToDebugLog (juce::String (fileName) + " was not written: another process holds it");
        return false;
    }

    auto store = open (file);
    change (*store);

    if (! store->saveIfNeeded())
    {
        writeToDebugLog (juce::String (fileName) + " could not be written");
        return false;
    }

    return true;
}

std::unique_ptr<juce::XmlElement> readFailedList (const juce::PropertiesFile& store)
{
    const auto text = store.getValue (failedListKey);

    if (text.isEmpty())
        return {};

    juce::String error;
    return SafeXmlFile::parse (text, error);
}

Summary summarise (const juce::PropertiesFile& store)
{
    Summary summary;
    juce::String error;

    if (auto known = SafeXmlFile::parse (store.getValue (knownListKey), error))
    {
        for (auto* child : known->getChildIterator())
        {
            if (child->hasTagName ("PLUGIN"))
                ++summary.types;
            else if (child->hasTagName ("BLACKLISTED"))
                ++summary.crashed;
        }
    }

    if (auto failed = readFailedList (store))
        summary.failed = failed->getNumChildElements();

    summary.underExamination = store.getValue (underExaminationKey);
    return summary;
}

juce::String nameOfEntry (const juce::String& fileOrIdentifier)
{
    if (juce::File::isAbsolutePath (fileOrIdentifier))
        return juce::File (fileOrIdentifier).getFileName();

    return fileOrIdentifier.fromLastOccurrenceOf ("/", false, false);
}
} // namespace PluginListFile
