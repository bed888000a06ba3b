#pragma once

#include "CueList.h"

// Tells the OSC controllers and the main status bar, without payload, that a
// list fired a cue, that the armed list's next cue changed, that a list went
// or that the manager was reset.
class CueListNotifier : public juce::ChangeBroadcaster
{
public:
    ~CueListNotifier() override = default;
};

// Owns every cue list and runs the cue engine: a 5 ms high-resolution timer
// whose tick, holding the cue engine lock, lets every list drain its MIDI
// input and step its running cues.
//
// Threads. Everything but the tick belongs to the message thread. The tick
// runs on the timer's own thread and never waits for the message thread (see
// docs/cue-engine.md), so the message thread may block on the cue engine lock:
// it is held only for a pass over the lists or a short edit. Lists are added
// and removed under the lock; the timer is stopped (which waits for a running
// tick) before the manager goes.
class CueListManager : public juce::ChangeBroadcaster,
                       private juce::HighResolutionTimer
{
public:
    explicit CueListManager (DataModule*);
    ~CueListManager() override;

    void startProcessing();
    void stopProcessing();
    bool isProcessing() const noexcept { return processing; }

    // A new list named "Cue List " and the new number of lists; the first
    // list of an empty manager is armed.
    CueList* addCueList();
    int getNumCueLists() const noexcept { return lists.size(); }
    CueList* getCueList (int index) const noexcept { return lists[index]; }
    void clearCueLists();

    void armCueList (CueList* list, bool arm);
    CueList* getArmedList() const noexcept { return armedList.get(); }
    bool isArmedList (CueList* list) const noexcept { return list != nullptr && list == armedList.get(); }

    void setLastFiredCue (Cue*);
    Cue* getLastFiredCue() const noexcept { return lastFiredCue.get(); }
    juce::String getLastFiredCueName() const;

    CueListNotifier& getCueListNotifier() noexcept { return notifier; }
    void addNotifierListener (juce::ChangeListener*);
    void removeNotifierListener (juce::ChangeListener*);
    void notifyCueListListeners();

    // The cue engine lock: recursive. Lists, groups and triggers take it to
    // change what the tick reads.
    const juce::CriticalSection& getLock() const noexcept { return lock; }

    // Timer thread.
    void hiResTimerCallback() override;

private:
    CueListNotifier notifier;
    juce::OwnedArray<CueList> lists; // message thread, changed under the lock
    std::atomic<int> numLists { 0 }; // read by the tick without the lock
    juce::WeakReference<CueList> armedList; // message thread
    juce::WeakReference<Cue> lastFiredCue; // message thread
    DataModule* const dataModule;
    juce::CriticalSection lock;
    bool processing = false;

    JUCE_DECLARE_NON_COPYABLE (CueListManager)
};
