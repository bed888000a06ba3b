/*
 * Captures the state of each plug-in in a chain and gives it back by processor id instead of by
 * position. The work on a single plug-in is left to PluginSnapshot; the code here pairs snapshots
 * with plug-ins and wraps their trees in one list child. A processor that is not a chain is met
 * with an early return, in capture as in recall.
 */
#include "processors/snapshots/ChainSnapshot.h"

#include "processors/plugins/PluginContainer.h"
#include "processors/chains/ProcessorChain.h"
#include "storage/StoredValues.h"

ChainSnapshot::ChainSnapshot() = default;
ChainSnapshot::~ChainSnapshot() = default;

void ChainSnapshot::capture (KsProcessorBase& processor, bool, bool)
{
    // Cleared before the type check, so a processor that is not a chain leaves the snapshot empty.
    pluginSnapshots.clear();
    auto* chain = dynamic_cast<ProcessorChain*> (&processor);

    if (chain == nullptr)
        return;

    for (int i = 0; i < chain->getNumPlugins(); ++i)
    {
        auto snapshot = std::make_unique<PluginSnapshot>();
        snapshot->capture (*chain->getPlugin (i), false, false);
        pluginSnapshots.add (snapshot.release());
    }
}

void ChainSnapshot::recall (KsProcessorBase& processor, bool loadChunk, const ParameterFilter*)
{
    auto* chain = dynamic_cast<ProcessorChain*> (&processor);

    if (chain == nullptr)
        return;

    for (int i = 0; i < chain->getNumPlugins(); ++i)
    {
        auto* plugin = chain->getPlugin (i);

        // A plug-in added since the capture matches nothing and keeps its state; a snapshot whose
        // plug-in has gone is passed over.
        for (auto* snapshot : pluginSnapshots)
            if (snapshot->getOwnerId() == plugin->getProcessorId())
                snapshot->recall (*plugin, loadChunk, nullptr);
    }
}

juce::ValueTree ChainSnapshot::writeToValueTree()
{
    juce::ValueTree tree (treeType);
    tree.setProperty ("name", name, nullptr);
    tree.setProperty ("uId", (juce::int64) uId, nullptr);
    tree.setProperty ("updateTime", updateTime, nullptr);
    tree.setProperty ("pluginTypeId", "chain", nullptr);
    tree.setProperty ("loadedPreset", 0, nullptr);

    juce::ValueTree plugins (PluginSnapshot::treeType);

    for (auto* snapshot : pluginSnapshots)
        plugins.appendChild (snapshot->writeToValueTree(), nullptr);

    tree.appendChild (plugins, nullptr);
    return tree;
}

void ChainSnapshot::readFromValueTree (const juce::ValueTree& tree, bool readUid)
{
    if (! tree.isValid() || ! tree.hasType (treeType))
        return;

    name = tree["name"].toString();
    // Going through text gives the full 64-bit time whether the property holds a number or a
    // string.
    updateTime = tree["updateTime"].toString().getLargeIntValue();

    const auto plugins = tree.getChildWithName (PluginSnapshot::treeType);

    for (const auto& child : plugins)
    {
        auto snapshot = std::make_unique<PluginSnapshot>();
        snapshot->readFromValueTree (child, readUid);
        pluginSnapshots.add (snapshot.release());
    }

    if (readUid)
        uId = (juce::uint32) storedValues::readId (tree.getProperty ("uId"), 0);
}
