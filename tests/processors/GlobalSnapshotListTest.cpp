/*
 * Covers the list of global snapshots: creating, naming, ordering, recalling, MIDI triggers,
 * storage and processors that come and go. Each test builds a ListRig, which supplies the data
 * module and answers the name dialog from a script. Where notifications matter, a
 * SnapshotListRecorder turns them into a log, so their order is checked too. A recorder is removed
 * from the list before it goes out of scope, as the list would otherwise keep a dangling listener.
 * Triggers work in two steps: an incoming message is only noted, and the recall follows on the
 * timer callback.
 */
#include "engine/AudioCore.h"
#include "processors/chains/ChainManager.h"
#include "processors/snapshots/GlobalSnapshotList.h"
#include "processors/chains/ProcessorChain.h"
#include "project/DataModule.h"
#include "project/KsProject.h"
#include "support/TemporarySettings.h"

#include <gtest/gtest.h>

#include <set>
#include <thread>
#include <vector>

using Keys = GlobalSnapshotFilter::Keys;

namespace
{
// Writes every call as one line, so a test compares the whole sequence.
struct SnapshotListRecorder : GlobalSnapshotListener
{
    void globalSnapshotAdded (GlobalSnapshot* s) override { log.add ("added " + s->getName()); }
    // The name is read inside the callback, so a removed snapshot must still be alive while its
    // listeners are told.
    void globalSnapshotRemoved (GlobalSnapshot* s) override { log.add ("removed " + s->getName()); }
    void globalSnapshotChanged() override { log.add ("changed"); }
    void globalSnapshotsCleared() override { log.add ("cleared"); }
    void globalSnapshotRecalled (GlobalSnapshot* s, int index) override { log.add ("recalled " + s->getName() + " " + juce::String (index)); }
    void globalSnapshotMoved() override { log.add ("moved"); }
    void globalSnapshotRenamed (int index, juce::String name) override { log.add ("renamed " + juce::String (index) + " " + name); }

    juce::StringArray log;
};

// A data module with an empty snapshot list and a scripted name dialog. The dialog callback
// captures this, so a rig must not be copied or moved.
struct ListRig
{
    ListRig()
    {
        // Has to come first, because list() dereferences the pointer that this call sets up.
        data->createGlobalSnapshotList (nullptr);
        list().askForName = [this] (const juce::String& title, const juce::String& label, juce::String& name)
        {
            // Logged before the answer overwrites name, so the entry shows the name the list
            // suggested.
            asked.add (title + "|" + label + "|" + name);

            if (answer.isEmpty())
                return false;

            // The parameter works both ways: the suggestion comes in, the user's text goes out,
            // and returning true accepts it.
            name = answer;
            return true;
        };
    }

    GlobalSnapshotList& list() { return *data->getGlobalSnapshotList(); }

    // With a non-empty name the dialog is skipped; the new snapshot also becomes the current one.
    GlobalSnapshot* add (const juce::String& name) { return list().createSnapshotWithDialog (name); }

    juce::StringArray names()
    {
        juce::StringArray result;

        for (int i = 0; i < list().getNumSnapshots(); ++i)
            result.add (list().getSnapshot (i)->getName());

        return result;
    }

    // Declared before data, so the settings exist before the data module is built and outlast it.
    TemporarySettings settings;
    DataModule::Ptr data { new DataModule (false) };
    juce::StringArray asked;
    juce::String answer; // empty: the user cancels
};
} // namespace

TEST (GlobalSnapshotList, TheDefaultFilterLeavesLayoutConnectionsAndChainOrderAlone)
{
    ListRig rig;
    auto& filter = rig.list().getDefaultFilter();

    juce::StringArray set;

    for (auto& key : Keys::all())
        if (filter.isFiltered (key))
            set.add (key.toString());

    // The names appear in the order of Keys::all(), so reordering the keys changes this string as
    // well.
    EXPECT_EQ (set.joinIntoString (","), "chainOrder,midiPatch,audioPatch,workspace");

    auto* snapshot = rig.add ("A");
    // The new snapshot starts with the same flags as the default filter.
    EXPECT_TRUE (snapshot->getFilter().getState().isEquivalentTo (filter.getState()));
    EXPECT_TRUE (snapshot->isCurrent());
}

TEST (GlobalSnapshotList, AnEmptyNameIsAskedForAndCancelCreatesNothing)
{
    ListRig rig;
    SnapshotListRecorder recorder;

    // Added before the recorder is attached, which keeps these three out of the log.
    for (auto name : { "A", "B", "C" })
        rig.add (name);

    rig.list().addListener (&recorder);
    EXPECT_EQ (rig.list().createSnapshotWithDialog ({}), nullptr);
    // The suggested number is the count plus one: three snapshots give "Snapshot 4".
    EXPECT_EQ (rig.asked.joinIntoString (";"), "New Global Snapshot|Snapshot Name:|Snapshot 4");
    EXPECT_EQ (rig.list().getNumSnapshots(), 3);
    EXPECT_TRUE (recorder.log.isEmpty());

    rig.answer = "Verse";
    auto* verse = rig.list().createSnapshotWithDialog ({});
    ASSERT_NE (verse, nullptr);
    EXPECT_EQ (rig.names().joinIntoString (","), "A,B,C,Verse");
    // Taking the default filter is announced as a change of the new snapshot.
    EXPECT_EQ (recorder.log.joinIntoString (";"), "changed;added Verse");
    EXPECT_TRUE (verse->isCurrent());
    // Index 2 is C, which was current until Verse was created and took over.
    EXPECT_FALSE (rig.list().getSnapshot (2)->isCurrent());
    rig.list().removeListener (&recorder);
}

TEST (GlobalSnapshotList, RenamingAsksOnlyForAnEmptyName)
{
    ListRig rig;
    auto* a = rig.add ("A");
    rig.add ("B");
    SnapshotListRecorder recorder;
    rig.list().addListener (&recorder);

    // The rig's answer is empty, so the dialog is shown with the present name as its suggestion
    // and then counts as cancelled.
    rig.list().showRenameDialog (a, {});
    EXPECT_EQ (rig.asked.joinIntoString (";"), "Rename Global Snapshot|New Name|A");
    EXPECT_TRUE (recorder.log.isEmpty());

    rig.list().showRenameDialog (a, "Intro");
    EXPECT_EQ (a->getName(), "Intro");
    EXPECT_EQ (recorder.log.joinIntoString (";"), "changed;renamed 0 Intro");
    // A null snapshot must be tolerated; there is nothing to check beyond the call returning.
    rig.list().showRenameDialog (nullptr, "X");
    rig.list().removeListener (&recorder);
}

TEST (GlobalSnapshotList, RemovingRenumbersThePlaceItLeft)
{
    ListRig rig;
    rig.add ("A");
    auto* b = rig.add ("B");
    rig.add ("C");
    // Bound to B so that the trigger count further down shows the trigger going together with its
    // snapshot.
    rig.list().setTrigger (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), b);
    SnapshotListRecorder recorder;
    rig.list().addListener (&recorder);

    rig.list().removeSnapshot (b);
    // C slides from place 2 to place 1 and is announced with a label made from its new place, 1 +
    // 1 = 2. Its own name stays "C", as the next check shows.
    EXPECT_EQ (recorder.log.joinIntoString (";"), "removed B;renamed 1 Snapshot 2");
    EXPECT_EQ (rig.names().joinIntoString (","), "A,C");
    EXPECT_EQ (rig.list().getNumTriggers(), 0);
    // The current snapshot is followed as an object, not as an index, so C stays current although
    // its place changed.
    EXPECT_EQ (rig.list().getCurrentSnapshot(), rig.list().getSnapshot (1)); // C was current
    rig.list().removeListener (&recorder);
}

TEST (GlobalSnapshotList, MovingClampsToTheEndAndAlwaysAnnounces)
{
    ListRig rig;
    auto* a = rig.add ("A");
    rig.add ("B");
    auto* c = rig.add ("C");
    SnapshotListRecorder recorder;
    rig.list().addListener (&recorder);

    // Index 10 lies beyond the end and is clamped to the last place: A,B,C becomes B,C,A.
    rig.list().moveSnapshot (a, 10);
    EXPECT_EQ (rig.names().joinIntoString (","), "B,C,A");
    // -1 means the end as well, so C moves behind A.
    rig.list().moveSnapshot (c, -1);
    EXPECT_EQ (rig.names().joinIntoString (","), "B,A,C");
    rig.list().moveSnapshot (c, 0);
    EXPECT_EQ (rig.names().joinIntoString (","), "C,B,A");
    // C is already first, so the order stays, yet the call is still announced; that makes the
    // fourth "moved" below.
    rig.list().moveSnapshot (c, 0);
    EXPECT_EQ (rig.names().joinIntoString (","), "C,B,A");
    EXPECT_EQ (recorder.log.joinIntoString (";"), "moved;moved;moved;moved");
    rig.list().removeListener (&recorder);
}

TEST (GlobalSnapshotList, RecallByNameIndexIdNextAndPrevious)
{
    ListRig rig;
    auto* intro = rig.add ("Intro");
    // Shares its name with the first snapshot on purpose, to show which one a recall by name
    // picks.
    auto* second = rig.add ("Intro");
    auto* last = rig.add ("Outro");
    SnapshotListRecorder recorder;
    rig.list().addListener (&recorder);

    // Names are matched with their case, and a name that is not found does nothing, not even a
    // notification.
    rig.list().recallSnapshotByName ("intro");
    EXPECT_TRUE (recorder.log.isEmpty());
    rig.list().recallSnapshotByName ("Intro");
    // Of two equal names the first in list order wins, hence index 0.
    EXPECT_EQ (recorder.log.joinIntoString (";"), "changed;recalled Intro 0");
    EXPECT_EQ (rig.list().getCurrentSnapshot(), intro);

    // Next goes by place, so it reaches the second "Intro" that a recall by name cannot.
    rig.list().recallNextSnapshot();
    EXPECT_EQ (rig.list().getCurrentSnapshot(), second);
    rig.list().recallSnapshotById (last->getId());
    rig.list().recallNextSnapshot(); // no wrap-around
    EXPECT_EQ (rig.list().getCurrentSnapshot(), last);
    EXPECT_TRUE (last->isCurrent());
    EXPECT_FALSE (second->isCurrent());

    rig.list().clearCurrentSnapshot();
    // With no current snapshot, stepping back lands on the first one, and a further step stays
    // there.
    rig.list().recallPreviousSnapshot();
    EXPECT_EQ (rig.list().getCurrentSnapshot(), intro);
    rig.list().recallPreviousSnapshot();
    EXPECT_EQ (rig.list().getCurrentSnapshot(), intro);

    // A snapshot outside the list (the project's state snapshot) counts as -1.
    GlobalSnapshot outside (rig.data.get(), nullptr, nullptr);
    recorder.log.clear();
    rig.list().recallSnapshot (&outside);
    // The outside snapshot has no name, which leaves two spaces in front of the -1.
    EXPECT_EQ (recorder.log.joinIntoString (";"), "changed;recalled  -1");
    // There is no place before -1, so the current snapshot stays as it is.
    rig.list().recallPreviousSnapshot();
    EXPECT_EQ (rig.list().getCurrentSnapshot(), &outside);
    // From -1 the next place is 0, which is intro. This also moves the list off a local object
    // that is destroyed before the rig.
    rig.list().recallNextSnapshot();
    EXPECT_EQ (rig.list().getCurrentSnapshot(), intro);

    // Three snapshots take indexes 0 to 2, so 3 is just past the end, and id 0 is never given to a
    // new snapshot. Both calls are ignored.
    rig.list().recallSnapshotByIndex (3);
    rig.list().recallSnapshotById (0);
    EXPECT_EQ (rig.list().getCurrentSnapshot(), intro);
    rig.list().removeListener (&recorder);
}

TEST (GlobalSnapshotList, NewSnapshotIdsAreUniqueAndNeverZero)
{
    ListRig rig;
    // A set drops duplicates, so a size of 200 after 200 inserts proves that the ids differ.
    std::set<juce::uint32> ids;

    for (int i = 0; i < 200; ++i)
        ids.insert (rig.add ("S" + juce::String (i))->getId());

    EXPECT_EQ (ids.size(), 200u);
    // Zero is what a snapshot with an unreadable stored id ends up with, so a new one must not use
    // it.
    EXPECT_EQ (ids.count (0u), 0u);
}

TEST (GlobalSnapshotList, TriggersFireOnTheirMessageOnly)
{
    ListRig rig;
    auto* noteSnapshot = rig.add ("Note");
    auto* controllerSnapshot = rig.add ("CC");
    // Stored with velocity 100, while the cases below fire at 1 and 127: a note trigger compares
    // channel and note, not velocity.
    rig.list().setTrigger (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), noteSnapshot);
    // For a controller the value does count: 127 fires and 0 does not.
    rig.list().setTrigger (juce::MidiMessage::controllerEvent (1, 20, 127), controllerSnapshot);
    rig.list().clearCurrentSnapshot();

    // A null snapshot in a row means that the message must not recall anything.
    struct { juce::MidiMessage incoming; GlobalSnapshot* recalled; const char* what; } cases[] = {
        { juce::MidiMessage::noteOn (1, 60, (juce::uint8) 1), noteSnapshot, "note-on, any velocity above 0" },
        { juce::MidiMessage::noteOn (1, 60, (juce::uint8) 127), noteSnapshot, "note-on, full velocity" },
        { juce::MidiMessage::noteOn (2, 60, (juce::uint8) 100), nullptr, "note-on on channel 2" },
        { juce::MidiMessage::noteOn (1, 60, (juce::uint8) 0), nullptr, "note-on with velocity 0" },
        { juce::MidiMessage::noteOff (1, 60), nullptr, "note-off" },
        { juce::MidiMessage::noteOn (1, 61, (juce::uint8) 100), nullptr, "another note" },
        { juce::MidiMessage::controllerEvent (1, 20, 127), controllerSnapshot, "CC20=127" },
        { juce::MidiMessage::controllerEvent (1, 20, 0), nullptr, "CC20=0" },
    };

    for (auto& c : cases)
    {
        // Without this, a recall from the row before would still be current and could spoil or
        // fake the result of this one.
        rig.list().clearCurrentSnapshot();
        rig.list().midiMessageReceived (nullptr, c.incoming);
        EXPECT_EQ (rig.list().getCurrentSnapshot(), nullptr) << "fires only on the timer: " << c.what;
        // Called by hand, so the test needs neither a running message loop nor a wait.
        rig.list().timerCallback();
        EXPECT_EQ (rig.list().getCurrentSnapshot(), c.recalled) << c.what;
    }

    // One trigger per snapshot through setTrigger: the message is replaced.
    rig.list().setTrigger (juce::MidiMessage::programChange (3, 5), noteSnapshot);
    // Still one for the note snapshot and one for the controller snapshot; a second trigger for
    // the same snapshot would make three.
    EXPECT_EQ (rig.list().getNumTriggers(), 2);
    EXPECT_TRUE (rig.list().findTrigger (noteSnapshot)->getMessage().isProgramChange());
}

TEST (GlobalSnapshotList, TriggersArriveFromTheMidiInputsThroughTheTimer)
{
    ListRig rig;
    auto* snapshot = rig.add ("Go");
    rig.list().setTrigger (juce::MidiMessage::controllerEvent (16, 7, 64), snapshot);
    rig.list().clearCurrentSnapshot();

    // Several input threads at once, as with "All input devices".
    std::vector<std::thread> inputs;

    // The threads send 4 x 50 = 200 note-ons on channels 1 to 4, none of which matches the
    // controller trigger. t is captured by value because the loop goes on changing it.
    for (int t = 0; t < 4; ++t)
        inputs.emplace_back ([&rig, t]
        {
            for (int i = 0; i < 50; ++i)
                rig.list().midiMessageReceived (nullptr, juce::MidiMessage::noteOn (1 + t, 30 + (i % 40), (juce::uint8) 90));
        });

    // Joining first makes the matching message arrive last, behind the 200 others, and ends every
    // use of rig by the threads.
    for (auto& input : inputs)
        input.join();

    rig.list().midiMessageReceived (nullptr, juce::MidiMessage::controllerEvent (16, 7, 64));
    // The timer runs only while messages are dispatched; here it has to fire by itself, unlike in
    // the test above.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (350);
    EXPECT_EQ (rig.list().getCurrentSnapshot(), snapshot);
}

TEST (GlobalSnapshotList, StoredFormKeepsSnapshotsTheDefaultFilterAndOrphanedTriggers)
{
    ListRig rig;
    auto* a = rig.add ("A");
    auto* b = rig.add ("B");
    rig.list().getDefaultFilter().setFiltered (Keys::tempoSync, true);
    rig.list().getDefaultFilter().setName ("Default");
    rig.list().setTrigger (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), a);
    rig.list().setTrigger (juce::MidiMessage::controllerEvent (2, 20, 127), b);
    // Read before the removal, after which b must no longer be used.
    const auto bId = b->getId();
    rig.list().removeSnapshot (b);
    // Removing B took its trigger along, so an orphan can only be built by hand in the stored
    // tree.
    EXPECT_EQ (rig.list().getNumTriggers(), 1);

    // A trigger whose snapshot is gone, as an older file can hold it.
    juce::ValueTree stored ("GlobalSnapshots");
    rig.list().saveToValueTree (stored);
    juce::ValueTree orphan ("GlobalSnapshotTrigger");
    // juce::var has no unsigned 32-bit type; the wider signed one holds every id without turning
    // it negative.
    orphan.setProperty ("snapId", (juce::int64) bId, nullptr);
    // The raw form of the message B's trigger had: controller 20 with value 127 on channel 2.
    const juce::uint8 bytes[] = { 0xb1, 20, 127 };
    orphan.setProperty ("triggerMessage", juce::MemoryBlock (bytes, sizeof (bytes)), nullptr);
    stored.getChildWithName ("GlobalSnapshotTriggers").appendChild (orphan, nullptr);

    // The order is fixed: the snapshots, then the default filter, then the triggers.
    ASSERT_EQ (stored.getNumChildren(), 3);
    EXPECT_TRUE (stored.getChild (0).hasType ("GlobalSnapshot"));
    EXPECT_TRUE (stored.getChild (1).hasType ("GlobalSnapshotFilter"));
    EXPECT_TRUE (stored.getChild (2).hasType ("GlobalSnapshotTriggers"));

    ListRig other;
    SnapshotListRecorder recorder;
    other.list().addListener (&recorder);
    other.list().loadFromValueTree (stored);
    // The stored filter announces itself as it is read, then the snapshot does.
    EXPECT_EQ (recorder.log.joinIntoString (";"), "changed;changed;added A;renamed 0 A");
    other.list().removeListener (&recorder);

    ASSERT_EQ (other.list().getNumSnapshots(), 1);
    auto* loadedA = other.list().getSnapshot (0);
    // Ids must survive storage, because a trigger finds its snapshot again through the id.
    EXPECT_EQ (loadedA->getId(), a->getId());
    // Loading makes no snapshot current, whereas creating one does.
    EXPECT_EQ (other.list().getCurrentSnapshot(), nullptr);
    EXPECT_TRUE (other.list().getDefaultFilter().isFiltered (Keys::tempoSync));
    EXPECT_EQ (other.list().getDefaultFilter().getName(), "Default");

    ASSERT_EQ (other.list().getNumTriggers(), 2);
    EXPECT_EQ (other.list().getTrigger (0)->getSnapshot(), loadedA);
    auto* orphaned = other.list().getTrigger (1);
    EXPECT_EQ (orphaned->getSnapshot(), nullptr);
    EXPECT_EQ (orphaned->getSnapshotId(), bId);
    // An orphan holds a null snapshot, so a search for null finds it.
    EXPECT_EQ (other.list().findTrigger (nullptr), orphaned);

    // It never fires, and it is written back as it was read.
    other.list().midiMessageReceived (nullptr, juce::MidiMessage::controllerEvent (2, 20, 127));
    other.list().timerCallback();
    EXPECT_EQ (other.list().getCurrentSnapshot(), nullptr);

    juce::ValueTree again ("GlobalSnapshots");
    other.list().saveToValueTree (again);
    // Equal trees mean that the orphan's id was written back although no snapshot has it.
    EXPECT_TRUE (again.getChildWithName ("GlobalSnapshotTriggers").isEquivalentTo (stored.getChildWithName ("GlobalSnapshotTriggers")));
}

TEST (GlobalSnapshotList, DamagedStoredTreesLoadWithDefaults)
{
    ListRig rig;
    juce::ValueTree stored ("GlobalSnapshots");
    stored.appendChild (juce::ValueTree ("GlobalSnapshot"), nullptr); // empty snapshot
    juce::ValueTree odd ("GlobalSnapshot");
    // Text without digits converts to 0, which is the id expected below; likewise "fast" becomes a
    // tempo of 0.0.
    odd.setProperty ("GSid", "not a number", nullptr);
    // A number is accepted as a name and read as the text "5".
    odd.setProperty ("GSname", 5, nullptr);
    odd.setProperty ("GSupdateTime", juce::var (juce::Array<juce::var> { 1 }), nullptr);
    juce::ValueTree tempo ("TempoAndSync");
    tempo.setProperty ("Tempo", "fast", nullptr);
    tempo.setProperty ("TimeSigNum", "seven", nullptr);
    odd.appendChild (tempo, nullptr);
    juce::ValueTree patch ("AudioPatch");
    patch.appendChild (juce::ValueTree ("garbage"), nullptr);
    odd.appendChild (patch, nullptr);
    // Carries no state and no name, so the snapshot's filter gets the fallback name "Filter".
    odd.appendChild (juce::ValueTree ("GlobalSnapshotFilter"), nullptr);
    stored.appendChild (odd, nullptr);
    // A child of unknown type is passed over: the list ends up with two snapshots.
    stored.appendChild (juce::ValueTree ("SomethingElse"), nullptr);

    juce::ValueTree triggers ("GlobalSnapshotTriggers");
    juce::ValueTree noBytes ("GlobalSnapshotTrigger");
    // Text where binary data is expected. The entry is then ignored as a whole, so even its valid
    // id 77 is not taken and reads as 0.
    noBytes.setProperty ("triggerMessage", "90 3c 64", nullptr);
    noBytes.setProperty ("snapId", 77, nullptr);
    triggers.appendChild (noBytes, nullptr);
    // The entry's type is wrong too, yet it still counts as a trigger, which is why two are
    // expected.
    juce::ValueTree oneByte ("X");
    // A note-on status byte without its two data bytes is no complete message, so the default one
    // stays.
    const juce::uint8 lone[] = { 0x90 };
    oneByte.setProperty ("triggerMessage", juce::MemoryBlock (lone, 1), nullptr);
    triggers.appendChild (oneByte, nullptr);
    stored.appendChild (triggers, nullptr);

    rig.list().loadFromValueTree (stored);
    ASSERT_EQ (rig.list().getNumSnapshots(), 2);
    auto* damaged = rig.list().getSnapshot (1);
    EXPECT_EQ (damaged->getId(), 0u);
    EXPECT_EQ (damaged->getName(), "5");
    EXPECT_EQ (damaged->getTempo(), 0.0);
    EXPECT_EQ (damaged->getFilter().getName(), "Filter");

    ASSERT_EQ (rig.list().getNumTriggers(), 2);
    EXPECT_EQ (rig.list().getTrigger (0)->getSnapshotId(), 0u);          // nothing taken
    EXPECT_EQ (rig.list().getTrigger (0)->getMessage().getRawDataSize(), 2); // the default message
    EXPECT_EQ (rig.list().getTrigger (1)->getMessage().getRawDataSize(), 2);

    // Recalling what was read does no harm either.
    rig.list().recallSnapshotByIndex (1);
    rig.list().recallSnapshotByIndex (0);
    // An invalid tree neither adds nor clears anything.
    rig.list().loadFromValueTree (juce::ValueTree());
    EXPECT_EQ (rig.list().getNumSnapshots(), 2);

    SnapshotListRecorder recorder;
    rig.list().addListener (&recorder);
    rig.list().clearAll();
    // Clearing sends a single notification and no "removed" for each snapshot.
    EXPECT_EQ (recorder.log.joinIntoString (";"), "cleared");
    EXPECT_EQ (rig.list().getNumTriggers(), 0);
    // The default filter still has its workspace flag after the clearing.
    EXPECT_TRUE (rig.list().getDefaultFilter().isFiltered (Keys::workspace));
    rig.list().removeListener (&recorder);
}

TEST (GlobalSnapshotList, ProcessorsComingAndGoing)
{
    ListRig rig;
    auto* chains = rig.data->getAudioCore()->getChainManager();
    auto chain = chains->createChain ("Vocals");
    const auto chainId = chain->getProcessorId();

    // Entries as a stored project holds them; with a plug-in missing they stay.
    juce::ValueTree snapshotTree ("GlobalSnapshot");
    snapshotTree.setProperty ("GSname", "Stored", nullptr);
    juce::ValueTree chainsTree ("Chains");
    juce::ValueTree chainEntry ("Chain");
    chainEntry.setProperty ("ChainId", chainId, nullptr);
    chainsTree.appendChild (chainEntry, nullptr);
    juce::ValueTree gone ("Chain");
    // An id that no chain in this project has.
    gone.setProperty ("ChainId", 999999, nullptr);
    chainsTree.appendChild (gone, nullptr);
    snapshotTree.appendChild (chainsTree, nullptr);
    juce::ValueTree stored ("GlobalSnapshots");
    stored.appendChild (snapshotTree, nullptr);

    // While a plug-in is missing, an unknown id may belong to it, so both entries are kept.
    rig.data->getProject()->setPluginMissing (true);
    rig.list().loadFromValueTree (stored);
    EXPECT_EQ (rig.list().getSnapshot (0)->getChainEntries().size(), 2);

    rig.data->getProject()->setPluginMissing (false);
    // Loading appends to the list, so the same stored tree now yields a second snapshot at index
    // 1.
    rig.list().loadFromValueTree (stored);
    auto* snapshot = rig.list().getSnapshot (1);
    // With no plug-in missing, the entry for 999999 is dropped and the one for the real chain
    // remains.
    ASSERT_EQ (snapshot->getChainEntries().size(), 1);
    EXPECT_TRUE (snapshot->containsProcessor (chain.get()));

    // Removal deletes the entries but keeps the filter item.
    snapshot->getFilter().setProcessorFiltered (chainId, true);
    // Only the notification is sent; the chain itself lives on, so its pointer can still be used
    // in the checks.
    rig.list().processorRemoved (chain.get());
    EXPECT_FALSE (snapshot->containsProcessor (chain.get()));
    // The first snapshot loses its entry for this chain too and goes from 2 to 1, keeping the
    // unknown id.
    EXPECT_EQ (rig.list().getSnapshot (0)->getChainEntries().size(), 1);
    EXPECT_TRUE (snapshot->getFilter().isProcessorFiltered (chainId));

    // New processors and the "defaultGsFilterState" setting.
    auto added = chains->createChain ("Keys");
    rig.list().chainAddedByUser (added.get());
    rig.list().processorInserted (added.get());
    // The setting has not been changed to "Filtered" yet, so a new chain is recalled.
    EXPECT_FALSE (snapshot->getFilter().isProcessorFiltered (added->getProcessorId()));

    rig.settings.get().setValue ("defaultGsFilterState", "Filtered");
    // The same chain is announced again and now gets filtered, so the setting is read at each call
    // and not once at start.
    rig.list().chainAddedByUser (added.get());
    EXPECT_TRUE (snapshot->getFilter().isProcessorFiltered (added->getProcessorId()));
    // The setting reaches the filters of the snapshots, not the default filter for future ones.
    EXPECT_FALSE (rig.list().getDefaultFilter().isProcessorFiltered (added->getProcessorId()));
}
