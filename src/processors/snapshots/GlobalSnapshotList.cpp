/*
 * Keeps the project's global snapshots, the default filter for new ones and the MIDI triggers, and
 * turns user actions and incoming MIDI into recalls. Incoming messages go into a fifo that the
 * timer empties on the message thread, where a match calls recallSnapshot. That makes the snapshot
 * current and hands it to the paced recalls together with announceRecall as the callback, while
 * recallSnapshotAtOnce finishes pending recalls and applies everything before it returns. Captures
 * also finish pending recalls first. Most edits pass through noteEdit, so that the project counts
 * as changed.
 */
#include "processors/snapshots/GlobalSnapshotList.h"

#include "processors/KsProcessorBase.h"
#include "processors/plugins/PluginContainerBase.h"
#include "processors/chains/ProcessorChain.h"
#include "storage/AppSettings.h"
#include "engine/AudioCore.h"
#include "engine/midi/MidiHandler.h"
#include "engine/midi/MidiMessageMatching.h"
#include "project/DataModule.h"
#include "project/KsProject.h"
#include "project/ProjectDialogs.h"

namespace
{
    const juce::Identifier snapshotType ("GlobalSnapshot");
    const juce::Identifier listFilterType ("GlobalSnapshotFilter");
    const juce::Identifier triggersType ("GlobalSnapshotTriggers");
    const juce::Identifier triggerType ("GlobalSnapshotTrigger");
    const juce::Identifier snapIdKey ("snapId");
    const juce::Identifier triggerMessageKey ("triggerMessage");

    // Bounds the added delay of a trigger: a message can wait about this long in the fifo before
    // its snapshot is recalled.
    constexpr int triggerCheckIntervalMs = 100;
}

//==============================================================================
void GlobalSnapshotList::GlobalSnapshotMidiTrigger::setSnapshot (GlobalSnapshot* newSnapshot)
{
    snapshot = newSnapshot;

    // A null snapshot leaves the id untouched, so a trigger whose snapshot was not found still
    // knows which id it was stored with.
    if (newSnapshot != nullptr)
        snapshotId = newSnapshot->getId();
}

//==============================================================================
GlobalSnapshotList::GlobalSnapshotList (DataModule* data, UiComponent* ui)
    : askForName (ProjectDialogs::askNameNow),
      dataModule (data),
      uiComponent (ui),
      pacedRecalls (*data)
{
    using Keys = GlobalSnapshotFilter::Keys;

    // New snapshots leave the window layout, the connections and the plug-in
    // order of chains alone unless the user asks for them.
    for (auto& key : { Keys::workspace, Keys::audioPatch, Keys::midiPatch, Keys::chainOrder })
        defaultFilter.setFiltered (key, true);

    // The audio core and its MIDI handler must exist before the list is built, and must still
    // exist when the destructor unregisters from them.
    auto* midi = dataModule->getAudioCore()->getMidiHandler();
    midi->addChangeListener (this);
    registerAsMidiListener();
    startTimer (triggerCheckIntervalMs);
}

GlobalSnapshotList::~GlobalSnapshotList()
{
    // The handler was given this list as a listener twice, for changes and for MIDI input; both
    // registrations have to go before the members they use are destroyed.
    auto* midi = dataModule->getAudioCore()->getMidiHandler();
    midi->removeChangeListener (this);
    midi->removeListenerFromAllInputs (this);
    stopTimer();
}

void GlobalSnapshotList::addListener (GlobalSnapshotListener* listener) { listeners.add (listener); }
void GlobalSnapshotList::removeListener (GlobalSnapshotListener* listener) { listeners.remove (listener); }

void GlobalSnapshotList::sendSnapshotChanged()
{
    // Also the end point of every filter edit, through GlobalSnapshotFilter::notifyOwner, so one
    // user action on a filter may arrive here many times.
    noteEdit();
    callListeners ([] (GlobalSnapshotListener* l) { l->globalSnapshotChanged(); });
}

// The snapshots, their filters and triggers are the project's "GlobalSnapshots"
// section: every edit of them is one the save question must not forget.
void GlobalSnapshotList::noteEdit()
{
    if (auto* project = dataModule->getProject())
        project->setChanged();
}

//==============================================================================
int GlobalSnapshotList::indexOfId (juce::uint32 snapshotId) const
{
    for (int i = 0; i < snapshots.size(); ++i)
        if (snapshots.getUnchecked (i)->getId() == snapshotId)
            return i;

    return -1;
}

GlobalSnapshot* GlobalSnapshotList::getSnapshotById (juce::uint32 snapshotId) const
{
    // An unknown id gives index -1, and the array's operator[] returns null for an index out of
    // range, so callers get null and not an error.
    return snapshots[indexOfId (snapshotId)];
}

void GlobalSnapshotList::setDefaultFilter (const GlobalSnapshotFilter* filter)
{
    if (filter != nullptr)
    {
        // Copies the state only, so the default filter keeps its name. Existing snapshots are not
        // affected: each took its own copy when it was created.
        defaultFilter.copyFrom (*filter);
        noteEdit();
    }
}

//==============================================================================
GlobalSnapshot* GlobalSnapshotList::createSnapshotWithDialog (const juce::String& requestedName)
{
    auto name = requestedName;

    if (name.isEmpty())
    {
        // With two snapshots in the list the proposed name is "Snapshot 3". Nothing checks that a
        // name is unique.
        name = TRANS ("Snapshot ") + juce::String (snapshots.size() + 1);

        // Giving up here, before anything is added, leaves the list and the current snapshot
        // unchanged.
        if (askForName == nullptr || ! askForName (TRANS ("New Global Snapshot"), TRANS ("Snapshot Name:"), name))
            return nullptr;
    }

    auto* snapshot = snapshots.add (new GlobalSnapshot (dataModule, uiComponent, this));
    snapshot->setName (name);
    snapshot->setFilter (defaultFilter);
    setCurrentSnapshot (snapshot);
    // Listeners receive the snapshot with its name and filter set but before capture has filled
    // it, so they must not read its stored settings yet.
    callListeners ([snapshot] (GlobalSnapshotListener* l) { l->globalSnapshotAdded (snapshot); });
    // Has to come before the capture, or the new snapshot would store a mixture of the old rig and
    // one that is only partly recalled.
    finishRecalls();
    snapshot->capture();
    noteEdit();
    return snapshot;
}

void GlobalSnapshotList::updateSnapshot (GlobalSnapshot* snapshot)
{
    // A capture halfway through a paced recall would store a rig that was
    // never asked for.
    finishRecalls();

    // Checked only now: a null snapshot, such as no current one, still finishes the pending
    // recalls.
    if (snapshot != nullptr)
        snapshot->capture();
}

void GlobalSnapshotList::updateCurrentSnapshot()
{
    updateSnapshot (current.get());
}

void GlobalSnapshotList::showRenameDialog (GlobalSnapshot* snapshot, const juce::String& requestedName)
{
    if (snapshot == nullptr)
        return;

    auto name = requestedName;

    if (name.isEmpty())
    {
        // The dialog opens with the present name; a refusal returns before the name or the project
        // is touched.
        name = snapshot->getName();

        if (askForName == nullptr || ! askForName (TRANS ("Rename Global Snapshot"), TRANS ("New Name"), name))
            return;
    }

    snapshot->setName (name);
    noteEdit();
    const auto index = indexOf (snapshot);
    callListeners ([] (GlobalSnapshotListener* l) { l->globalSnapshotChanged(); });
    callListeners ([index, name] (GlobalSnapshotListener* l) { l->globalSnapshotRenamed (index, name); });
}

void GlobalSnapshotList::removeSnapshot (GlobalSnapshot* snapshot)
{
    // Null would mean "the triggers whose snapshot is gone" to removeTriggersOf.
    if (snapshot == nullptr)
        return;

    const auto index = indexOf (snapshot);
    // Triggers are matched by pointer, so they are removed while the snapshot still exists and is
    // still in the list.
    removeTriggersOf (snapshot);
    // Sent before the removal, so that listeners can still use the pointer and look up its index.
    callListeners ([snapshot] (GlobalSnapshotListener* l) { l->globalSnapshotRemoved (snapshot); });

    if (index >= 0)
        snapshots.removeObject (snapshot);

    noteEdit();

    // The panel renumbers the row that took the removed one's place.
    const auto placeholder = "Snapshot " + juce::String (index + 1);
    // Removing index 1 sends index 1 with "Snapshot 2". The text goes to listeners only; the
    // snapshots themselves keep their names.
    callListeners ([index, placeholder] (GlobalSnapshotListener* l) { l->globalSnapshotRenamed (index, placeholder); });
}

void GlobalSnapshotList::moveSnapshot (GlobalSnapshot* snapshot, int newIndex)
{
    if (snapshot == nullptr)
        return;

    const auto index = indexOf (snapshot);

    // Any index out of range means the end of the list: with four snapshots, both -1 and 7 become
    // 3.
    if (! juce::isPositiveAndBelow (newIndex, snapshots.size()))
        newIndex = snapshots.size() - 1;

    if (index >= 0 && newIndex != index)
    {
        snapshots.move (index, newIndex);
        noteEdit();
    }

    // Sent even when the position did not change, so a view can settle after a drag that ended
    // where it began.
    callListeners ([] (GlobalSnapshotListener* l) { l->globalSnapshotMoved(); });
}

void GlobalSnapshotList::clearAll()
{
    // Cancelled, not finished, and before the snapshots go, because a pending recall works on one
    // of them. The default filter survives the clearing.
    pacedRecalls.cancelAll();
    snapshots.clear();
    triggers.clear();
    callListeners ([] (GlobalSnapshotListener* l) { l->globalSnapshotsCleared(); });
}

//==============================================================================
void GlobalSnapshotList::recallSnapshot (GlobalSnapshot* snapshot)
{
    // Stepping past either end, an unknown id and a trigger without a snapshot all arrive here as
    // null and are ignored.
    if (snapshot == nullptr)
        return;

    // Current at once, so that "next" and "previous" step on from it while
    // its later steps are still to come.
    setCurrentSnapshot (snapshot);
    // The announcement is passed on as a callback, so listeners must not take the return of
    // recallSnapshot as a sign that the rig has been applied.
    pacedRecalls.start (*snapshot, [this] (GlobalSnapshot& recalled) { announceRecall (recalled); });
}

void GlobalSnapshotList::recallSnapshotAtOnce (GlobalSnapshot* snapshot)
{
    if (snapshot == nullptr)
        return;

    // Lives until the function returns, so it spans the finished recalls, this recall and its
    // announcement.
    const KsProject::Playing playing (dataModule);
    // Without this, the remaining steps of an earlier recall could land on top of the snapshot
    // applied below.
    pacedRecalls.finishAll();
    setCurrentSnapshot (snapshot);
    snapshot->recall();
    announceRecall (*snapshot);
}

void GlobalSnapshotList::announceRecall (GlobalSnapshot& recalled)
{
    auto* snapshot = &recalled;
    // The index is looked up at announcement time, since the list may have been reordered during a
    // paced recall; it is -1 for a snapshot that is not in the list.
    const auto index = indexOf (snapshot);
    callListeners ([] (GlobalSnapshotListener* l) { l->globalSnapshotChanged(); });
    callListeners ([snapshot, index] (GlobalSnapshotListener* l) { l->globalSnapshotRecalled (snapshot, index); });
}

void GlobalSnapshotList::recallSnapshotByIndex (int index)
{
    recallSnapshot (snapshots[index]);
}

void GlobalSnapshotList::recallSnapshotById (juce::uint32 snapshotId)
{
    recallSnapshot (getSnapshotById (snapshotId));
}

void GlobalSnapshotList::recallSnapshotByName (const juce::String& name)
{
    for (auto* snapshot : snapshots)
    {
        // The comparison is case-sensitive, and among equal names the first in list order wins.
        // Returning straight after the recall also ends the loop before it could touch a list that
        // a listener has changed.
        if (snapshot->getName() == name)
        {
            recallSnapshot (snapshot);
            return;
        }
    }
}

void GlobalSnapshotList::recallNextSnapshot()
{
    if (snapshots.isEmpty())
        return;

    // With no current snapshot the first one is recalled. There is no wrap-around: from index 3 of
    // four the next index is 4, which is out of range and recalls nothing.
    if (current == nullptr)
        recallSnapshotByIndex (0);
    else
        recallSnapshotByIndex (indexOf (current.get()) + 1);
}

void GlobalSnapshotList::recallPreviousSnapshot()
{
    if (snapshots.isEmpty())
        return;

    // A current snapshot outside the list counts as index -1: nothing before it.
    if (current == nullptr)
        recallSnapshotByIndex (0);
    else
        recallSnapshotByIndex (indexOf (current.get()) - 1);
}

void GlobalSnapshotList::setCurrentSnapshot (GlobalSnapshot* snapshot)
{
    // The old flag is cleared before the new one is set, so making the same snapshot current again
    // leaves it flagged. Null leaves no snapshot current.
    if (auto* previous = current.get())
        previous->setCurrent (false);

    current = snapshot;

    if (snapshot != nullptr)
        snapshot->setCurrent (true);
}

//==============================================================================
void GlobalSnapshotList::setTrigger (const juce::MidiMessage& message, GlobalSnapshot* snapshot)
{
    noteEdit();

    // Setting a trigger again replaces the message, which keeps one trigger per snapshot. Two
    // snapshots may still share a message; timerCallback then recalls both in trigger order and
    // the later one stays current.
    if (auto* existing = findTrigger (snapshot))
    {
        existing->setMessage (message);
        return;
    }

    auto* trigger = triggers.add (new GlobalSnapshotMidiTrigger());
    trigger->setMessage (message);
    trigger->setSnapshot (snapshot);
}

// Null finds the first trigger that has no snapshot at present, for example one loaded with an id
// that no snapshot has.
GlobalSnapshotList::GlobalSnapshotMidiTrigger* GlobalSnapshotList::findTrigger (GlobalSnapshot* snapshot) const
{
    for (auto* trigger : triggers)
        if (trigger->getSnapshot() == snapshot)
            return trigger;

    return nullptr;
}

void GlobalSnapshotList::removeTriggersOf (GlobalSnapshot* snapshot)
{
    // Runs backwards, so removing an entry does not shift the ones still to be visited. Each
    // removal notes an edit; finding none leaves the project unmarked.
    for (int i = triggers.size(); --i >= 0;)
    {
        if (triggers.getUnchecked (i)->getSnapshot() == snapshot)
        {
            triggers.remove (i);
            noteEdit();
        }
    }
}

//==============================================================================
void GlobalSnapshotList::registerAsMidiListener()
{
    dataModule->getAudioCore()->getMidiHandler()->addListenerToAllInputs (this);
}

void GlobalSnapshotList::changeListenerCallback (juce::ChangeBroadcaster*)
{
    // Registering with all inputs again on every change of the handler covers inputs that were not
    // there the last time, so the same listener is added repeatedly.
    registerAsMidiListener();
}

void GlobalSnapshotList::midiMessageReceived (MidiInputDevice*, const juce::MidiMessage& message)
{
    // A full queue loses the message; nothing else happens on this thread.
    midiFifo.push (message);
}

void GlobalSnapshotList::timerCallback()
{
    juce::MidiMessage incoming;

    // Empties the whole queue in one tick; if two queued messages match different snapshots, both
    // are recalled in order of arrival.
    while (midiFifo.pop (incoming))
    {
        // A recall may reach listeners that edit the triggers: the index is
        // checked against the present size at every step.
        for (int i = 0; i < triggers.size(); ++i)
        {
            // Fetched anew in each pass and not used after the recall, because a listener may have
            // removed this trigger by then.
            auto* trigger = triggers.getUnchecked (i);

            if (midiMessagesMatch (trigger->getMessage(), incoming, false, true))
                recallSnapshot (trigger->getSnapshot());
        }
    }
}

//==============================================================================
void GlobalSnapshotList::processorRemoved (KsProcessorBase* processor)
{
    // The filters keep the processor's item: harmless, and a processor that
    // comes back under the same id keeps its place in the filters.
    for (auto* snapshot : snapshots)
        snapshot->removeEntriesOf (processor);
}

void GlobalSnapshotList::processorInserted (KsProcessorBase* processor)
{
    if (processor == nullptr)
        return;

    // Read at every insertion, so a changed setting applies to the next processor. With
    // "UnFiltered" nothing is written, and the absent item already means that the processor is
    // recalled.
    const auto state = settings::getString ("defaultGsFilterState", "UnFiltered");

    if (state == "Filtered")
    {
        for (auto* snapshot : snapshots)
            snapshot->getFilter().setProcessorFiltered (processor->getProcessorId(), true);
    }
    else if (state == "Chain" && processor->isInsideChain())
    {
        applyChainFilterState (processor);
    }
}

void GlobalSnapshotList::applyChainFilterState (KsProcessorBase* plugin)
{
    // A plug-in inside a chain takes its owner chain's processor item in every
    // snapshot's filter.
    auto* container = dynamic_cast<PluginContainerBase*> (plugin);
    // The cast fails for a processor that is not a plug-in container; this and a plug-in without
    // an owner chain both end at the null check below.
    auto* chain = container != nullptr ? container->getOwnerChain() : nullptr;

    if (chain == nullptr)
        return;

    for (auto* snapshot : snapshots)
    {
        auto& filter = snapshot->getFilter();
        // Decided per snapshot: if the chain is filtered in one and has no item in another, the
        // plug-in gets true in the first and an explicit false in the second.
        filter.setProcessorFiltered (plugin->getProcessorId(), filter.isProcessorFiltered (chain->getProcessorId()));
    }
}

void GlobalSnapshotList::chainAddedByUser (ProcessorChain* chain)
{
    // In "Chain" mode nothing happens here, since that mode only passes a chain's item on to the
    // plug-ins inside it.
    if (chain == nullptr || settings::getString ("defaultGsFilterState", "UnFiltered") != "Filtered")
        return;

    for (auto* snapshot : snapshots)
        snapshot->getFilter().setProcessorFiltered (chain->getProcessorId(), true);
}

//==============================================================================
void GlobalSnapshotList::saveToValueTree (juce::ValueTree& target) const
{
    // Snapshots are written in list order and before the other children; loading restores the
    // order from this and relies on their position for the index it reports.
    for (auto* snapshot : snapshots)
    {
        juce::ValueTree snapshotTree (snapshotType);
        snapshot->saveToValueTree (snapshotTree);
        target.appendChild (snapshotTree, nullptr);
    }

    juce::ValueTree filterTree (listFilterType);
    defaultFilter.saveToValueTree (filterTree);
    target.appendChild (filterTree, nullptr);

    juce::ValueTree triggersTree (triggersType);

    for (auto* trigger : triggers)
    {
        auto* snapshot = trigger->getSnapshot();
        // Falling back to the remembered id lets a trigger whose snapshot was not found survive a
        // load and a save.
        const auto snapshotId = snapshot != nullptr ? snapshot->getId() : trigger->getSnapshotId();
        const auto& message = trigger->getMessage();

        juce::ValueTree triggerTree (triggerType);
        // Widened to 64 bits because a var has no unsigned 32-bit type: id 4000000000 stays
        // positive in the file and is cast back on loading.
        triggerTree.setProperty (snapIdKey, (juce::int64) snapshotId, nullptr);
        triggerTree.setProperty (triggerMessageKey, juce::MemoryBlock (message.getRawData(), (size_t) message.getRawDataSize()), nullptr);
        triggersTree.appendChild (triggerTree, nullptr);
    }

    target.appendChild (triggersTree, nullptr);
}

// Adds to what is already in the list and does not clear it, so replacing a project's snapshots
// needs clearAll first.
void GlobalSnapshotList::loadFromValueTree (const juce::ValueTree& stored)
{
    if (! stored.isValid())
        return;

    const auto* project = dataModule->getProject();
    // Without a project the entries of vanished processors are dropped, just as when no plug-in is
    // missing.
    const bool keepVanishedEntries = project != nullptr && project->isPluginMissing();

    for (int i = 0; i < stored.getNumChildren(); ++i)
    {
        const auto child = stored.getChild (i);

        if (! child.hasType (snapshotType))
            continue;

        auto* snapshot = new GlobalSnapshot (dataModule, uiComponent, this);
        snapshot->loadFromValueTree (child);
        snapshots.add (snapshot);
        callListeners ([snapshot] (GlobalSnapshotListener* l) { l->globalSnapshotAdded (snapshot); });
        const auto name = snapshot->getName();
        // Here i is the position among the stored children. It equals the list index as long as
        // the list was empty and the snapshots come first, as saveToValueTree writes them.
        callListeners ([i, name] (GlobalSnapshotListener* l) { l->globalSnapshotRenamed (i, name); });

        // With a plug-in missing, its entries stay until the user resolves it.
        if (! keepVanishedEntries)
            snapshot->dropVanishedEntries();
    }

    const auto filterTree = stored.getChildWithName (listFilterType);

    // Stored data without this child leaves the default filter as it is, for a new list the one
    // set up by the constructor.
    if (filterTree.isValid())
        defaultFilter.loadFromValueTree (filterTree);

    // Triggers come after the snapshots because their ids are resolved against the list filled
    // above. A missing section gives an invalid tree with no children, so the loop does not run.
    for (const auto& triggerTree : stored.getChildWithName (triggersType))
    {
        auto* trigger = new GlobalSnapshotMidiTrigger();

        // Anything but a block of bytes is taken as no trigger data at all.
        if (const auto* bytes = triggerTree.getProperty (triggerMessageKey).getBinaryData())
        {
            // A complete message only: MidiMessage would read past shorter data.
            if (bytes->getSize() >= 2)
                trigger->setMessage (juce::MidiMessage (bytes->getData(), (int) bytes->getSize()));

            // The id stays when no snapshot has it: the trigger is kept and
            // written back unchanged.
            trigger->snapshotId = (juce::uint32) (juce::int64) triggerTree.getProperty (snapIdKey, 0);
            // With an unknown id this passes null, and setSnapshot then leaves the id assigned
            // just above in place.
            trigger->setSnapshot (getSnapshotById (trigger->snapshotId));
        }

        triggers.add (trigger);
    }
}
