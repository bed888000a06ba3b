/*
 * Connects the shared snapshot list to one plug-in container. Pasting and loading from a file both
 * build a fresh snapshot, fill it with copyFrom and append it, and the plug-in's type id decides
 * whether that may happen. Reading and writing the whole list goes through the base class, which
 * calls back to createSnapshotObject for each new entry.
 */
#include "processors/snapshots/PluginSnapshotList.h"

#include "processors/plugins/PluginContainer.h"
#include "processors/snapshots/SnapshotDialogs.h"
#include "project/files/FileFailure.h"

PluginSnapshotList::PluginSnapshotList (PluginContainer& owner) : SnapshotListBase (owner), container (owner) {}

PluginSnapshotList::~PluginSnapshotList() = default;

void PluginSnapshotList::checkType()
{
    for (auto* snapshot : snapshots)
        snapshot->checkType (container);
}

void PluginSnapshotList::pasteSnapshot (SnapshotBase* snapshot)
{
    // A null pointer and a snapshot of another class both end up null here and are ignored without
    // a message.
    auto* source = dynamic_cast<PluginSnapshot*> (snapshot);

    if (source == nullptr)
        return;

    if (! isSamePluginType (source->getPluginTypeId(), container.getTypeIdString()))
    {
        if (SnapshotDialogs::inform != nullptr)
            SnapshotDialogs::inform ("Wrong Snapshot Type",
                                     "This Plugin Snapshot was made with a different plugin type and can not be copied to " + container.getName());

        return;
    }

    // A snapshot pasted into the list that already holds it is not duplicated.
    if (snapshots.contains (source))
        return;

    auto copy = std::make_unique<PluginSnapshot>();
    // The copy keeps the id from its own construction, not the source's; appendSnapshot then moves
    // it on if this list already uses it.
    copy->copyFrom (*source, true);
    appendSnapshot (std::move (copy));
    noteEdit();
    sendChangeMessage();
}

void PluginSnapshotList::saveSnapshotToFile (int index)
{
    if (auto* snapshot = dynamic_cast<PluginSnapshot*> (getSnapshot (index)))
        saveSnapshotTreeToFile (snapshot->writeToValueTree());
}

void PluginSnapshotList::loadSnapshotFile (const juce::File& file)
{
    const auto tree = readSnapshotFile (file, PluginSnapshot::treeType);

    if (! tree.isValid())
        return;

    // Read into a temporary first, so a refusal below leaves the list untouched.
    PluginSnapshot loaded;
    loaded.readFromValueTree (tree, true);

    if (loaded.getReadProblem().isNotEmpty())
    {
        FileFailure::report ("Load Snapshot From File", file.getFileName() + " could not be loaded: " + loaded.getReadProblem());
        return;
    }

    if (! isSamePluginType (loaded.getPluginTypeId(), container.getTypeIdString()))
    {
        const auto message = "The snapshot was created with a different kind of plugin and may not loaded ok to "
                             + container.getName() + ". Do you want to load anyway?";

        // Without a hook to ask, the answer counts as no.
        if (SnapshotDialogs::confirm == nullptr || ! SnapshotDialogs::confirm ("Wrong snapshot type", message))
            return;
    }

    auto snapshot = std::make_unique<PluginSnapshot>();
    // The id from the file is taken over here, so loading a file with id 700 twice gives 700 and
    // then 701.
    snapshot->copyFrom (loaded, false);
    appendSnapshot (std::move (snapshot));
    noteEdit();
    sendChangeMessage();
}

juce::ValueTree PluginSnapshotList::writeToValueTree()
{
    return writeSnapshots (treeType);
}

void PluginSnapshotList::readFromValueTree (const juce::ValueTree& tree, bool readUids)
{
    readSnapshots (tree, PluginSnapshot::treeType, readUids);
}

std::unique_ptr<SnapshotBase> PluginSnapshotList::createSnapshotObject()
{
    return std::make_unique<PluginSnapshot>();
}
