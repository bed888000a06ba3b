#pragma once

#include "processors/snapshots/GlobalSnapshot.h"
#include "processors/snapshots/GlobalSnapshotFilter.h"
#include "processors/snapshots/GlobalSnapshotListener.h"
#include "processors/snapshots/GlobalSnapshotRecallSteps.h"
#include "processors/LastFirstListenerList.h"
#include "processors/ProcessorAddRemoveListener.h"
#include "engine/midi/MidiListener.h"
#include "engine/midi/MidiMessageFifo.h"

#include <juce_events/juce_events.h>

#include <functional>

class DataModule;
class UiComponent;

// The project's global snapshots in the user's order, with the current one,
// the default filter that new snapshots copy, and the MIDI triggers that
// recall snapshots. Stored in the project child "GlobalSnapshots".
//
// Threads: only midiMessageReceived runs on the MIDI input threads; it pushes
// into `midiFifo` (serialised writers, lock-free reader) and nothing else. A
// 100 ms timer on the message thread drains the FIFO and fires the triggers.
// Everything else, every listener call included, is message thread only.
class GlobalSnapshotList : public MidiListener,
                           public juce::Timer,
                           public juce::ChangeListener,
                           public ProcessorAddRemoveListener
{
public:
    // One MIDI message that recalls one snapshot. The snapshot's id is kept
    // when the snapshot goes, so a trigger read from a file is written back
    // as it was.
    class GlobalSnapshotMidiTrigger
    {
    public:
        virtual ~GlobalSnapshotMidiTrigger() = default;

        void setSnapshot (GlobalSnapshot* newSnapshot);
        GlobalSnapshot* getSnapshot() const { return snapshot.get(); }
        juce::uint32 getSnapshotId() const noexcept { return snapshotId; }
        void setMessage (const juce::MidiMessage& newMessage) { message = newMessage; }
        const juce::MidiMessage& getMessage() const noexcept { return message; }

    private:
        friend class GlobalSnapshotList; // reads the stored id

        juce::uint32 snapshotId = 0;
        juce::MidiMessage message;
        juce::WeakReference<GlobalSnapshot> snapshot;
    };

    GlobalSnapshotList (DataModule* dataModule, UiComponent* uiComponent);
    ~GlobalSnapshotList() override;

    // The name prompt; tests and tools without a user answer it instead.
    std::function<bool (const juce::String& title, const juce::String& label, juce::String& name)> askForName;

    void addListener (GlobalSnapshotListener*);
    void removeListener (GlobalSnapshotListener*);

    int getNumSnapshots() const noexcept { return snapshots.size(); }
    GlobalSnapshot* getSnapshot (int index) const noexcept { return snapshots[index]; }
    int indexOf (const GlobalSnapshot* snapshot) const { return snapshots.indexOf (snapshot); }
    int indexOfId (juce::uint32 snapshotId) const;
    GlobalSnapshot* getSnapshotById (juce::uint32 snapshotId) const;
    GlobalSnapshot* getCurrentSnapshot() const { return current.get(); }

    GlobalSnapshotFilter& getDefaultFilter() noexcept { return defaultFilter; }
    void setDefaultFilter (const GlobalSnapshotFilter* filter);

    // An empty name asks the user, preset with "Snapshot " + (count + 1);
    // Cancel creates nothing. Returns the new snapshot or null.
    GlobalSnapshot* createSnapshotWithDialog (const juce::String& name);
    void updateSnapshot (GlobalSnapshot*);
    void updateCurrentSnapshot();
    void showRenameDialog (GlobalSnapshot*, const juce::String& name);
    void removeSnapshot (GlobalSnapshot*);
    void moveSnapshot (GlobalSnapshot*, int newIndex);
    void clearAll();

    // A large rig's recall is paced over the following audio blocks (see
    // GlobalSnapshotRecallSteps); the snapshot is current from the request on and
    // the listeners hear of the recall once it is applied. Recalls asked for
    // meanwhile follow in order.
    void recallSnapshot (GlobalSnapshot*);
    // The whole recall before returning, after any paced one still under way
    // (a project's load, whose state snapshot lives only for the call).
    void recallSnapshotAtOnce (GlobalSnapshot*);
    bool isRecalling() const noexcept { return pacedRecalls.isRecalling(); }
    // The rest of every paced recall, now: before the rig is captured, so
    // that no half-recalled rig is stored.
    void finishRecalls() { pacedRecalls.finishAll(); }
    void recallSnapshotByIndex (int index);
    void recallSnapshotById (juce::uint32 snapshotId);
    void recallSnapshotByName (const juce::String& name);
    void recallNextSnapshot();
    void recallPreviousSnapshot();
    void setCurrentSnapshot (GlobalSnapshot*);
    void clearCurrentSnapshot() { setCurrentSnapshot (nullptr); }

    // Triggers. With null, findTrigger and removeTriggersOf mean the triggers
    // whose snapshot is gone.
    void setTrigger (const juce::MidiMessage&, GlobalSnapshot*);
    GlobalSnapshotMidiTrigger* findTrigger (GlobalSnapshot*) const;
    void removeTriggersOf (GlobalSnapshot*);
    int getNumTriggers() const noexcept { return triggers.size(); }
    GlobalSnapshotMidiTrigger* getTrigger (int index) const noexcept { return triggers[index]; }

    void registerAsMidiListener();

    // MidiListener: MIDI input threads.
    void midiMessageReceived (MidiInputDevice* source, const juce::MidiMessage&) override;
    // Timer: fires the triggers of every message that arrived meanwhile.
    void timerCallback() override;
    // ChangeListener: the MIDI handler changed its inputs.
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    // ProcessorAddRemoveListener
    void processorAdded (std::shared_ptr<KsProcessorBase>) override {}
    void processorRemoved (KsProcessorBase*) override;
    void processorInserted (KsProcessorBase*) override;
    void chainAddedByUser (ProcessorChain*) override;

    void saveToValueTree (juce::ValueTree& target) const;
    void loadFromValueTree (const juce::ValueTree& stored);

    // Tells every listener that a snapshot changed (its filter, its content).
    void sendSnapshotChanged();

private:
    template <typename Function>
    void callListeners (Function&& function) { listeners.call (std::forward<Function> (function)); }
    void applyChainFilterState (KsProcessorBase* plugin);
    void announceRecall (GlobalSnapshot& recalled);
    void noteEdit();

    DataModule* dataModule;
    UiComponent* uiComponent;
    juce::WeakReference<GlobalSnapshot> current;
    juce::OwnedArray<GlobalSnapshot> snapshots;
    LastFirstListenerList<GlobalSnapshotListener> listeners;
    GlobalSnapshotFilter defaultFilter;
    juce::OwnedArray<GlobalSnapshotMidiTrigger> triggers;
    MidiMessageFifo midiFifo; // MIDI input threads write, the timer reads
    PacedGlobalSnapshotRecalls pacedRecalls;

    JUCE_DECLARE_NON_COPYABLE (GlobalSnapshotList)
};
