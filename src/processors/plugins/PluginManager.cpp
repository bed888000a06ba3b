#include "processors/plugins/PluginManager.h"

#include "processors/plugins/PluginContainer.h"
#include "processors/plugins/ThumbnailDbAccess.h"
#include "app/AppSettings.h"
#include "project/ProjectDialogs.h"
#include "project/files/SafeXmlFile.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace
{
constexpr const char* knownPluginListKey = "KnownPluginList";
constexpr const char* recentPluginKeyPrefix = "RecentPlugin";

// A list file that cannot be read safely is kept aside under this name, so
// that the next save (at the latest when the program ends) does not destroy
// what the user may still want back.
constexpr const char* refusedListFileName = "PluginsX64.refused.xml";
} // namespace

PluginManager::PluginManager (DataModule& d)
    : dataModule (d),
      hiddenPlugins (getSettingsFolderFile (hiddenPluginsFileName))
{
    formatManager.addFormat (new juce::LV2PluginFormat());
    formatManager.addFormat (new juce::VST3PluginFormat());

    imageThread = std::make_unique<thumbnailDbAccess>();

    askOkCancel = [] (const juce::String& title, const juce::String& message) { return ProjectDialogs::confirm (title, message); };

    loadKnownPluginList();
}

PluginManager::~PluginManager()
{
    if (pluginListFile != nullptr)
    {
        if (auto xml = knownPlugins.createXml())
            pluginListFile->setValue (knownPluginListKey, xml->toString());

        const juce::ScopedLock lock (pluginListFile->getLock());

        if (! pluginListFile->saveIfNeeded())
            writeToDebugLog (juce::String (pluginListFileName) + " could not be written");
    }

    imageThread.reset();
    plugins.clear();
    pluginListFile.reset();
}

//==============================================================================
std::unique_ptr<juce::PropertiesFile> PluginManager::openPluginListFile()
{
    const auto file = getSettingsFolderFile (pluginListFileName);

    juce::PropertiesFile::Options options;
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    options.commonToAllUsers = false;
    options.ignoreCaseOfKeyNames = false;
    options.millisecondsBeforeSaving = 3000;

    // A list that cannot be read safely is moved aside and the list starts
    // empty instead: a rescan brings the plug-ins back.
    juce::String refusal;
    auto store = SafeXmlFile::openPropertiesFile (file, options, refusedListFileName, refusal, maxPluginListFileBytes);

    if (refusal.isNotEmpty())
        writeToDebugLog (juce::String (pluginListFileName) + " was not read (" + refusal + ")");

    return store;
}

void PluginManager::loadKnownPluginList()
{
    pluginListFile = openPluginListFile();

    const auto text = pluginListFile->getValue (knownPluginListKey);

    if (text.isNotEmpty())
    {
        juce::String error;

        if (auto xml = SafeXmlFile::parse (text, error))
            knownPlugins.recreateFromXml (*xml);
        else
            writeToDebugLog (juce::String (pluginListFileName) + ": the known plug-in list was not read (" + error + ")");
    }

    removeMissingPlugins();
    loadRecentPlugins();
    sendChangeMessage();
}

void PluginManager::removeMissingPlugins()
{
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

std::unique_ptr<juce::PluginDescription> PluginManager::findPluginDescriptionLoose (const juce::String& identifier) const
{
    // Identifier strings read format-name-filehash-uid. One of a format that
    // cannot be hosted here would otherwise resolve, by name and unique id, to
    // a plug-in of another format: it is a missing plug-in instead.
    juce::StringArray fields;
    fields.addTokens (identifier, "-", {});

    if (fields.isEmpty() || ! canHostFormat (fields[0]))
        return {};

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
    return hiddenPlugins.contains (description.fileOrIdentifier);
}

//==============================================================================
void PluginManager::loadRecentPlugins()
{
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

    while (recentPlugins.size() > maxRecentPlugins)
        recentPlugins.remove (recentPlugins.size() - 1);

    saveRecentPlugins();
}

void PluginManager::saveRecentPlugins()
{
    for (int i = 0; i < recentPlugins.size(); ++i)
        pluginListFile->setValue (recentPluginKeyPrefix + juce::String (i), recentPlugins[i]);

    const juce::ScopedLock lock (pluginListFile->getLock());

    if (! pluginListFile->saveIfNeeded())
        writeToDebugLog (juce::String (pluginListFileName) + " could not be written");
}

//==============================================================================
void PluginManager::clearPluginThumbnails()
{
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

    if (instance == nullptr)
        return {};

    auto container = std::make_shared<PluginContainer> (std::move (instance), dataModule);
    container->setDoubleInputGain (false);
    plugins.push_back (container);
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
    return juce::isPositiveAndBelow (index, getNumPlugins()) ? plugins[(size_t) index].get() : nullptr;
}

std::shared_ptr<PluginContainer> PluginManager::getFirstPlugin() const
{
    return plugins.empty() ? nullptr : plugins.front();
}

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
    plugins.erase (std::remove (plugins.begin(), plugins.end(), container), plugins.end());
}
