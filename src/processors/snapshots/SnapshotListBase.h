#pragma once

#include "processors/snapshots/SnapshotBase.h"

#include <memory>

class KsProcessorBase;

// The ordered snapshots of one processor with its current snapshot (the one
// last created, updated, recalled or made current), and the operations of the
// snapshot panel: create, update, recall, rename, delete, save to a file, load
// from a file, paste. The list sorts itself by name, without regard to case,
// after create, rename and delete; reading, pasting and loading a file append
// at the end. Every snapshot that the list adds gets an id that no other
// snapshot of the list carries, so that a cue that stores the id finds the one
// it was made for. Message thread only.
class SnapshotListBase : public juce::ChangeBroadcaster
{
public:
    explicit SnapshotListBase (KsProcessorBase& owningProcessor);
    ~SnapshotListBase() override;

    virtual void pasteSnapshot (SnapshotBase* snapshot) = 0;
    // Captures into the snapshot at the index and makes it current, also when
    // the user declined the confirmation; no sorting, no change message.
    virtual void updateSnapshot (int index, bool askConfirmation);
    // An empty name asks the user for one ("Snapshot <count + 1>" proposed).
    virtual void createSnapshot (const juce::String& name);
    virtual void saveSnapshotToFile (int index) = 0;
    virtual void loadSnapshotFile (const juce::File&) = 0;
    virtual juce::ValueTree writeToValueTree() = 0;
    virtual void readFromValueTree (const juce::ValueTree&, bool readUids) = 0;
    virtual std::unique_ptr<SnapshotBase> createSnapshotObject() = 0;

    // The first snapshot in list order with that id, or null.
    SnapshotBase* getSnapshotById (int snapshotId) const;
    // Recalls the snapshot at the index and makes it current (a cue fading
    // the processor is told to stop); an index outside the list clears the
    // current snapshot. Sends a change message either way.
    void recallSnapshot (int index);
    // Asks first; on OK removes the snapshot (clearing the current one when it
    // was that). Sorts and sends a change message unless the user cancelled.
    void deleteSnapshot (int index);
    // Asks for the new name; sorts and sends a change message, also on Cancel.
    void renameSnapshot (int index);

    int getNumSnapshots() const noexcept { return snapshots.size(); }
    SnapshotBase* getSnapshot (int index) const noexcept { return snapshots[index]; }
    SnapshotBase* getCurrentSnapshot() const noexcept { return currentSnapshot; }
    // Only a snapshot of this list becomes current (with a change message).
    void setCurrentSnapshot (SnapshotBase* snapshot);
    KsProcessorBase& getProcessor() const noexcept { return processor; }

    // Asks for a ".snp2" file ("Load Snapshot From File") and hands it to the
    // list's loadSnapshotFile.
    static void loadSnapshotFromFile (SnapshotListBase& list);

    // The snapshot file: one snapshot's tree in the binary value-tree form.
    static constexpr const char* snapshotFilePattern = "*.snp2";

protected:
    // Appends at the end, without sorting and without a change message. With
    // keepStoredId the snapshot's id stays as it is (a list read from a
    // project, whose cues refer to the stored ids); otherwise an id that
    // another snapshot of the list already has is moved on to a free one.
    SnapshotBase& appendSnapshot (std::unique_ptr<SnapshotBase> snapshot, bool keepStoredId = false);
    // Deletes every snapshot; there is no current snapshot afterwards.
    void clearSnapshots();

    // The list's tree: one child per snapshot, in list order.
    juce::ValueTree writeSnapshots (const juce::Identifier& listType);
    // Replaces every snapshot by the tree's children of the snapshot type
    // (others are skipped), each read by a new snapshot of the list's kind,
    // then sends a change message. An invalid tree changes nothing.
    void readSnapshots (const juce::ValueTree& tree, const juce::Identifier& snapshotType, bool readUids);
    void sortSnapshots();
    // Marks the project changed: the user edited the list.
    void noteEdit();

    // Asks for a ".snp2" file to save to ("Save Snapshot To File") and writes
    // the tree there through a temporary file. A failure is reported to the
    // user (FileFailure) and answered false, as is a cancelled chooser.
    static bool saveSnapshotTreeToFile (const juce::ValueTree& tree);
    // Reads a ".snp2" file that must hold one tree of the expected type. A
    // damaged file or one of another type is reported to the user and gives
    // an invalid tree, so the caller changes nothing.
    static juce::ValueTree readSnapshotFile (const juce::File& file, const juce::Identifier& expectedType);

    juce::OwnedArray<SnapshotBase> snapshots;
    KsProcessorBase& processor;
    SnapshotBase* currentSnapshot = nullptr; // one of snapshots, or null

private:
    juce::uint32 findFreeId (juce::uint32 wantedId, const SnapshotBase* ignoring) const;

    JUCE_DECLARE_NON_COPYABLE (SnapshotListBase)
};
