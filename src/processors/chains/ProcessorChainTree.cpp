// The chain tree and the chain file: how a chain is stored in a project,
// copied while it is duplicated, and saved to and loaded from ".chain" files.

#include "processors/chains/ProcessorChain.h"

#include "processors/settings/ChainSettingsContainer.h"
#include "processors/plugins/PluginContainer.h"
#include "processors/settings/PluginSettingsContainer.h"
#include "processors/snapshots/SnapshotDialogs.h"
#include "project/DataModule.h"
#include "project/KsProject.h"
#include "project/files/FileFailure.h"
#include "storage/SafeXmlFile.h"
#include "storage/StoredValues.h"

#include <algorithm>
#include <map>
#include <vector>

namespace
{
// Chain snapshots find their plug-ins by processor id. Plug-ins that come in
// under new ids take their chain snapshots along: every stored owner id is
// turned into the id its plug-in has now.
juce::ValueTree withOwnersRenamed (const juce::ValueTree& snapshotList, const std::map<int, int>& newIds)
{
    auto copy = snapshotList.createCopy();

    for (auto chainSnapshot : copy)
    {
        for (auto pluginSnapshot : chainSnapshot.getChildWithName ("PluginSnapshot"))
        {
            const auto owner = storedValues::readId (pluginSnapshot.getProperty ("SnapshotIdTag"), 0);
            const auto found = newIds.find (owner);

            if (found != newIds.end())
                pluginSnapshot.setProperty ("SnapshotIdTag", (juce::int64) (juce::uint32) found->second, nullptr);
        }
    }

    return copy;
}

// Why a chain file cannot be loaded, before anything of it is made: no plug-in
// list (loading it would only empty the chain), or settings or a plug-in entry
// with a value out of range. The settings are read into the container.
juce::String findProblemInChainFile (const juce::ValueTree& tree, ChainSettingsContainer& settings)
{
    const auto pluginsTree = tree.getChildWithName ("ChainPlugins");

    if (! pluginsTree.isValid())
        return "it holds no plug-in list";

    const auto settingsTree = tree.getChildWithName ("ChainSettings");

    if (settingsTree.isValid())
    {
        settings.readFromValueTree (settingsTree);

        if (settings.readProblem.isNotEmpty())
            return "its chain settings are out of range: " + settings.readProblem;

        // Loaded into a chain that sounds, a layout without channels would
        // silence it.
        if (settings.chainSettings.getNumMainInputChannels() == 0 || settings.chainSettings.getNumMainOutputChannels() == 0)
            return "it gives the chain no channels";
    }

    for (int i = 0; i < pluginsTree.getNumChildren(); ++i)
    {
        PluginSettingsContainer plugin;
        plugin.readPluginFromValueTree (pluginsTree.getChild (i));

        if (plugin.readProblem.isNotEmpty())
            return "plug-in " + juce::String (i + 1) + " (" + pluginsTree.getChild (i)["pluginName"].toString()
                   + "): " + plugin.readProblem;
    }

    return {};
}
} // namespace

void ProcessorChain::writeSettings (juce::ValueTree& settingsTree)
{
    ChainSettingsContainer settings;
    settings.captureFrom (*this);
    settings.writeToValueTree (settingsTree);

    // Stored values the load refused go back as they were, unless the user
    // has set that value since.
    if (! refusedSettings.isValid())
        return;

    for (int i = 0; i < refusedSettings.getNumProperties(); ++i)
    {
        const auto name = refusedSettings.getPropertyName (i);

        if (settingsTree[name] == settingsAtLoad[name])
            settingsTree.setProperty (name, refusedSettings[name], nullptr);
    }
}

void ProcessorChain::writeToValueTree (juce::ValueTree& tree)
{
    juce::ValueTree settingsTree ("ChainSettings");
    writeSettings (settingsTree);
    tree.appendChild (settingsTree, nullptr);

    tree.setProperty ("ChainViewOrder", viewOrder, nullptr);

    juce::ValueTree pluginsTree ("ChainPlugins");

    for (auto& plugin : plugins)
    {
        juce::ValueTree pluginTree ("Plugin");
        plugin->saveToValueTree (pluginTree);
        pluginsTree.appendChild (pluginTree, nullptr);
    }

    for (const auto& [index, entry] : leftOutPlugins)
        pluginsTree.addChild (entry.createCopy(), juce::jmin (index, pluginsTree.getNumChildren()), nullptr);

    tree.appendChild (pluginsTree, nullptr);
    tree.appendChild (snapshotList->writeToValueTree(), nullptr);
}

// The plug-ins of a chain tree, made but not yet in the chain, and the ids
// they had in the tree against the ids they have now.
struct ProcessorChain::LoadedPlugins
{
    std::vector<std::shared_ptr<PluginContainer>> plugins;
    std::map<int, int> newIds;
    std::vector<std::pair<int, juce::ValueTree>> leftOut; // entries that made no plug-in, at their places

    bool renamesAny() const
    {
        return std::any_of (newIds.begin(), newIds.end(), [] (const auto& ids) { return ids.first != ids.second; });
    }
};

void ProcessorChain::loadFromValueTree (const juce::ValueTree& tree, bool keepIds, ProjectLoadLogger* logger)
{
    if (! tree.isValid())
        return;

    std::unique_ptr<ChainSettingsContainer> settings;
    const auto settingsTree = tree.getChildWithName ("ChainSettings");
    refusedSettings = {};

    if (settingsTree.isValid())
    {
        settings = std::make_unique<ChainSettingsContainer>();
        settings->readFromValueTree (settingsTree);

        // Settings with a value out of range are not applied at all: the
        // chain keeps its own rather than half of the stored ones.
        if (settings->readProblem.isNotEmpty())
        {
            auto* project = dataModule.getProject();
            const auto problem = "The settings of the chain " + getName() + " were not loaded: " + settings->readProblem;

            if (project != nullptr)
                project->getLeftOutParts().report ("Chain settings not loaded", problem);
            else
                FileFailure::report ("Chain settings not loaded", problem);

            settings.reset();
            refusedSettings = settingsTree.createCopy();
        }
    }

    LoadedPlugins loaded;
    createPluginsFromTree (tree, keepIds, logger, loaded);
    applyLoadedTree (tree, settings.get(), loaded, keepIds);

    if (refusedSettings.isValid())
    {
        settingsAtLoad = juce::ValueTree ("ChainSettings");
        ChainSettingsContainer present;
        present.captureFrom (*this);
        present.writeToValueTree (settingsAtLoad);
    }
}

void ProcessorChain::createPluginsFromTree (const juce::ValueTree& tree, bool keepIds, ProjectLoadLogger* logger, LoadedPlugins& loaded)
{
    // Every plug-in is instantiated before any of them joins the chain, so a
    // slow plug-in never holds the chain's lock (and its audio) while it loads.
    const auto pluginTrees = tree.getChildWithName ("ChainPlugins");

    for (int i = 0; i < pluginTrees.getNumChildren(); ++i)
    {
        const auto pluginTree = pluginTrees.getChild (i);
        std::shared_ptr<PluginContainer> plugin;
        dataModule.loadPluginFromTree (plugin, pluginTree, false, keepIds, ! keepIds, this, logger);

        // Kept in its place for the next save: the plug-in may be installed
        // or mended by then.
        if (plugin == nullptr)
        {
            loaded.leftOut.emplace_back (i, pluginTree.createCopy());
            continue;
        }

        loaded.newIds[storedValues::readId (pluginTree.getProperty ("pluginUid"), 0)] = plugin->getProcessorId();
        loaded.plugins.push_back (plugin);
    }
}

void ProcessorChain::applyLoadedTree (const juce::ValueTree& tree, ChainSettingsContainer* settings, LoadedPlugins& loaded,
                                      bool keepIds)
{
    if (keepIds)
        viewOrder = tree.getProperty ("ChainViewOrder", viewOrder);

    if (settings != nullptr)
        settings->applyTo (*this, keepIds);

    int position = 0;

    for (auto& plugin : loaded.plugins)
        insertPlugin (plugin, position++);

    leftOutPlugins = loaded.leftOut;

    // Chain snapshots follow every plug-in that came in under another id than
    // the stored one: all of them without keepIds, clashing ones with it.
    const auto snapshotsTree = tree.getChildWithName (ChainSnapshotsList::treeType);

    if (snapshotsTree.isValid())
        snapshotList->readFromValueTree (loaded.renamesAny() ? withOwnersRenamed (snapshotsTree, loaded.newIds) : snapshotsTree, true);

    sendProcessorChanged();
    sendPluginListChanged (pluginsLoaded);
}

juce::String ProcessorChain::findRefusedLayout (const ChainSettingsContainer& settings, const LoadedPlugins& loaded) const
{
    BusesLayout layout;
    layout.inputBuses = settings.chainSettings.inputBuses;
    layout.outputBuses = settings.chainSettings.outputBuses;
    const auto count = (int) loaded.plugins.size();

    for (int i = 0; i < count; ++i)
    {
        auto& plugin = *loaded.plugins[(size_t) i];
        const auto pluginLayout = layoutForPlugin (layout, i, count);
        auto* instance = plugin.getPluginInstance();

        // A plug-in with fewer buses than the chain (no side chain input, for
        // instance) keeps its own and is marked in the chain view; one with
        // the same buses must take the channels it will be given.
        if (instance != nullptr && pluginLayout.inputBuses.size() == instance->getBusCount (true)
            && pluginLayout.outputBuses.size() == instance->getBusCount (false) && ! plugin.canApplyBusesLayout (pluginLayout))
            return "the plugin " + plugin.getName() + " does not accept the chain's bus layout";
    }

    return {};
}

//==============================================================================
void ProcessorChain::saveToFile()
{
    if (SnapshotDialogs::chooseFileToSave == nullptr)
        return;

    const auto file = SnapshotDialogs::chooseFileToSave ("Save Chain To File", chainFilePattern);

    if (file != juce::File())
        saveToFile (file);
}

bool ProcessorChain::saveToFile (const juce::File& file)
{
    juce::ValueTree tree (chainFileRootType);
    writeToValueTree (tree);

    // The framework's default text format: XML declaration, lines wrapped
    // at 60 characters, "\r\n" line ends.
    juce::String error;

    if (SafeXmlFile::writeValueTree (tree, file, error))
        return true;

    FileFailure::report ("Save Chain To File", "The chain could not be saved: " + error);
    return false;
}

void ProcessorChain::loadFromFile()
{
    if (SnapshotDialogs::chooseFileToOpen == nullptr)
        return;

    const auto file = SnapshotDialogs::chooseFileToOpen ("Load Chain From File", chainFilePattern);

    if (file != juce::File())
        loadFromFile (file);
}

bool ProcessorChain::loadFromFile (const juce::File& file)
{
    // Everything is read, checked and made before the chain's plug-ins go:
    // a file that is refused leaves the chain as it was.
    juce::String error;
    const auto tree = SafeXmlFile::readValueTree (file, error);
    ChainSettingsContainer settings;

    if (tree.isValid() && error.isEmpty())
        error = findProblemInChainFile (tree, settings);

    LoadedPlugins loaded;

    if (tree.isValid() && error.isEmpty())
    {
        createPluginsFromTree (tree, false, nullptr, loaded);
        error = findRefusedLayout (settings, loaded);
    }

    DataModule::RemovalBatch batch (dataModule);

    if (! tree.isValid() || error.isNotEmpty())
    {
        // Plug-ins already made for a refused file leave the project again.
        for (auto& plugin : loaded.plugins)
            dataModule.removePluginContainer (plugin, false);

        FileFailure::report ("Load Chain From File", file.getFileName() + " could not be loaded: " + error);
        return false;
    }

    removeAllPlugins();
    refusedSettings = {};
    applyLoadedTree (tree, tree.getChildWithName ("ChainSettings").isValid() ? &settings : nullptr, loaded, false);
    return true;
}
