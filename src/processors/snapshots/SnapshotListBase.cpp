/*
 * Runs the list operations that do not depend on the kind of snapshot. The list owns its
 * snapshots, and currentSnapshot is a plain pointer to one of them, so it is cleared before its
 * target is deleted. User edits change the list, mark the project through noteEdit and then
 * usually send a change message, while recalling and reading a stored list do not mark it. New
 * entries pass through appendSnapshot, which settles their id, and files pass through one save and
 * one read helper that report failures themselves.
 */
#include "processors/snapshots/SnapshotListBase.h"

#include "processors/KsProcessorBase.h"
#include "processors/snapshots/SnapshotDialogs.h"
#include "project/DataModule.h"
#include "project/KsProject.h"
#include "project/files/FileFailure.h"
#include "storage/SafeValueTreeFile.h"

SnapshotListBase::SnapshotListBase (KsProcessorBase& owningProcessor) : processor (owningProcessor)
{
}

SnapshotListBase::~SnapshotListBase()
{
    currentSnapshot = nullptr;
    snapshots.clear();
}

// A processor's snapshots are saved with it: every edit of them is one the
// save question must not forget.
void SnapshotListBase::noteEdit()
{
    // A processor whose module has no project has nothing to mark.
    if (auto* project = processor.getDataModule().getProject())
        project->setChanged();
}

//==============================================================================
void SnapshotListBase::createSnapshot (const juce::String& name)
{
    auto newName = name;

    if (newName.isEmpty())
    {
        // With four snapshots this proposes "Snapshot 5". The name may already exist after a
        // deletion, which does no harm because snapshots are told apart by id.
        newName = "Snapshot " + juce::String (snapshots.size() + 1);

        // The dialog writes the typed name back into newName. Cancel, or no hook at all, creates
        // nothing.
        if (SnapshotDialogs::askName == nullptr || ! SnapshotDialogs::askName ("New Snapshot", "Snapshot Name:", newName))
            return;
    }

    auto snapshot = createSnapshotObject();

    if (snapshot == nullptr)
        return;

    // A new snapshot has nothing to overwrite, so no confirmation is asked, and the list sends its
    // own message at the end.
    snapshot->capture (processor, false, false);
    snapshot->setName (newName);

    // The pointer stays valid through the sort, which moves pointers and not the snapshots
    // themselves.
    currentSnapshot = &appendSnapshot (std::move (snapshot));
    sortSnapshots();
    noteEdit();
    sendChangeMessage();
}

void SnapshotListBase::updateSnapshot (int index, bool askConfirmation)
{
    if (auto* snapshot = snapshots[index])
    {
        // capture returns no result, so the stored form before and after shows whether anything
        // changed.
        const auto before = snapshot->writeToValueTree();
        snapshot->capture (processor, askConfirmation, false);
        currentSnapshot = snapshot;

        // A capture the user declined leaves the snapshot as it was.
        if (! snapshot->writeToValueTree().isEquivalentTo (before))
            noteEdit();
    }
}

void SnapshotListBase::recallSnapshot (int index)
{
    // Recalling plays the show: what it sets is no edit.
    const KsProject::Playing playing (&processor.getDataModule());

    if (auto* snapshot = snapshots[index])
    {
        // The full state is wanted here: the chunk is loaded and no parameter is filtered out.
        snapshot->recall (processor, true, nullptr);
        currentSnapshot = snapshot;

        // A manual recall wins over a cue that is still fading this processor.
        if (auto* cue = processor.getControllingCue())
            cue->markStopped();
    }
    else
    {
        currentSnapshot = nullptr;
    }

    sendChangeMessage();
}

void SnapshotListBase::deleteSnapshot (int index)
{
    if (auto* snapshot = snapshots[index])
    {
        // Without a hook the snapshot is deleted unasked.
        if (SnapshotDialogs::confirm != nullptr
            && ! SnapshotDialogs::confirm ("Delete Plugin Snapshot", "Do you want to delete the Plugin Snapshot " + snapshot->getName() + "?"))
            return;

        if (snapshot == currentSnapshot)
            currentSnapshot = nullptr;

        // This also deletes the object, so the snapshot pointer must not be used afterwards.
        snapshots.removeObject (snapshot);
        noteEdit();
    }

    sortSnapshots();
    sendChangeMessage();
}

void SnapshotListBase::renameSnapshot (int index)
{
    if (auto* snapshot = snapshots[index])
    {
        // The present name is offered for editing, and the dialog replaces it with the typed one.
        auto newName = snapshot->getName();

        if (SnapshotDialogs::askName != nullptr && SnapshotDialogs::askName ("Rename Snapshot", "Snapshot Name:", newName))
        {
            snapshot->setName (newName);
            noteEdit();
        }
    }

    sortSnapshots();
    sendChangeMessage();
}

SnapshotBase* SnapshotListBase::getSnapshotById (int snapshotId) const
{
    // Ids are unsigned but arrive here as int. An id of 3000000000 comes in as -1294967296, and
    // the cast turns it back before comparing.
    for (auto* snapshot : snapshots)
        if (snapshot->getUid() == (juce::uint32) snapshotId)
            return snapshot;

    return nullptr;
}

void SnapshotListBase::setCurrentSnapshot (SnapshotBase* snapshot)
{
    if (snapshot == nullptr || ! snapshots.contains (snapshot))
        return;

    currentSnapshot = snapshot;
    sendChangeMessage();
}

void SnapshotListBase::loadSnapshotFromFile (SnapshotListBase& list)
{
    if (SnapshotDialogs::chooseFileToOpen == nullptr)
        return;

    const auto file = SnapshotDialogs::chooseFileToOpen ("Load Snapshot From File", snapshotFilePattern);

    if (file != juce::File())
        list.loadSnapshotFile (file);
}

//==============================================================================
SnapshotBase& SnapshotListBase::appendSnapshot (std::unique_ptr<SnapshotBase> snapshot, bool keepStoredId)
{
    jassert (snapshot != nullptr);

    // The id is settled before the snapshot joins the list, so nobody can find it under an id that
    // belongs to another.
    if (! keepStoredId)
        snapshot->uId = findFreeId (snapshot->uId, snapshot.get());

    // Ownership passes to the array; the returned reference holds until the snapshot is removed or
    // the list is cleared.
    return *snapshots.add (snapshot.release());
}

void SnapshotListBase::clearSnapshots()
{
    currentSnapshot = nullptr;
    snapshots.clear();
}

juce::ValueTree SnapshotListBase::writeSnapshots (const juce::Identifier& listType)
{
    juce::ValueTree tree (listType);

    for (auto* snapshot : snapshots)
        tree.appendChild (snapshot->writeToValueTree(), nullptr);

    return tree;
}

void SnapshotListBase::readSnapshots (const juce::ValueTree& tree, const juce::Identifier& snapshotType, bool readUids)
{
    if (! tree.isValid())
        return;

    clearSnapshots();

    for (const auto& child : tree)
    {
        if (! child.hasType (snapshotType))
            continue;

        if (auto snapshot = createSnapshotObject())
        {
            snapshot->readFromValueTree (child, readUids);
            // Without stored ids, snapshots built in the same millisecond start out equal, and
            // appending turns 9000, 9000, 9000 into 9000, 9001, 9002. Stored ids are kept even if
            // two are the same, and getSnapshotById then finds the first.
            appendSnapshot (std::move (snapshot), readUids);
        }
    }

    sendChangeMessage();
}

void SnapshotListBase::sortSnapshots()
{
    // By name in upper case, character by character: a name that is the start
    // of a longer one comes first.
    struct ByName
    {
        static int compareElements (const SnapshotBase* first, const SnapshotBase* second)
        {
            // Digits compare as characters too, so "Snapshot 10" comes before "Snapshot 2".
            return first->getName().toUpperCase().compare (second->getName().toUpperCase());
        }
    };

    ByName comparator;
    // The second argument keeps equal names, such as "Intro" and "INTRO", in their present order.
    snapshots.sort (comparator, true);
}

juce::uint32 SnapshotListBase::findFreeId (juce::uint32 wantedId, const SnapshotBase* ignoring) const
{
    // Snapshots made within one millisecond get the same counter value; the
    // next free number keeps the id close to its time and unique in the list.
    auto isTaken = [this, ignoring] (juce::uint32 candidate)
    {
        for (auto* other : snapshots)
            if (other != ignoring && other->getUid() == candidate)
                return true;

        return false;
    };

    auto id = wantedId;

    // If 5000 and 5001 are taken, a wanted 5000 becomes 5002.
    while (isTaken (id))
        ++id;

    return id;
}

//==============================================================================
bool SnapshotListBase::saveSnapshotTreeToFile (const juce::ValueTree& tree)
{
    if (SnapshotDialogs::chooseFileToSave == nullptr)
        return false;

    const auto file = SnapshotDialogs::chooseFileToSave ("Save Snapshot To File", snapshotFilePattern);

    if (file == juce::File())
        return false;

    juce::String error;

    if (SafeValueTreeFile::write (tree, file, error))
        return true;

    FileFailure::report ("Save Snapshot To File", "The snapshot could not be saved: " + error);
    return false;
}

juce::ValueTree SnapshotListBase::readSnapshotFile (const juce::File& file, const juce::Identifier& expectedType)
{
    juce::String error;
    auto tree = SafeValueTreeFile::read (file, error);

    // Checked only for a valid tree, so that a read failure keeps its own error text.
    if (tree.isValid() && ! tree.hasType (expectedType))
    {
        error = "it holds a \"" + tree.getType().toString() + "\", not a \"" + expectedType.toString() + "\"";
        tree = {};
    }

    // Both failures, an unreadable file and a wrong type, are reported here once; callers only
    // need to test the tree.
    if (! tree.isValid())
        FileFailure::report ("Load Snapshot From File", file.getFileName() + " could not be loaded: " + error);

    return tree;
}
