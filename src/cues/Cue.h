#pragma once

#include "cues/CueText.h"

#include <juce_data_structures/juce_data_structures.h>
#include <juce_events/juce_events.h>

#include <atomic>
#include <memory>
#include <vector>

class CueGroup;
class CueList;
class CueListManager;
class CueMidiTrigger;
class CueOscTrigger;
class DataModule;

// The base of everything a cue list holds: every cue type, every cue group
// and every cue list. It carries the common properties, owns the cue's MIDI
// and OSC triggers and runs a fired cue through pre-wait, action and
// post-wait.
//
// Threads. Properties are edited on the message thread. The timed step
// (`process`) runs on the cue list manager's timer thread for top-level cues,
// holding the cue engine lock, and on the message thread for the children of
// a group. The action (`beginAction`, `tick`) always runs on the message
// thread, handed over by the cue's proxy as an asynchronous change message,
// so the timer thread never waits for it. Every run-state value below is a
// single atomic written by one side and read by the other.
class Cue : public juce::ChangeBroadcaster
{
public:
    static constexpr int genericTypeId = 0;
    static constexpr int groupTypeId = 16;

    // The step of the cue engine's timer; fading actions count their fade in
    // steps of this length.
    static constexpr int stepMs = 5;

    // The longest pre-wait, post-wait or fade time the time editor can give
    // (it counts in 32 bits); a stored time is read within 0 and this.
    static constexpr juce::int64 maxTimeMs = 2147483647;

    explicit Cue (int typeId = genericTypeId);
    ~Cue() override;

    //==============================================================================
    // Virtual operations, in the order every cue type relies on.
    virtual bool showsProgress() const { return false; }
    virtual juce::int64 getDurationMs() const { return 0; }
    virtual bool hasFadeTime() const { return showsProgress(); }
    virtual bool isRunning() const { return running.load() && started.load(); }
    virtual bool needsRepaint();
    virtual bool isNextCue() const { return isNext.load(); }
    virtual float getProgress() const;
    virtual bool isGroup() const { return false; }
    virtual int getNumChildren() const { return 0; }
    virtual bool acceptsCueDrops() const { return false; }
    virtual Cue* clone() const;
    virtual void saveState (juce::ValueTree tree) const;
    virtual void loadState (juce::ValueTree tree, bool makeNewId);
    virtual void start (DataModule*);
    virtual void beginAction (DataModule*) {}
    virtual void stop();
    virtual bool tick (CueListManager*, DataModule*);
    virtual void updateDefaultName();
    virtual void resetRunState();

    // Any thread, never blocks, cue engine lock held: the cue was fired off
    // the message thread, and its action begins as soon as the message thread
    // starts it (no pre-wait, nothing holding it). A cue whose action can
    // take effect without the message thread sets it going here; the action
    // then takes it over rather than doing it again. Answers whether it did.
    virtual bool armForFire() noexcept { return false; }
    // Message thread: the fire `armForFire` was for will not begin the
    // action after all (dropped, or held): what it set going is undone.
    virtual void disarmFire() {}

    //==============================================================================
    juce::int32 getUid() const noexcept { return uid.load(); }
    int getTypeId() const noexcept { return typeId.load(); }
    juce::String getCueNumber() const { return number.get(); }
    juce::String getName() const { return name.get(); }
    juce::String getDefaultName() const { return defaultName.get(); }
    juce::int64 getPreWait() const noexcept { return preWait.load(); }
    juce::int64 getPostWait() const noexcept { return postWait.load(); }
    juce::int64 getFadeTime() const noexcept { return fadeTime.load(); }
    CueGroup* getParent() const noexcept { return parentGroup; }
    bool hasParent() const noexcept { return parentGroup != nullptr; }
    CueMidiTrigger& getMidiTrigger() const noexcept { return *midiTrigger; }
    CueOscTrigger& getOscTrigger() const noexcept { return *oscTrigger; }
    bool getRunningFlag() const noexcept { return running.load(); }
    // Whether the timed step has run since the cue was last started.
    bool hasBeenStepped() const noexcept { return started.load(); }
    bool isLastFired() const noexcept { return lastFired.load(); }
    bool isActionFinished() const noexcept { return actionFinished.load(); }
    bool isActionBegun() const noexcept { return actionBegun.load(); }
    juce::int64 getFadeElapsed() const noexcept { return fadeElapsed.load(); }
    juce::int64 getPostWaitElapsed() const noexcept { return (juce::int64) postWaitElapsed.load(); }

    void setName (const juce::String&);
    void setCueNumber (const juce::String&);
    void setPreWait (juce::int64 ms);
    void setPostWait (juce::int64 ms);

    // The name when there is one, else the default name.
    juce::String getDisplayName() const;

    // The list at the top of the cue's tree, or null outside any list.
    CueList* getParentCueList() const;

    // Whether group is one of cue's ancestors; a group without a parent (a
    // list) never counts.
    static bool isInside (const Cue* cue, const CueGroup* group);

    void setNextCueMarker (bool isNextCue);
    void setLastFiredMarker (bool isLastFiredCue);

    // Ends the action: the next timed step skips it and completes what is
    // left of the waits. Called when a newer cue or a manual recall takes over
    // the processor this cue was fading.
    void markStopped() noexcept;
    bool isStopRequested() const noexcept { return stopRequested.load(); }

    void setMidiTriggerActive (bool);
    void setOscTriggerActive (bool);

    bool isPostWaitRunning() const noexcept;
    float getPreWaitProgress() const noexcept;
    float getPostWaitProgress() const noexcept;

    // The timed step: timer thread for top-level cues (cue engine lock held),
    // message thread for the children of a group. Never waits, never locks.
    void process (CueListManager*, DataModule*);
    bool stepPreWait();
    bool stepPostWait();

    // The action step, on the message thread.
    bool runActionStep (CueListManager*, DataModule*);

    // The cue control cues whose fires led, within one GO, to the current run
    // of this cue; a cue control cue never fires a cue on its own chain, so
    // two of them that fire each other cannot go round for ever. Message
    // thread.
    using FireChain = std::vector<juce::WeakReference<Cue>>;
    using FireChainPtr = std::shared_ptr<const FireChain>;

    // Set by the list when it fires this cue (null for a GO, a trigger, the
    // user); a run started by a group belongs to the group's fire.
    void setFireChain (FireChainPtr chain);
    FireChainPtr getFireChain() const;

protected:
    void setFadeTimeValue (juce::int64 ms) noexcept { fadeTime.store (ms); }
    void addToFadeElapsed (juce::int64 ms) noexcept { fadeElapsed.fetch_add (ms); }
    void setDefaultName (const juce::String& text) { defaultName.set (text); }
    // For actions whose end is reported from elsewhere (an audio player).
    void setActionFinished (bool isFinished) noexcept { actionFinished.store (isFinished); }

    // The three steps of `clone`: a cue of the right class is made by the
    // caller and takes this cue's state with a fresh uid.
    void copyStateInto (Cue& other) const;

private:
    friend class CueGroup; // sets parentGroup when it inserts or removes the cue

    class MessageThreadProxy;

    void bindTriggers();
    static juce::int64 readStoredWait (const juce::ValueTree&, const juce::Identifier& key, juce::int64 current, juce::StringArray& mended);
    bool stepWait (juce::int64 wait, std::atomic<double>& waitStart, std::atomic<double>& waitElapsed);

    std::atomic<juce::int32> uid { 0 };
    CueText number, name, defaultName;
    std::atomic<int> typeId { genericTypeId };
    std::atomic<juce::int64> preWait { 0 }, postWait { 0 }, fadeTime { 0 };

    // Written by the timed step, read by the interface.
    std::atomic<double> preWaitElapsed { 0.0 }, preWaitStart { 0.0 };
    std::atomic<double> postWaitElapsed { 0.0 }, postWaitStart { 0.0 };
    std::atomic<bool> started { false }, running { false };
    std::atomic<int> repaintCountdown { 0 };

    // Written by the action step (message thread), read by the timed step.
    std::atomic<juce::int64> fadeElapsed { 0 };
    std::atomic<bool> actionFinished { false }, actionBusy { false }, actionBegun { false };

    std::atomic<bool> isNext { false }, lastFired { false };
    std::atomic<bool> stopRequested { false }; // raised on the message thread, read by the timed step

    std::unique_ptr<CueMidiTrigger> midiTrigger;
    std::unique_ptr<CueOscTrigger> oscTrigger;
    std::unique_ptr<MessageThreadProxy> proxy;

    CueGroup* parentGroup = nullptr; // message thread; changed under the cue engine lock

    FireChainPtr fireChain; // message thread
    bool firedByList = false; // message thread: this run began with a fire of this cue

    JUCE_DECLARE_WEAK_REFERENCEABLE (Cue)
    JUCE_DECLARE_NON_COPYABLE (Cue)
};

// Minutes within the hour, seconds and hundredths ("09:59:99"), each field
// truncated; from one hour on the hours come first ("1:00:00:00").
juce::String formatCueTime (juce::int64 milliseconds);
