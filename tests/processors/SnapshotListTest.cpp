/*
 * Runs a TestSnapshotList on a FadingProcessor, with ScriptedSnapshotDialogs giving the answers a
 * user would give and recording the questions and alerts. The tests set the processor's input
 * gain, have the list create, recall, update, delete, paste, save or load snapshots, and then
 * compare gains, names, ids and the current snapshot. A listener counts the list's change
 * messages, and reading that count also resets it, so each check covers the steps since the one
 * before.
 */
#include "TestSnapshots.h"
#include "FadingProcessor.h"

#include "support/TemporarySettings.h"
#include "project/DataModule.h"

#include <gtest/gtest.h>

#include <set>

namespace
{
// Counts the callbacks that arrive, which can be fewer than the changes made, because a
// ChangeBroadcaster merges messages still pending into one.
struct ChangeCounter : juce::ChangeListener
{
    void changeListenerCallback (juce::ChangeBroadcaster*) override { ++count; }
    int count = 0;
};

struct SnapshotListFixture : ::testing::Test
{
    SnapshotListFixture() { list.addChangeListener (&changes); }
    // The body of the destructor runs while all members still exist. The listener is declared
    // after the list and so is destroyed before it; without this call the list would be left with
    // a dangling pointer.
    ~SnapshotListFixture() override { list.removeChangeListener (&changes); }

    // Change messages are asynchronous; this delivers the pending one.
    int changesSent()
    {
        // Delivers on the spot, without a running message loop. Several changes since the last
        // call therefore count as one, and the reset below starts the next count at zero.
        list.dispatchPendingMessages();
        const auto sent = changes.count;
        changes.count = 0;
        return sent;
    }

    // The gain is set first because the new snapshot captures it. Different gains then tell the
    // snapshots apart after sorting.
    void createAt (const juce::String& name, float gain)
    {
        processor.setInputGain (gain);
        list.createSnapshot (name);
    }

    // The order of these members matters: the processor is built from the data and the list from
    // the processor, and destruction runs the other way round.
    TemporarySettings settingsStore;
    ScriptedSnapshotDialogs dialogs;
    DataModule::Ptr data { new DataModule (false) };
    FadingProcessor processor { *data };
    TestSnapshotList list { processor };
    ChangeCounter changes;
};
} // namespace

TEST_F (SnapshotListFixture, CreatedSnapshotsAreSortedByNameWithoutRegardToCase)
{
    processor.setProcessorId (12);
    createAt ("beta", 0.1f);
    createAt ("Alpha", 0.2f);
    createAt ("alpha2", 0.3f);

    EXPECT_EQ (list.getNames(), juce::StringArray ({ "Alpha", "alpha2", "beta" }));
    ASSERT_NE (list.getCurrentSnapshot(), nullptr);
    // The current snapshot is the one created last, not the last one in sorted order.
    EXPECT_EQ (list.getCurrentSnapshot()->getName(), "alpha2");
    EXPECT_EQ (list.getCurrentSnapshot()->getOwnerId(), 12);
    EXPECT_FLOAT_EQ (dynamic_cast<TestSnapshot*> (list.getSnapshot (2))->gain, 0.1f);
    // Three snapshots were created, but their messages were merged into one.
    EXPECT_EQ (changesSent(), 1);
    EXPECT_TRUE (dialogs.questions.isEmpty());

    // An empty name asks, proposing the next number; the answer is sorted in.
    dialogs.nameAnswer = "ALPHA1";
    list.createSnapshot ({});
    // The proposed number is one more than the three snapshots already in the list.
    EXPECT_EQ (dialogs.questions, juce::StringArray ({ "New Snapshot: Snapshot 4" }));
    // This is where ignoring case shows: by character code ALPHA1 would come before Alpha, since
    // 'L' is 76 and 'l' is 108. Without case Alpha is the beginning of ALPHA1 and goes first.
    EXPECT_EQ (list.getNames(), juce::StringArray ({ "Alpha", "ALPHA1", "alpha2", "beta" }));
    EXPECT_EQ (list.getCurrentSnapshot()->getName(), "ALPHA1");
    EXPECT_EQ (changesSent(), 1);

    // Cancelled: nothing changes and nothing is sent.
    dialogs.nameAnswer.reset();
    // With the answer reset, the name dialog counts as cancelled.
    list.createSnapshot ({});
    EXPECT_EQ (list.getNumSnapshots(), 4);
    EXPECT_EQ (list.getCurrentSnapshot()->getName(), "ALPHA1");
    EXPECT_EQ (changesSent(), 0);

    // A rename re-sorts, also after a cancel.
    dialogs.nameAnswer = "aardvark";
    list.renameSnapshot (3);
    EXPECT_EQ (list.getNames(), juce::StringArray ({ "aardvark", "Alpha", "ALPHA1", "alpha2" }));
    EXPECT_TRUE (dialogs.questions.contains ("Rename Snapshot: beta"));
    EXPECT_EQ (changesSent(), 1);
}

TEST_F (SnapshotListFixture, RecallMakesTheSnapshotCurrentAndAnIndexOutsideTheListClearsIt)
{
    createAt ("one", 0.5f);
    createAt ("two", 0.7f);
    changesSent();

    Cue fadingCue;
    processor.setControllingCue (&fadingCue);
    // A gain that neither snapshot holds, so the 0.5 below can come only from the recall.
    processor.setInputGain (1.0f);

    list.recallSnapshot (0);
    EXPECT_FLOAT_EQ (processor.getInputGain(), 0.5f);
    EXPECT_EQ (list.getCurrentSnapshot(), list.getSnapshot (0));
    EXPECT_TRUE (fadingCue.isStopRequested()); // the user's recall wins over the cue
    EXPECT_EQ (changesSent(), 1);

    processor.setInputGain (0.9f);
    // The number of snapshots is the first index outside the list. The current snapshot is cleared
    // and a message is sent, but the processor keeps its gain.
    list.recallSnapshot (list.getNumSnapshots());
    EXPECT_EQ (list.getCurrentSnapshot(), nullptr);
    EXPECT_FLOAT_EQ (processor.getInputGain(), 0.9f);
    EXPECT_EQ (changesSent(), 1);

    // Only a snapshot of this list can be made current.
    TestSnapshot stranger;
    list.setCurrentSnapshot (&stranger);
    EXPECT_EQ (list.getCurrentSnapshot(), nullptr);
    list.setCurrentSnapshot (list.getSnapshot (1));
    EXPECT_EQ (list.getCurrentSnapshot(), list.getSnapshot (1));
    // The cue is local to this test, while the processor belongs to the fixture and outlives it,
    // so the pointer is taken back before the cue is gone.
    processor.setControllingCue (nullptr);
}

TEST_F (SnapshotListFixture, DeletingAsksFirstAndDeletingTheCurrentSnapshotClearsIt)
{
    createAt ("a", 0.1f);
    createAt ("b", 0.2f);
    createAt ("c", 0.3f);
    changesSent();

    // Becomes null when the snapshot is destroyed, which shows that deleting frees the object and
    // does not merely take it off the list.
    juce::WeakReference<SnapshotBase> held (list.getSnapshot (2));
    ASSERT_EQ (list.getCurrentSnapshot(), held.get());

    dialogs.confirmAnswer = false;
    list.deleteSnapshot (2);
    EXPECT_EQ (list.getNumSnapshots(), 3);
    EXPECT_EQ (changesSent(), 0);
    EXPECT_TRUE (dialogs.questions.contains ("Delete Plugin Snapshot: Do you want to delete the Plugin Snapshot c?"));

    dialogs.confirmAnswer = true;
    list.deleteSnapshot (0); // another one: the current one stays
    EXPECT_EQ (list.getCurrentSnapshot(), held.get());
    EXPECT_EQ (changesSent(), 1);

    // Removing a moved the others up: b is now at 0 and c, the current one, at 1.
    list.deleteSnapshot (1);
    EXPECT_EQ (list.getCurrentSnapshot(), nullptr);
    EXPECT_EQ (held.get(), nullptr);
    EXPECT_EQ (list.getNames(), juce::StringArray ({ "b" }));
    EXPECT_EQ (changesSent(), 1);

    // Outside the list: nothing deleted, still sorted and announced.
    list.deleteSnapshot (5);
    EXPECT_EQ (list.getNumSnapshots(), 1);
    EXPECT_EQ (changesSent(), 1);
}

TEST_F (SnapshotListFixture, UpdateAsksWhileTheSettingWantsItAndMakesTheSnapshotCurrentEitherWay)
{
    createAt ("x", 0.1f);
    createAt ("y", 0.2f);
    changesSent();
    // The reference stays valid because this test removes nothing from the list.
    auto& first = *dynamic_cast<TestSnapshot*> (list.getSnapshot (0));

    processor.setInputGain (0.6f);
    dialogs.confirmAnswer = false;
    // Refusing keeps the stored gain of 0.1, yet x becomes current in place of y, which was
    // created last.
    list.updateSnapshot (0, true);
    EXPECT_FLOAT_EQ (first.gain, 0.1f);
    EXPECT_EQ (list.getCurrentSnapshot(), &first);
    EXPECT_EQ (dialogs.questions, juce::StringArray ({ "Update Snapshot: Do you want to update x?" }));

    dialogs.confirmAnswer = true;
    list.updateSnapshot (0, true);
    EXPECT_FLOAT_EQ (first.gain, 0.6f);

    // With the setting off, no question is asked even though the call passes true. The count stays
    // at two: one question refused and one accepted.
    settings::setValue ("PluginSnapshotConfirm", false);
    processor.setInputGain (0.8f);
    list.updateSnapshot (0, true);
    EXPECT_FLOAT_EQ (first.gain, 0.8f);
    EXPECT_EQ (dialogs.questions.size(), 2);

    list.updateSnapshot (2, false); // outside the list
    EXPECT_EQ (list.getCurrentSnapshot(), &first);
    // Covers all the updates above: neither the new gain nor the change of the current snapshot
    // sends a message.
    EXPECT_EQ (changesSent(), 0);
}

TEST_F (SnapshotListFixture, NewSnapshotsGetIdsNoOtherSnapshotOfTheListHas)
{
    // Built far faster than one per millisecond, so the counter repeats.
    for (int i = 0; i < 50; ++i)
        list.createSnapshot ("s" + juce::String (i));

    TestSnapshot source;
    source.setName ("pasted");
    list.pasteSnapshot (&source);
    list.pasteSnapshot (list.getSnapshot (0)); // already in the list: nothing

    // A set drops duplicates, so its size equals the 51 snapshots, 50 created and one pasted, only
    // if all the ids differ.
    std::set<juce::uint32> ids;

    for (int i = 0; i < list.getNumSnapshots(); ++i)
        ids.insert (list.getSnapshot (i)->getUid());

    EXPECT_EQ (list.getNumSnapshots(), 51);
    EXPECT_EQ ((int) ids.size(), 51);

    for (int i = 0; i < list.getNumSnapshots(); ++i)
        EXPECT_EQ (list.getSnapshotById ((int) list.getSnapshot (i)->getUid()), list.getSnapshot (i));

    // A list read back with its stored ids keeps them as they were.
    TestSnapshotList copy (processor);
    copy.readFromValueTree (list.writeToValueTree(), true);
    ASSERT_EQ (copy.getNumSnapshots(), 51);

    for (int i = 0; i < copy.getNumSnapshots(); ++i)
        EXPECT_EQ (copy.getSnapshot (i)->getUid(), list.getSnapshot (i)->getUid());
}

TEST_F (SnapshotListFixture, ASnapshotSavedToAFileLoadsIntoAnotherList)
{
    // juce::TemporaryFile picks a free name without creating the file, so a file that exists later
    // was written by the list. Its destructor deletes the file again.
    juce::TemporaryFile file (".snp2");
    createAt ("kept", 0.35f);
    const auto savedId = list.getSnapshot (0)->getUid();

    // Cancelled: nothing is written.
    list.saveSnapshotToFile (0);
    EXPECT_FALSE (file.getFile().exists());

    // This answer serves the save here and the load further down, which asks for a file too.
    dialogs.fileAnswer = file.getFile();
    list.saveSnapshotToFile (0);
    EXPECT_TRUE (dialogs.questions.contains ("Save Snapshot To File *.snp2"));
    ASSERT_TRUE (file.getFile().existsAsFile());

    // Ids come from the millisecond counter: one made in the same millisecond
    // would rightly push the loaded snapshot's id to the next free number.
    while (juce::Time::getMillisecondCounter() <= savedId)
        juce::Thread::yield();

    TestSnapshotList other (processor);
    other.createSnapshot ("already there");
    SnapshotListBase::loadSnapshotFromFile (other);

    ASSERT_EQ (other.getNumSnapshots(), 2);
    auto& loaded = *dynamic_cast<TestSnapshot*> (other.getSnapshot (1)); // appended, not sorted
    EXPECT_EQ (loaded.getName(), "kept");
    EXPECT_FLOAT_EQ (loaded.gain, 0.35f);
    // The stored id is kept because no snapshot in the other list has it.
    EXPECT_EQ (loaded.getUid(), savedId);
    EXPECT_TRUE (dialogs.alerts.isEmpty());

    // A write that fails is told, and the old file stays.
    dialogs.fileAnswer = file.getFile().getChildFile ("inside-a-file.snp2");
    // The chosen path lies beneath a regular file, where no file can be created, so the write has
    // to fail.
    list.saveSnapshotToFile (0);
    ASSERT_EQ (dialogs.alerts.size(), 1);
    EXPECT_TRUE (dialogs.alerts[0].startsWith ("Save Snapshot To File: The snapshot could not be saved")) << dialogs.alerts[0];
    EXPECT_TRUE (file.getFile().existsAsFile());
}
