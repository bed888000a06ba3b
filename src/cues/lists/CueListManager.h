#pragma once

#include "cues/lists/CueList.h"
#include "cues/lists/CueTimer.h"
#include "cues/osc/OSCCueSender.h"
#include "engine/midi/MidiShowControlMessage.h"

#include <functional>

// Tells the OSC controllers and the main status bar, without payload, that a
// list fired a cue, that the armed list's next cue changed, that a list went
// or that the manager was reset.
class CueListNotifier : public juce::ChangeBroadcaster
{
public:
    ~CueListNotifier() override = default;
};

// Owns every cue list and runs the cue engine: a 5 ms timer at real-time
// priority whose tick, holding the cue engine lock, lets every list drain its
// MIDI input and step its running cues. Between ticks a GO wakes the timer
// thread for a prompt pass that drains the MIDI input and takes the first
// step of freshly fired cues only, so a GO reaches its action without waiting
// for the next tick, and no running cue is stepped more often than every tick.
//
// Threads. Everything but the tick belongs to the message thread. The tick
// runs on the timer's own thread and never waits for the message thread (see
// docs/cue-engine.md), so the message thread may block on the cue engine lock:
// it is held only for a pass over the lists or a short edit. Lists are added
// and removed under the lock; the timer is stopped (which waits for a running
// tick) before lists go, and never while this thread holds the lock.
//
// The data module owns one manager for its whole life. The project calls
// `reset` when it closes a project, `loadFromValueTree` with the "CueLists"
// section when it loads one, `saveToValueTree` when it saves, and
// `startProcessing` after a close and after a load.
class CueListManager : public juce::ChangeBroadcaster,
                       private CueTimer::Callback
{
public:
    explicit CueListManager (DataModule*);
    ~CueListManager() override;

    void startProcessing();
    void stopProcessing();
    bool isProcessing() const noexcept { return processing; }

    // Stops the timer, deletes every list, drops the last fired cue, switches
    // MIDI Show Control off (id 0) and forgets the OSC destinations. The
    // timer stays stopped until `startProcessing`.
    void reset();

    // "CueLists": the lists, "MSCenabled", "MSCid", "OSCdestinations".
    // Loading adds to what the manager holds; the project resets it first.
    void saveToValueTree (juce::ValueTree tree) const;
    void loadFromValueTree (const juce::ValueTree& tree);

    // A new list named "Cue List " and the new number of lists; the first
    // list of an empty manager is armed.
    CueList* addCueList();
    int getNumCueLists() const noexcept { return lists.size(); }
    CueList* getCueList (int index) const noexcept { return lists[index]; }
    CueList* getCueListById (int id) const;
    int getCueListIndexById (int id) const;
    CueList* getCueListByNumber (const juce::String& number) const;
    void clearCueLists();

    // Asks the user (`askName`), then renames the list.
    void renameCueList (int index);

    // Asks the user (`confirmDelete`), then deletes the list.
    void deleteCueList (int index);

    // Deletes the list at index without asking; false for an index outside
    // the lists.
    bool removeCueList (int index);

    void armCueList (CueList* list, bool arm);
    CueList* getArmedList() const noexcept { return armedList.get(); }
    bool isArmedList (CueList* list) const noexcept { return list != nullptr && list == armedList.get(); }

    // The armed list's commands; each does nothing without an armed list.
    void fireNextCue();
    void firePrevious();
    void moveNextCueUp();
    void moveNextCueDown();
    void setFirstCueAsNext();
    Cue* getArmedListNextCue() const;
    juce::String getNextCueName() const;

    // "Stop All Cues": every running cue of every list stops.
    void stopAllCues();

    void setLastFiredCue (Cue*);
    Cue* getLastFiredCue() const noexcept { return lastFiredCue.get(); }
    juce::String getLastFiredCueName() const;

    OSCCueSender& getOSCCueSender() noexcept { return oscCueSender; }

    CueListNotifier& getCueListNotifier() noexcept { return notifier; }
    void addNotifierListener (juce::ChangeListener*);
    void removeNotifierListener (juce::ChangeListener*);
    void notifyCueListListeners();

    // MIDI Show Control settings shared by all lists; the ticks read them, so
    // they live in the show-control record's atomics. No change message.
    void setShowControlEnabled (bool enabled) noexcept { showControl.setEnabled (enabled); }
    bool isShowControlEnabled() const noexcept { return showControl.isEnabled(); }
    void setShowControlId (int id) noexcept { showControl.setAcceptedDeviceId (id); }
    int getShowControlId() const noexcept { return showControl.getAcceptedDeviceId(); }

    // Timer thread, cue engine lock held: the record each tick parses into.
    MidiShowControlMessage& getShowControlRecord() noexcept { return showControl; }

    // The list other than `except` whose OSC input listens on the port.
    CueList* findListListeningOnOscPort (int port, const CueList* except) const;

    // The cue engine lock: recursive. Lists, groups and triggers take it to
    // change what the tick reads.
    const juce::CriticalSection& getLock() const noexcept { return lock; }

    // The questions put to the user; tests and tools without a user answer
    // them here. Message thread.
    std::function<bool (const juce::String& title, const juce::String& label, juce::String& name)> askName;
    std::function<bool (const juce::String& question)> confirmDelete;

    // Timer thread: the 5 ms tick. A class that overrides it or the prompt
    // pass is built with the protected constructor and calls
    // `startProcessing` at the end of its own: a timer started by this class's
    // constructor would tick into an object still being built.
    virtual void hiResTimerCallback();

    // Timer thread, between ticks: the prompt pass (see above).
    virtual void promptPass();

protected:
    // With startNow false the timer waits for `startProcessing`.
    CueListManager (DataModule*, bool startNow);

public:
    // Any thread, never blocks: asks the timer thread for a prompt pass (a GO
    // arrived or a cue was fired).
    void wakeTimer() noexcept { timer.wake(); }

    // Whether the timer thread got real-time scheduling.
    bool isTimerRealtime() const noexcept { return timer.isRealtime(); }

private:
    CueListNotifier notifier;
    juce::OwnedArray<CueList> lists; // message thread, changed under the lock
    std::atomic<int> numLists { 0 }; // read by the tick without the lock
    juce::WeakReference<CueList> armedList; // message thread
    juce::WeakReference<Cue> lastFiredCue; // message thread
    DataModule* const dataModule;
    MidiShowControlMessage showControl; // parsed into under the lock; settings are atomics

    // The OSC send cues' destinations and socket. Message thread.
    OSCCueSender oscCueSender;

    juce::CriticalSection lock;
    bool processing = false;

    void cueTimerTick() override { hiResTimerCallback(); }
    void cueTimerWoken() override { promptPass(); }

    // Last member: its thread stops before anything it reaches goes.
    CueTimer timer { *this };

    JUCE_DECLARE_NON_COPYABLE (CueListManager)
};
