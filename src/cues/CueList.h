#pragma once

#include "CueGroup.h"
#include "../engine/MidiListener.h"
#include "../engine/MidiMessageFifo.h"

#include <juce_osc/juce_osc.h>

#include <array>

class CueListManager;
class CueTrigger;

// The top of a cue tree and the unit a performer runs: a group with a next
// cue, GO, the fired cues that still run, and the registry of its cues'
// active triggers. MIDI reaches it through its FIFO, OSC through its own UDP
// receiver.
//
// Threads:
// - MIDI input thread: `midiMessageReceived` only pushes into `midiFifo`.
// - Timer thread: `processMidiAndTick`, under the cue engine lock. It never
//   waits for the message thread: a cue that a MIDI trigger fires is handed
//   to the message thread through `pendingFires` and started there.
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

    //==============================================================================
    // Starts the cue and makes it a running cue; with advance, firing the next
    // cue moves the next cue on. On the message thread it happens at once;
    // from any other thread it is handed to the message thread.
    void fireCue (Cue* cue, bool advance);
    void go();

    void setNextCue (Cue*);
    Cue* getNextCue() const noexcept { return nextCue.get(); }
    Cue* getLastFiredCue() const noexcept { return lastFiredCue.get(); }
    void setLastFiredCue (Cue*);

    void stopAllCues();
    void removeRunningCue (Cue*);
    int getNumRunningCues() const;

    //==============================================================================
    // Settings.
    // Binds the list's receiver to the UDP port (all interfaces) or closes it;
    // the port and switch are kept either way. Returns whether it listens.
    bool connectOscInput (int port, bool enable);
    int getOscPort() const noexcept { return oscPort; }
    bool isOscActive() const noexcept { return oscActive; }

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
    void oscMessageReceived (const juce::OSCMessage&) override;
    void handleAsyncUpdate() override;
    void fireOnMessageThread (Cue* cue, bool advance);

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
    };
    static constexpr int numPendingFires = 128;
    juce::AbstractFifo pendingFifo { numPendingFires };
    std::array<PendingFire, numPendingFires> pendingFires;
    juce::SpinLock pendingWriterLock;

    int oscPort = defaultOscPort;
    bool oscActive = false;
    std::atomic<bool> armed { false }, armedMidi { false }; // message thread writes, MIDI thread reads
    bool tickGuard = false; // timer thread
    std::atomic<bool> nextCueChanged { false };

    JUCE_DECLARE_WEAK_REFERENCEABLE (CueList)
};
