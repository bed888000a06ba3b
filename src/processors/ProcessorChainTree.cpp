// The chain tree and the chain file: how a chain is stored in a project,
// copied while it is duplicated, and saved to and loaded from ".chain" files.

#include "ProcessorChain.h"

#include "ChainSettingsContainer.h"
#include "PluginContainer.h"
#include "SnapshotDialogs.h"
#include "../project/DataModule.h"
#include "../project/FileFailure.h"
#include "../project/SafeXmlFile.h"

#include <map>

namespace
{
// Chain snapshots find their plug-ins by processor id. Plug-ins that come in
// under new ids take their chain snapshots along: every stored owner id is
// turned into the id its plug-in has now.
juce::ValueTree withOwnersRenamed (const juce::ValueTree& snapshotList, const std::map<int, int>& newIds)
{
    // A ValueTree is a handle to shared data, so renaming without this deep copy would change the
    // caller's tree. The loop variables below are handles too, which is why setting a property on
    // them changes the copy.
    auto copy = snapshotList.createCopy();

    for (auto chainSnapshot : copy)
    {
        for (auto pluginSnapshot : chainSnapshot.getChildWithName ("PluginSnapshot"))
        {
            // Ids are stored as unsigned 32-bit values in an int64: id -2 is written as
            // 4294967294, and these casts turn it back into -2.
            const auto owner = (int) (juce::uint32) (juce::int64) pluginSnapshot.getProperty ("SnapshotIdTag", 0);
            const auto found = newIds.find (owner);

            // An owner without an entry keeps its stored id. Each id is looked up once, so with 5
            // to 7 and 7 to 5 in the map the two swap and do not chain.
            if (found != newIds.end())
                pluginSnapshot.setProperty ("SnapshotIdTag", (juce::int64) (juce::uint32) found->second, nullptr);
        }
    }

    return copy;
}

// One of the three parts is enough, because loadFromValueTree skips whichever part is absent.
bool looksLikeAChain (const juce::ValueTree& tree)
{
    return tree.getChildWithName ("ChainSettings").isValid() || tree.getChildWithName ("ChainPlugins").isValid()
           || tree.getChildWithName ("ChainSnapshotList").isValid();
}
} // namespace

void ProcessorChain::writeToValueTree (juce::ValueTree& tree)
{
    ChainSettingsContainer settings;
    settings.captureFrom (*this);
    juce::ValueTree settingsTree ("ChainSettings");
    settings.writeToValueTree (settingsTree);
    tree.appendChild (settingsTree, nullptr);

    tree.setProperty ("ChainViewOrder", viewOrder, nullptr);

    juce::ValueTree pluginsTree ("ChainPlugins");

    // The order of the children is the only record of the plug-ins' positions; loading counts them
    // from 0.
    for (auto& plugin : plugins)
    {
        juce::ValueTree pluginTree ("Plugin");
        plugin->saveToValueTree (pluginTree);
        pluginsTree.appendChild (pluginTree, nullptr);
    }

    tree.appendChild (pluginsTree, nullptr);
    tree.appendChild (snapshotList->writeToValueTree(), nullptr);
}

// With keepIds the tree's own ids and view order are restored; without it the plug-ins get new ids
// and the snapshots are renamed to match. Plug-ins already in the chain are not removed here, so
// loadFromFile empties it first.
void ProcessorChain::loadFromValueTree (const juce::ValueTree& tree, bool keepIds, ProjectLoadLogger* logger)
{
    if (! tree.isValid())
        return;

    if (keepIds)
        viewOrder = tree.getProperty ("ChainViewOrder", viewOrder);

    const auto settingsTree = tree.getChildWithName ("ChainSettings");

    if (settingsTree.isValid())
    {
        ChainSettingsContainer settings;
        settings.readFromValueTree (settingsTree);
        settings.applyTo (*this, keepIds);
    }

    // Maps the id stored in the tree to the id the plug-in has now.
    std::map<int, int> newIds;
    const auto pluginsTree = tree.getChildWithName ("ChainPlugins");

    if (pluginsTree.isValid())
    {
        int position = 0;

        for (const auto& pluginTree : pluginsTree)
        {
            std::shared_ptr<PluginContainer> plugin;
            dataModule.loadPluginFromTree (plugin, pluginTree, false, keepIds, ! keepIds, this, logger);

            // A plug-in that fails to load takes no position: if the second of three fails, the
            // others land at 0 and 1.
            if (plugin == nullptr)
                continue;

            // The same casts as in withOwnersRenamed, so that the keys match the owner ids looked
            // up there.
            newIds[(int) (juce::uint32) (juce::int64) pluginTree.getProperty ("pluginUid", 0)] = plugin->getProcessorId();
            insertPlugin (plugin, position++);
        }
    }

    const auto snapshotsTree = tree.getChildWithName (ChainSnapshotsList::treeType);

    // Read after the plug-ins, since newIds is complete only then.
    if (snapshotsTree.isValid())
        snapshotList->readFromValueTree (keepIds ? snapshotsTree : withOwnersRenamed (snapshotsTree, newIds), true);

    // Sent last, so listeners find settings, plug-ins and snapshots already loaded.
    sendProcessorChanged();
    sendPluginListChanged();
}

//==============================================================================
void ProcessorChain::saveToFile()
{
    // Without a file chooser installed the command does nothing.
    if (SnapshotDialogs::chooseFileToSave == nullptr)
        return;

    const auto file = SnapshotDialogs::chooseFileToSave ("Save Chain To File", chainFilePattern);

    // A default File means that no file was chosen. The result can be ignored, as the overload
    // reports its own failure.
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
    // Everything is checked before the chain's plug-ins go: a bad file
    // leaves the chain as it was.
    juce::String error;
    const auto tree = SafeXmlFile::readValueTree (file, error);

    // Checked only for a valid tree, so that a read error keeps its own message.
    if (tree.isValid() && ! looksLikeAChain (tree))
        error = "it holds no chain";

    if (! tree.isValid() || error.isNotEmpty())
    {
        FileFailure::report ("Load Chain From File", file.getFileName() + " could not be loaded: " + error);
        return false;
    }

    // Emptied first, so the loaded plug-ins fill the chain from position 0. They come in under new
    // ids because the stored ones may be in use, for example when one file is loaded into two
    // chains.
    removeAllPlugins();
    loadFromValueTree (tree, false, nullptr);
    return true;
}
