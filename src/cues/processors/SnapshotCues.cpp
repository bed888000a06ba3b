/*
 * Runs cues that bring a plug-in, or a whole project through a global snapshot, to a stored state,
 * at once or after a morph. Both cues keep the snapshot's id as the lasting link and the object
 * only as a weak reference, which beginAction looks up by that id. beginAction must therefore run
 * before tick: it resolves the snapshot, prepares the fade from the values of that moment and
 * registers the cue as the one in control. Each tick then moves the parameters one step and
 * returns false while the morph goes on; the tick after the last step does the final recall, gives
 * up control and returns true.
 */
#include "cues/processors/SnapshotCues.h"
#include "storage/ObjectIds.h"
#include "processors/snapshots/GlobalSnapshot.h"
#include "processors/snapshots/GlobalSnapshotList.h"
#include "processors/plugins/PluginContainer.h"
#include "processors/plugins/PluginManager.h"
#include "project/DataModule.h"

namespace
{
GlobalSnapshotList* globalSnapshotsOf (DataModule* dataModule)
{
    return dataModule != nullptr ? dataModule->getGlobalSnapshotList() : nullptr;
}
} // namespace

//==============================================================================
PluginSnapshotCue::PluginSnapshotCue()
    : PluginCueAction (typeIdValue)
{
    setName ("Plugin Snapshot Action");
}

Cue* PluginSnapshotCue::clone() const { return cloneAs<PluginSnapshotCue>(); }

void PluginSnapshotCue::updateDefaultName()
{
    // Without a resolved snapshot and target the earlier name stays, so a cue just loaded is not
    // renamed until both are known.
    auto* target = getResolvedTarget();

    if (snapshot != nullptr && target != nullptr)
        setDefaultName ("Recall " + snapshot->getName() + " on " + target->getName());
}

void PluginSnapshotCue::saveState (juce::ValueTree tree) const
{
    PluginCueAction::saveState (tree);
    tree.setProperty ("SnapshotId", objectIds::toStored (snapshotId), nullptr);
    tree.setProperty ("version", "2.0", nullptr);
    tree.setProperty ("LoadChunks", loadChunks, nullptr);

    juce::ValueTree filterTree ("SnapshotFilter");

    // Entries set to false are written too, since setParameterFiltered keeps them in the map
    // instead of removing them.
    for (SnapshotBase::ParameterFilter::Iterator entry (filter); entry.next();)
    {
        juce::ValueTree item ("Filter");
        item.setProperty ("id", entry.getKey(), nullptr);
        item.setProperty ("state", entry.getValue(), nullptr);
        filterTree.appendChild (item, nullptr);
    }

    tree.appendChild (filterTree, nullptr);
}

void PluginSnapshotCue::loadState (juce::ValueTree tree, bool makeNewId)
{
    PluginCueAction::loadState (tree, makeNewId);

    // A file without a version counts as 1.0, while saveState writes 2.0, so cues saved here keep
    // their own LoadChunks value. For example, a file with no version, LoadChunks false and
    // parameter 3 filtered ends up with loadChunks true.
    const auto version = tree.getProperty ("version", "1.0").toString();
    snapshotId = objectIds::fromStored (tree.getProperty ("SnapshotId", 0), 0);
    // The reference may belong to the previous id; beginAction finds the object for the new one.
    snapshot = nullptr;
    loadChunks = tree.getProperty ("LoadChunks", true);

    const auto filterTree = tree.getChildWithName ("SnapshotFilter");

    // A tree without this child leaves the present filter as it is; an empty child clears it.
    if (filterTree.isValid())
    {
        filter.clear();

        for (auto item : filterTree)
            filter.set (item.getProperty ("id", 0), item.getProperty ("state", false));
    }

    // Older cues with a parameter filter always loaded the chunk; keep that.
    if (version == "1.0")
        for (SnapshotBase::ParameterFilter::Iterator entry (filter); entry.next();)
            if (entry.getValue())
                loadChunks = true;
}

void PluginSnapshotCue::setSnapshot (SnapshotBase* newSnapshot)
{
    snapshot = newSnapshot;
    snapshotId = newSnapshot != nullptr ? (juce::int32) newSnapshot->getUid() : 0;
    updateDefaultName();
    sendChangeMessage();
}

void PluginSnapshotCue::setLoadChunks (bool shouldLoad)
{
    loadChunks = shouldLoad;
    sendChangeMessage();
}

void PluginSnapshotCue::setParameterFiltered (int index, bool excluded)
{
    filter.set (index, excluded);
    sendChangeMessage();
}

void PluginSnapshotCue::clearParameterFilter()
{
    filter.clear();
    sendChangeMessage();
}

// The parameter count comes from the resolved snapshot, so before setSnapshot or beginAction has
// supplied one the filter stays unchanged, though listeners are still told.
void PluginSnapshotCue::filterAllParameters()
{
    if (auto* stored = snapshot.get())
        for (int i = 0; i < stored->getNumParameters(); ++i)
            filter.set (i, true);

    sendChangeMessage();
}

void PluginSnapshotCue::prepareFade (DataModule*)
{
    auto* target = getResolvedTarget();
    auto* stored = snapshot.get();

    if (target == nullptr || stored == nullptr)
        return;

    // The plug-in's count decides; values the snapshot lacks count as 0.
    const auto parameters = target->getParameterList();
    increments.resize (parameters.size());

    // With 10 parameters and a snapshot of 8 values, entries 8 and 9 aim at 0.
    for (int i = 0; i < parameters.size(); ++i)
        increments.set (i, (float) getFadeStep (stored->getParameterValue (i), parameters[i]->getValue()));
}

void PluginSnapshotCue::beginAction (DataModule* dataModule)
{
    auto* plugins = dataModule != nullptr ? dataModule->getPluginManager() : nullptr;
    auto* container = plugins != nullptr ? plugins->getPluginById (getPluginId()) : nullptr;
    plugin = container;
    snapshot = nullptr;

    if (container == nullptr)
        return;

    // Looked up by id at every start. If nothing is found, snapshot stays null, the plug-in keeps
    // its present controlling cue and tick ends at once.
    auto& list = container->getSnapshotList();
    snapshot = list.getSnapshotById (snapshotId);

    if (snapshot == nullptr)
        return;

    prepareFade (dataModule);
    container->setControllingCue (this); // stops the cue that drove it before
    // Needed before the first tick, which ends the morph as soon as the list's current snapshot is
    // not this one.
    list.setCurrentSnapshot (snapshot.get());
}

bool PluginSnapshotCue::tick (CueListManager* manager, DataModule* dataModule)
{
    PluginCueAction::tick (manager, dataModule); // counts the step for the list's repaint

    auto* target = getResolvedTarget();
    auto* container = plugin.get();
    auto* stored = snapshot.get();

    // Checked at every step, because the plug-in or snapshot can be deleted, or the target
    // isolated, in the middle of a fade.
    if (target == nullptr || container == nullptr || stored == nullptr || target->isIsolated())
        return true;

    if (getFadeTime() <= 0)
    {
        stored->recall (*container, loadChunks, &filter);
        container->releaseControllingCue();
        return true;
    }

    if (getFadeElapsed() < getFadeTime())
    {
        // Time is added before the step: counted from 0, a fade of three stepMs makes three steps
        // and the fourth tick finishes.
        addToFadeElapsed (stepMs);
        stored->fadeStep (*container, increments, &filter);

        // Another snapshot selected or recalled meanwhile ends the morph
        // where it is, without a recall.
        return container->getSnapshotList().getCurrentSnapshot() != stored;
    }

    // The parameters have already been morphed, so without chunks no recall follows and they stay
    // where the last step left them.
    if (loadChunks)
        stored->recall (*container, true, &filter);

    container->releaseControllingCue();
    return true;
}

//==============================================================================
GlobalSnapshotCue::GlobalSnapshotCue()
    : CueAction (typeIdValue)
{
}

Cue* GlobalSnapshotCue::clone() const { return cloneAs<GlobalSnapshotCue>(); }

void GlobalSnapshotCue::saveState (juce::ValueTree tree) const
{
    CueAction::saveState (tree);
    tree.setProperty ("GlobalSnapshotId", objectIds::toStored (globalSnapshotId), nullptr);
}

void GlobalSnapshotCue::loadState (juce::ValueTree tree, bool makeNewId)
{
    CueAction::loadState (tree, makeNewId);
    globalSnapshotId = objectIds::fromStored (tree.getProperty ("GlobalSnapshotId", 0), 0);
}

// Only the id changes here; the weak reference is resolved at the next beginAction. Choosing
// nothing stores id 0 and leaves the default name alone.
void GlobalSnapshotCue::setGlobalSnapshot (GlobalSnapshot* chosen)
{
    globalSnapshotId = chosen != nullptr ? (juce::int32) chosen->getId() : 0;

    if (chosen != nullptr)
        setDefaultName (chosen->getName());

    sendChangeMessage();
}

void GlobalSnapshotCue::prepareFade (DataModule*)
{
    fadeStep = 0.0;

    // The snapshot works out the morph from the fade time, so tick only has to ask it for the next
    // step.
    if (auto* stored = globalSnapshot.get())
        stored->prepareParameterFade (getFadeTime());
}

void GlobalSnapshotCue::beginAction (DataModule* dataModule)
{
    auto* list = globalSnapshotsOf (dataModule);
    globalSnapshot = list != nullptr ? list->getSnapshotById ((juce::uint32) globalSnapshotId) : nullptr;

    if (auto* stored = globalSnapshot.get())
    {
        prepareFade (dataModule);
        stored->setControllingCue (this);
    }
}

bool GlobalSnapshotCue::tick (CueListManager* manager, DataModule* dataModule)
{
    auto* stored = globalSnapshot.get();

    if (stored == nullptr)
        return true;

    CueAction::tick (manager, dataModule); // counts the step for the list's repaint

    // A fade time of 0 skips the morph, and the first tick recalls the whole snapshot.
    if (getFadeTime() > 0 && getFadeElapsed() < getFadeTime())
    {
        addToFadeElapsed (stepMs);
        stored->applyFadeStep();
        return false;
    }

    if (auto* list = globalSnapshotsOf (dataModule))
        list->recallSnapshot (list->getSnapshotById ((juce::uint32) globalSnapshotId));

    // Releases the object that beginAction took control of, not the result of the lookup above.
    stored->setControllingCue (nullptr);
    return true;
}
