#pragma once

#include "cues/CueGroup.h"
#include "engine/midi/MidiListener.h"
#include "engine/midi/MidiMessageFifo.h"

#include "control/osc/OscInputSocket.h"

#include <juce_osc/juce_osc.h>

#include <array>

class CueListManager;
class CueTrigger;
class MidiHandler;

// The top of a cue tree and the unit a performer runs: a group with a next
// cue, GO, the fired cues that still run, and the registry of its cues'
// active triggers. MIDI reaches it through its FIFO, OSC through its own UDP
// receiver.
//
// Threads:
// - MIDI input thread: `midiMessageReceived` only pushes into `midiFifo`.
// - Timer thread: `processMidiAndTick`, under the cue engine lock. It never
//   waits for the message thread: a cue that a MIDI trigger fires is handed
//   to the message thread through `pendingFires` and started there (an
//   audio cue's cued player is armed on the way: docs/cue-engine.md).
// - Message thread: everything else, OSC input included (the receiver
//   delivers on the message loop).
// `triggers` changes only on the message thread and only under the cue engine
// lock, so the tick reads it under the lock and the message thread without.
// `runningCues` is changed by both (firing adds, the tick drops finished
// cues), always under the lock, and read only under it.
class CueList : public CueGroup,
                public MidiListener,
                private juce::OSCReceiver::Listener<juce::OSCReceiver::MessageLoopCallback>,
                private juce::AsyncUpdater
{
public:
    static constexpr int defaultOscPort = 50000;

    // Lists are made by the cue list manager only.
    CueList (DataModule*, CueListManager&);
    ~CueList() override;

    bool needsRepaint() override { return false; }
    void saveState (juce::ValueTree tree) const override;
    void loadState (juce::ValueTree tree, bool makeNewId) override;
    bool canHoldActions() const override { return false; }
    virtual bool consumeNextCueChanged() { return nextCueChanged.exchange (false); }

    CueListManager& getManager() const noexcept { return manager; }
    DataModule* getDataModule() const noexcept { return dataModule; }

    //==============================================================================
    // MIDI input thread.
    void midiMessageReceived (MidiInputDevice* source, const juce::MidiMessage& message) override;

    // Timer thread, cue engine lock held: fires the cues of matching MIDI
    // triggers and steps the running cues.
    void processMidiAndTick (CueListManager*);

    // Timer thread, cue engine lock held, between ticks: fires the cues of
    // matching MIDI triggers and takes the first step of running cues that
    // were fired since the last tick, so that their actions need not wait for
    // it. Cues already stepped wait for the tick: their waits and fades count
    // in ticks.
    void processMidiAndFirstSteps();

    //==============================================================================
    // Starts the cue and makes it a running cue; with advance, firing the next
    // cue moves the next cue on. On the message thread it happens at once;
    // from any other thread it is handed to the message thread.
    // A cue control cue passes the chain of control cues that led to it
    // (Cue::FireChain); every other caller fires without one.
    void fireCue (Cue* cue, bool advance, Cue::FireChainPtr chain = {});
    void go (Cue::FireChainPtr chain = {});

    void setNextCue (Cue*);
    Cue* getNextCue() const noexcept { return nextCue.get(); }

    // Moving the next cue. The steps stay inside the next cue's own group and
    // answer whether they moved it; without a next cue they start from the
    // first (down) or last (up) child of the list.
    void setFirstCueAsNext();
    bool moveNextCueDown();
    bool moveNextCueUp();

    // Fires the cue above the one fired last: two steps up, then GO, only when
    // both steps moved.
    void firePrevious();
    Cue* getLastFiredCue() const noexcept { return lastFiredCue.get(); }
    void setLastFiredCue (Cue*);

    void stopAllCues();
    void removeRunningCue (Cue*);

    // A cue leaving the list (deleted or moved elsewhere) takes every
    // reference the list holds to it along: running cue, triggers, next cue,
    // last fired cue and fires still waiting for the message thread. Message
    // thread, cue engine lock held by the caller or taken here.
    void forgetCue (Cue&);
    int getNumRunningCues() const;

    //==============================================================================
    // Settings.

    // The MIDI input device the list listens to (0: none). A device the MIDI
    // handler does not know is stored and attaches nothing.
    void setMidiTriggerDevice (int deviceId);
    int getMidiTriggerDeviceId() const noexcept { return midiDeviceId; }
    void detachMidiInput();

    // Opens the list's OSC input on the UDP port of the bind address, or
    // closes it. The port and the switch are stored either way, so a project
    // keeps what the user chose; whether it listens is returned. The socket
    // does not share its port: a port that another list, an OSC controller or
    // another program holds is refused rather than shared, since a shared UDP
    // port delivers each message to one of its sockets only. A port that
    // cannot be had is kept in `getOscStatus` and told to the user in a
    // notice that holds nothing (ProjectDialogs::tell), once until the list
    // listens; the list tries it again every `oscRetryMs` and takes it as
    // soon as it is free, and the notice is taken back then.
    bool connectOscInput (int port, bool enable);
    static constexpr int oscRetryMs = oscInput::Retry::retryMs;
    static constexpr const char* oscFaultTitle = "Cue list not listening";
    int getOscPort() const noexcept { return oscPort; }
    bool isOscActive() const noexcept { return oscActive; }
    bool isOscListening() const noexcept { return oscSocket != nullptr; }

    // Empty while the OSC input is off or listening, else why it is not.
    juce::String getOscStatus() const { return oscStatus; }

    // The local address the OSC input binds to: loopback unless the user opens
    // it to the network (an interface's address, or "0.0.0.0" for all). It
    // takes effect at the next `connectOscInput`. Text that is not an IPv4
    // address is refused (false); the user's choice approves the address for
    // files on this machine (OscBindApproval.h).
    static constexpr const char* loopbackAddress = "127.0.0.1";
    bool setOscBindAddress (const juce::String& address);
    juce::String getOscBindAddress() const { return oscBindAddress; }

    void setShowMode (bool);
    bool getShowMode() const noexcept { return showMode; }

    // Matched against MIDI Show Control Q_list on the timer thread.
    void setListNumber (const juce::String& number) { listNumber.set (number); }
    juce::String getListNumber() const { return listNumber.get(); }

    // The cue list windows' view state, kept as a deep copy.
    void setViewState (const juce::ValueTree& state) { viewState = state.createCopy(); }
    juce::ValueTree getViewState() const { return viewState; }

    void setArmed (bool);
    bool isArmed() const noexcept { return armed.load(); }
    void setArmedMidi (bool);
    bool getArmedMidi() const noexcept { return armedMidi.load(); }

    //==============================================================================
    // The trigger registry: active triggers of this list's cues, each once.
    void addTrigger (CueTrigger*);
    void removeTrigger (CueTrigger*);
    void removeTriggersOfCue (Cue*);
    int getNumTriggers() const noexcept { return triggers.size(); }
    bool isRegistered (const CueTrigger* trigger) const { return triggers.contains (const_cast<CueTrigger*> (trigger)); }

    // Whether another cue's MIDI trigger already uses a message like this one
    // (controllers compare channel and number only); warns the user when so.
    bool checkDuplicateMidiTrigger (Cue* cue, const juce::MidiMessage& message);

    // The warning text for that case, empty when there is no duplicate.
    juce::String describeDuplicateMidiTrigger (Cue* cue, const juce::MidiMessage& message) const;

private:
    bool retryOscInput();
    bool hasActiveOscTrigger() const;
    void tellOscStatus();
    void oscMessageReceived (const juce::OSCMessage&) override;
    void oscBundleReceived (const juce::OSCBundle&) override;
    void handleAsyncUpdate() override;
    void fireOnMessageThread (Cue* cue, bool advance, Cue::FireChainPtr chain);
    void handOver (Cue* cue, bool advance, bool isGo);
    bool fireBeginsAtOnce (const Cue&) const;
    template<typename Matches>
    void dropPendingFires (Matches&&);
    bool stepNextCue (int direction);
    juce::String openOscSocket();
    void handleShowControl (const juce::MidiMessage&);
    void runPass (bool onlyUnstepped);
    void drainMidi();
    void stepRunningCues (bool onlyUnstepped);
    MidiHandler* findMidiHandler() const;

    CueListManager& manager;
    DataModule* const dataModule;

    MidiMessageFifo midiFifo;
    juce::OSCReceiver oscReceiver;
    juce::Array<Cue*> runningCues; // message thread and tick, under the cue engine lock
    juce::Array<CueTrigger*> triggers; // message thread writes under the cue engine lock
    juce::WeakReference<Cue> nextCue, lastFiredCue; // message thread

    // Fires handed over from the timer thread; one slot stays free. Writers
    // take the spin lock; the message thread reads.
    struct PendingFire
    {
        juce::WeakReference<Cue> cue;
        bool advance = false;
        bool go = false; // a GO of the list rather than the fire of one cue
        bool holds = false; // may hold the fires after it: counted in queuedHolds
    };
    void discardPendingFire (PendingFire&);
    static constexpr int numPendingFires = 128;
    juce::AbstractFifo pendingFifo { numPendingFires };
    std::array<PendingFire, numPendingFires> pendingFires;
    juce::SpinLock pendingWriterLock;
    std::atomic<int> droppedFires { 0 }; // counted by the writers, logged by the message thread
    // Waiting fires that may hold the ones after them with a post-wait (GOs,
    // whose cue is not known yet, and cues with a post-wait): the writers
    // count them in, the message thread out once each is started or dropped.
    std::atomic<int> queuedHolds { 0 };

    int midiDeviceId = 0; // message thread
    int oscPort = defaultOscPort; // message thread, as all OSC settings
    bool oscActive = false;
    juce::String oscBindAddress { loopbackAddress }, oscStatus;
    juce::String oscBindAddressAskedFor; // a file's address not approved here; saved back as it came
    juce::String toldOscFault; // the notice standing for this list's input, empty when none
    bool loadingState = false; // triggers of cues being loaded wait for the list's own port
    std::unique_ptr<oscInput::Input> oscSocket; // the receiver reads it; it outlives the connection
    oscInput::Retry oscRetry { [this] { return retryOscInput(); } };
    bool showMode = false;
    CueText listNumber;
    juce::ValueTree viewState;
    std::atomic<bool> armed { false }, armedMidi { false }; // message thread writes, MIDI thread reads
    bool tickGuard = false; // timer thread
    std::atomic<bool> nextCueChanged { false };

    JUCE_DECLARE_WEAK_REFERENCEABLE (CueList)
};
