/*
 * Holds a snapshot's recall exclusions as boolean properties in two child trees, one keyed by
 * aspect and one by processor id; an absent property reads as false. The setters write into the
 * matching child and then call notifyOwner, which reaches the snapshot's list through a weak
 * reference, so a group switch or a select-all sends one notification for each item it writes and
 * one more at the end. Groups are translated into keys by two separate tables, one for counting
 * and one for setting. A filter without an owner changes silently.
 */
#include "processors/snapshots/GlobalSnapshotFilter.h"

#include "processors/chains/ChainManager.h"
#include "processors/snapshots/GlobalSnapshot.h"
#include "processors/snapshots/GlobalSnapshotList.h"
#include "processors/plugins/PluginContainer.h"
#include "processors/plugins/PluginManager.h"
#include "processors/chains/ProcessorChain.h"
#include "engine/AudioCore.h"
#include "project/DataModule.h"

namespace
{
    const juce::Identifier stateType ("SnapshotFilter");
    const juce::Identifier globalFilterType ("GlobalFilter");
    const juce::Identifier pluginFilterType ("PluginFilter");
    // Stored on the tree that holds the filter, next to the state tree and not inside it, so
    // copying the state never carries the name along.
    const juce::Identifier filterNameKey ("name");

    using Keys = GlobalSnapshotFilter::Keys;

    // The keys a group's state counts; "Controllermaps" counts none.
    juce::Array<juce::Identifier> keysCountedBy (const juce::String& group)
    {
        if (group == "SignalChains")
            return { Keys::chainSettings, Keys::chainOrder, Keys::chainEffectType };

        if (group == "MIDI")
            return { Keys::midiModifers, Keys::midiFilter, Keys::midiKeyZone };

        if (group == "Routing")
            return { Keys::midiPatch, Keys::audioPatch };

        // Group names without a branch above, unknown ones included, yield no keys, which
        // getGroupState reports as 0.
        return {};
    }

    // The keys a group's switch sets; "chainEffectType" keeps its value.
    juce::Array<juce::Identifier> keysSetBy (const juce::String& group)
    {
        if (group == "SignalChains")
            return { Keys::chainSettings, Keys::chainOrder };

        if (group == "MIDI")
            return { Keys::midiModifers, Keys::midiFilter, Keys::midiKeyZone };

        if (group == "Controllermaps")
            return { Keys::controllerMap };

        if (group == "Routing")
            return { Keys::audioPatch, Keys::midiPatch };

        return {};
    }
}

const juce::Identifier GlobalSnapshotFilter::Keys::pluginSettings ("pluginSettings");
const juce::Identifier GlobalSnapshotFilter::Keys::chainSettings ("chainSettings");
const juce::Identifier GlobalSnapshotFilter::Keys::chainOrder ("chainOrder");
const juce::Identifier GlobalSnapshotFilter::Keys::chainEffectType ("chainEffectType");
const juce::Identifier GlobalSnapshotFilter::Keys::bypassProcessing ("bypassProcessing");
const juce::Identifier GlobalSnapshotFilter::Keys::pluginGain ("pluginGain");
const juce::Identifier GlobalSnapshotFilter::Keys::midiMute ("midiMute");
const juce::Identifier GlobalSnapshotFilter::Keys::audioMute ("audioMute");
const juce::Identifier GlobalSnapshotFilter::Keys::midiPatch ("midiPatch");
const juce::Identifier GlobalSnapshotFilter::Keys::audioPatch ("audioPatch");
const juce::Identifier GlobalSnapshotFilter::Keys::midiModifers ("midiModifers");
const juce::Identifier GlobalSnapshotFilter::Keys::midiFilter ("midiFilter");
const juce::Identifier GlobalSnapshotFilter::Keys::midiKeyZone ("midiKeyZone");
const juce::Identifier GlobalSnapshotFilter::Keys::controllerMap ("controllerMap");
const juce::Identifier GlobalSnapshotFilter::Keys::workspace ("workspace");
const juce::Identifier GlobalSnapshotFilter::Keys::viewSet ("viewSet");
const juce::Identifier GlobalSnapshotFilter::Keys::tempoSync ("tempoSync");
const juce::Identifier GlobalSnapshotFilter::Keys::pluginProgramChunk ("pluginProgramChunk");

const juce::Array<juce::Identifier>& GlobalSnapshotFilter::Keys::all()
{
    // Built on the first call from the identifiers defined above, so it must not be called from
    // another file's static initialisation, where these may not be constructed yet. An aspect key
    // missing here would be skipped by selectAll and deselectAll.
    static const juce::Array<juce::Identifier> keys {
        pluginSettings, chainSettings, chainOrder, chainEffectType, bypassProcessing, pluginGain,
        midiMute, audioMute, midiPatch, audioPatch, midiModifers, midiFilter, midiKeyZone,
        controllerMap, workspace, viewSet, tempoSync, pluginProgramChunk
    };

    return keys;
}

GlobalSnapshotFilter::GlobalSnapshotFilter() : tree (stateType)
{
    // Both children must exist from the start, because the setters write only into a child they
    // find and do not create one.
    tree.appendChild (juce::ValueTree (globalFilterType), nullptr);
    tree.appendChild (juce::ValueTree (pluginFilterType), nullptr);
}

GlobalSnapshotFilter::~GlobalSnapshotFilter() = default;

// The cast keeps the stored spelling free of a minus sign: id -1 becomes "4294967295". Reading and
// writing both go through here, so they agree on the name.
juce::Identifier GlobalSnapshotFilter::processorKey (int processorId)
{
    // Processor ids name their item as unsigned decimals, as stored files have them.
    return juce::String ((juce::uint32) processorId);
}

bool GlobalSnapshotFilter::isFiltered (const juce::Identifier& key) const
{
    // A missing child gives an invalid tree, whose getProperty returns the default, so a filter
    // without state recalls everything.
    return (bool) tree.getChildWithName (globalFilterType).getProperty (key, false);
}

void GlobalSnapshotFilter::setFiltered (const juce::Identifier& key, bool shouldBeFiltered)
{
    auto global = tree.getChildWithName (globalFilterType);

    // After a load or copy without a state tree there is no child to write to; the change is then
    // dropped, but the owner is still notified.
    if (global.isValid())
        global.setProperty (key, shouldBeFiltered, nullptr);

    notifyOwner();
}

bool GlobalSnapshotFilter::isProcessorFiltered (int processorId) const
{
    return (bool) tree.getChildWithName (pluginFilterType).getProperty (processorKey (processorId), false);
}

void GlobalSnapshotFilter::setProcessorFiltered (int processorId, bool shouldBeFiltered)
{
    auto processors = tree.getChildWithName (pluginFilterType);

    if (processors.isValid())
        processors.setProperty (processorKey (processorId), shouldBeFiltered, nullptr);

    notifyOwner();
}

int GlobalSnapshotFilter::getGroupState (const juce::String& groupName) const
{
    const auto keys = keysCountedBy (groupName);
    int set = 0;

    for (auto& key : keys)
        if (isFiltered (key))
            ++set;

    // Leaving here for zero also covers groups without keys, where the comparison below would read
    // 0 == 0 and report 2.
    if (set == 0)
        return 0;

    // For "MIDI" with two of its three keys set this gives 1, with all three it gives 2.
    return set == keys.size() ? 2 : 1;
}

void GlobalSnapshotFilter::setGroupState (const juce::String& groupName, bool shouldBeFiltered)
{
    for (auto& key : keysSetBy (groupName))
        setFiltered (key, shouldBeFiltered);

    notifyOwner();
}

void GlobalSnapshotFilter::selectAll (DataModule& data) { setAll (data, true); }
void GlobalSnapshotFilter::deselectAll (DataModule& data) { setAll (data, false); }

// Visits only the processors present now; items of others keep their value. The audio core must
// exist, since it is used without a null check. With 18 aspect keys, two plug-ins and one chain,
// the owner is notified 22 times: 21 items and the final call.
void GlobalSnapshotFilter::setAll (DataModule& data, bool shouldBeFiltered)
{
    for (auto& key : Keys::all())
        setFiltered (key, shouldBeFiltered);

    if (auto* plugins = data.getPluginManager())
        for (int i = 0; i < plugins->getNumPlugins(); ++i)
            setProcessorFiltered (plugins->getPlugin (i)->getProcessorId(), shouldBeFiltered);

    if (auto* chains = data.getAudioCore()->getChainManager())
        for (int i = 0; i < chains->getNumChains(); ++i)
            setProcessorFiltered (chains->getChain (i)->getProcessorId(), shouldBeFiltered);

    notifyOwner();
}

void GlobalSnapshotFilter::copyFrom (const GlobalSnapshotFilter& other)
{
    // A ValueTree assignment shares the underlying data, so without createCopy an edit of one
    // filter would show up in the other.
    tree = other.tree.isValid() ? other.tree.createCopy() : juce::ValueTree();
    notifyOwner();
}

void GlobalSnapshotFilter::setOwner (GlobalSnapshot* snapshot)
{
    owner = snapshot;
}

void GlobalSnapshotFilter::saveToValueTree (juce::ValueTree& target) const
{
    target.setProperty (filterNameKey, name, nullptr);

    // The copy leaves this filter's own tree without a parent and independent of the written one.
    // Index 0 matters, as loadFromValueTree takes the first child as the state.
    if (tree.isValid())
        target.addChild (tree.createCopy(), 0, nullptr);
}

void GlobalSnapshotFilter::loadFromValueTree (const juce::ValueTree& stored)
{
    // An invalid tree leaves name and state as they were and notifies nobody.
    if (! stored.isValid())
        return;

    name = stored.getProperty (filterNameKey, "Filter").toString();

    // The first child whatever its type: older files are taken as they are.
    tree = stored.getNumChildren() > 0 ? stored.getChild (0).createCopy() : juce::ValueTree();
    notifyOwner();
}

// Does nothing when the snapshot is gone or belongs to no list; otherwise the list marks the
// project as changed and tells its listeners.
void GlobalSnapshotFilter::notifyOwner()
{
    if (auto* snapshot = owner.get())
        if (auto* list = snapshot->getList())
            list->sendSnapshotChanged();
}
