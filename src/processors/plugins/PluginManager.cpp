/*
 * Keeps the known plug-in types in step with a list file that another process may write too,
 * resolves stored names to types, and creates and holds the project's plug-in containers. Reading
 * goes through a snapshot of the file opened by loadKnownPluginList; writing goes through
 * PluginListFile::update, which opens the file again, so the snapshot stays older until the next
 * load. The text kept in lastSyncedKnownList links the two: the destructor compares it with the
 * list in memory and with the file to decide whether to write. Lookups work on copies of the types
 * whose format is registered here, so the other types stay in the list untouched.
 */
#include "processors/plugins/PluginManager.h"

#include "processors/plugins/PluginContainer.h"
#include "processors/plugins/PluginListFile.h"
#include "processors/plugins/ThumbnailDbAccess.h"
#include "storage/AppSettings.h"
#include "project/ProjectDialogs.h"
#include "storage/SafeXmlFile.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace
{
constexpr const char* recentPluginKeyPrefix = "RecentPlugin";

// The form the list file gives a value back in once it has stored it as an
// element, so that the text read back compares equal to the text written.
juce::String knownListText (const juce::KnownPluginList& list)
{
    if (auto xml = list.createXml())
        return xml->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader());

    return {};
}
} // namespace

PluginManager::PluginManager (DataModule& d)
    : dataModule (d),
      hiddenPlugins (getSettingsFolderFile (hiddenPluginsFileName))
{
    // The formats must be registered before loadKnownPluginList runs: removeMissingPlugins skips
    // types of unregistered formats, so without them no vanished plug-in would be dropped. The
    // manager takes ownership of both objects.
    formatManager.addFormat (new juce::LV2PluginFormat());
    formatManager.addFormat (new juce::VST3PluginFormat());

    imageThread = std::make_unique<thumbnailDbAccess>();

    askOkCancel = [] (const juce::String& title, const juce::String& message) { return ProjectDialogs::confirm (title, message); };

    loadKnownPluginList();

    // Read now rather than at the first plug-in menu, so that a damaged list
    // is told of at start-up, before the show.
    hiddenPlugins.contains ({});
}

PluginManager::~PluginManager()
{
    // The list as this program last read or wrote it goes back only when it
    // changed here and nobody (a scanner that outlived its window) wrote a
    // newer one in the meantime.
    const auto text = knownListText (knownPlugins);

    if (text != lastSyncedKnownList)
        PluginListFile::update (PluginListFile::getDefaultFile(), [&] (juce::PropertiesFile& file)
        {
            // The comparison runs inside the update, on the file as just reopened under the lock,
            // so the other process cannot save between the check and the write.
            if (file.getValue (PluginListFile::knownListKey) == lastSyncedKnownList)
                file.setValue (PluginListFile::knownListKey, text);
            else
                writeToDebugLog (juce::String (pluginListFileName) + ": the known list changed on disk; the older one here was not written");
        });

    // The image thread goes first, while the known list it works from still exists. Clearing the
    // containers drops only this list's references; one that is shared elsewhere lives on.
    imageThread.reset();
    plugins.clear();
    pluginListFile.reset();
}

//==============================================================================
std::unique_ptr<juce::PropertiesFile> PluginManager::openPluginListFile()
{
    return PluginListFile::open (PluginListFile::getDefaultFile());
}

void PluginManager::loadKnownPluginList()
{
    pluginListFile = openPluginListFile();

    // A list that cannot be read leaves the one in memory as it was: the
    // types already known stay usable.
    const auto text = pluginListFile->getValue (PluginListFile::knownListKey);

    if (text.isNotEmpty())
    {
        juce::String error;
        auto xml = SafeXmlFile::parse (text, error);

        // The root tag is checked before recreateFromXml because that call empties the list first,
        // whatever the element is. Well-formed text with another root leaves the error empty,
        // hence the substitute message below.
        if (xml != nullptr && xml->hasTagName ("KNOWNPLUGINS"))
        {
            knownPlugins.recreateFromXml (*xml);
            // This is the text as read, before removeMissingPlugins prunes the list. If three
            // types are read and one has vanished, the list in memory then gives a different text,
            // and the destructor sees a change to write.
            lastSyncedKnownList = text;
        }
        else
        {
            writeToDebugLog (juce::String (pluginListFileName) + ": the known plug-in list was not read ("
                             + (error.isNotEmpty() ? error : juce::String ("not a known-plug-in list")) + ")");
        }
    }

    // Runs even when no list was read, since the types kept in memory may have vanished too.
    // Listeners are told last, and asynchronously, so they find the pruned list and the recent
    // entries in place.
    removeMissingPlugins();
    loadRecentPlugins();
    sendChangeMessage();
}

// Unlike the destructor, this replaces the known list in the file without comparing it first. The
// text is taken once, so that what is remembered as synced is exactly what was written. After a
// failed write the old synced text stays, and the destructor can still see the difference.
bool PluginManager::savePluginLists (const juce::XmlElement* failedList)
{
    const auto text = knownListText (knownPlugins);

    const auto written = PluginListFile::update (PluginListFile::getDefaultFile(), [&] (juce::PropertiesFile& file)
    {
        file.setValue (PluginListFile::knownListKey, text);

        if (failedList != nullptr)
            file.setValue (PluginListFile::failedListKey, failedList);
        else
            file.removeValue (PluginListFile::failedListKey);
    });

    if (written)
        lastSyncedKnownList = text;

    return written;
}

void PluginManager::removeMissingPlugins()
{
    // getTypes returns a copy, so removing types from the list does not disturb this loop.
    const auto types = knownPlugins.getTypes();

    for (const auto& type : types)
    {
        // A format this build does not host cannot tell; its types stay.
        if (! canHostFormat (type.pluginFormatName))
            continue;

        if (! formatManager.doesPluginStillExist (type))
            knownPlugins.removeType (type);
    }
}

// The comparison is exact and case-sensitive: with the formats registered above, "VST3" is found
// and "VST" is not.
bool PluginManager::canHostFormat (const juce::String& formatName) const
{
    for (int i = 0; i < formatManager.getNumFormats(); ++i)
        if (formatManager.getFormat (i)->getName() == formatName)
            return true;

    return false;
}

juce::Array<juce::PluginDescription> PluginManager::copyHostableTypes() const
{
    auto types = knownPlugins.getTypes();
    types.removeIf ([this] (const juce::PluginDescription& type) { return ! canHostFormat (type.pluginFormatName); });
    return types;
}

//==============================================================================
std::unique_ptr<juce::PluginDescription> PluginManager::findPluginDescription (const juce::String& descriptiveName,
                                                                               const juce::String& formatName) const
{
    for (const auto& type : copyHostableTypes())
        if (type.descriptiveName == descriptiveName && type.pluginFormatName == formatName)
            return std::make_unique<juce::PluginDescription> (type);

    return {};
}

// Tries an exact match, then takes the first type in list order that scores two points. For
// "VST3-Foo-12ab-34cd", a VST3 type named Foo scores two even if its unique id differs, and so
// does a renamed VST3 type with id 34cd. The file hash is not scored, so a plug-in that moved is
// still found.
std::unique_ptr<juce::PluginDescription> PluginManager::findPluginDescriptionLoose (const juce::String& identifier) const
{
    // Identifier strings read format-name-filehash-uid. One of a format that
    // cannot be hosted here would otherwise resolve, by name and unique id, to
    // a plug-in of another format: it is a missing plug-in instead.
    juce::StringArray fields;
    fields.addTokens (identifier, "-", {});

    if (fields.isEmpty() || ! canHostFormat (fields[0]))
        return {};

    // The identifier lookup can return a type of another format than the one named, so the format
    // of the result is checked as well.
    if (auto exact = knownPlugins.getTypeForIdentifierString (identifier))
        if (canHostFormat (exact->pluginFormatName))
            return exact;

    for (const auto& type : copyHostableTypes())
    {
        int matches = 0;

        if (fields.size() >= 1 && type.pluginFormatName == fields[0])
            ++matches;

        if (fields.size() >= 2 && type.name == fields[1])
            ++matches;

        // A type carries two ids, and the identifier may have been made from either. Both are
        // compared as hexadecimal text (255 reads "ff"), and together they give one point at most.
        if (fields.size() >= 4
            && (fields[3] == juce::String::toHexString (type.deprecatedUid)
                || fields[3] == juce::String::toHexString (type.uniqueId)))
            ++matches;

        if (matches >= 2)
            return std::make_unique<juce::PluginDescription> (type);
    }

    return {};
}

bool PluginManager::isPluginHidden (const juce::PluginDescription& description)
{
    // The key is the file or identifier, not the type, so all types in one plug-in file are hidden
    // together.
    return hiddenPlugins.contains (description.fileOrIdentifier);
}

//==============================================================================
void PluginManager::loadRecentPlugins()
{
    // Reads the snapshot in pluginListFile, which must have been opened before. Empty slots are
    // skipped, so the entries close up.
    recentPlugins.clear();

    for (int i = 0; i < maxRecentPlugins; ++i)
    {
        const auto entry = pluginListFile->getValue (recentPluginKeyPrefix + juce::String (i));

        if (entry.isNotEmpty())
            recentPlugins.add (entry);
    }
}

void PluginManager::addToRecentPlugins (const juce::PluginDescription& description)
{
    // A plug-in already listed keeps its place: the menu does not reshuffle
    // under the user's hand.
    const auto identifier = description.createIdentifierString();

    if (recentPlugins.contains (identifier))
        return;

    recentPlugins.insert (0, identifier);

    // With five entries listed, the insertion makes six, and the one at index 5, the oldest, is
    // dropped.
    while (recentPlugins.size() > maxRecentPlugins)
        recentPlugins.remove (recentPlugins.size() - 1);

    saveRecentPlugins();
}

void PluginManager::saveRecentPlugins()
{
    // The result is not checked: after a failed write the entries stay in memory, and the next new
    // plug-in writes them all again.
    PluginListFile::update (PluginListFile::getDefaultFile(), [this] (juce::PropertiesFile& file)
    {
        for (int i = 0; i < recentPlugins.size(); ++i)
            file.setValue (recentPluginKeyPrefix + juce::String (i), recentPlugins[i]);
    });
}

//==============================================================================
void PluginManager::clearPluginThumbnails()
{
    // Without a function to ask, the answer counts as no and nothing is deleted.
    if (askOkCancel == nullptr
        || ! askOkCancel ("Clear Plugin Thumbnails", "Do you want to clear the plugin images in the plugin menu?"))
        return;

    // A link named "Thumbnails" is removed as a link; what it points at stays.
    const auto folder = getSettingsFolderFile (thumbnailFolderName);
    folder.deleteRecursively();
    folder.createDirectory();
}

void PluginManager::restartImageDownload()
{
    // The thread is stopped before it is given the list, so the list is not exchanged during a
    // pass. This blocks the caller for up to a second, after which JUCE ends the thread by force.
    imageThread->stopThread (1000);
    imageThread->setKnownPlugins (knownPlugins);
    imageThread->startThread();
}

bool PluginManager::isImageThreadRunning() const
{
    return imageThread->isThreadRunning();
}

//==============================================================================
std::shared_ptr<PluginContainer> PluginManager::createPluginContainer (const juce::PluginDescription& description, double sampleRate,
                                                                      int blockSize, juce::String& errorMessage)
{
    auto instance = formatManager.createPluginInstance (description, sampleRate, blockSize, errorMessage);

    // Leaves before the project list or the recent entries are touched; errorMessage carries the
    // reason.
    if (instance == nullptr)
        return {};

    auto container = std::make_shared<PluginContainer> (std::move (instance), dataModule);
    container->setDoubleInputGain (false);
    plugins.push_back (container);
    // For a plug-in not yet listed this writes the file, and may wait up to five seconds for its
    // lock. A failure there does not undo the creation.
    addToRecentPlugins (description);
    return container;
}

PluginContainer* PluginManager::getPluginById (int processorId) const noexcept
{
    for (const auto& plugin : plugins)
        if (plugin->getProcessorId() == processorId)
            return plugin.get();

    return nullptr;
}

juce::Array<PluginContainer*> PluginManager::getPluginsWithControllableType (const juce::String& typeId) const
{
    juce::Array<PluginContainer*> result;

    for (const auto& plugin : plugins)
        if (plugin->getTypeId() == typeId)
            result.add (plugin.get());

    return result;
}

PluginContainer* PluginManager::getPlugin (int index) const noexcept
{
    // A negative index or one past the end gives null.
    return juce::isPositiveAndBelow (index, getNumPlugins()) ? plugins[(size_t) index].get() : nullptr;
}

std::shared_ptr<PluginContainer> PluginManager::getFirstPlugin() const
{
    return plugins.empty() ? nullptr : plugins.front();
}

// Turns a plain pointer into shared ownership. Only addresses are compared, so the pointer is not
// dereferenced; one that is not listed gives an empty result.
std::shared_ptr<PluginContainer> PluginManager::getSharedPlugin (const PluginContainer* container) const
{
    for (const auto& plugin : plugins)
        if (plugin.get() == container)
            return plugin;

    return {};
}

int PluginManager::indexOfPlugin (const PluginContainer* container) const noexcept
{
    for (size_t i = 0; i < plugins.size(); ++i)
        if (plugins[i].get() == container)
            return (int) i;

    return -1;
}

void PluginManager::removePluginFromList (const std::shared_ptr<PluginContainer>& container)
{
    // Later plug-ins move down one index, so indices obtained earlier no longer hold. The
    // container is deleted only once its other owners let go as well.
    plugins.erase (std::remove (plugins.begin(), plugins.end(), container), plugins.end());
}
