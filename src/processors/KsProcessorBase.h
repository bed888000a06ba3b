#pragma once

#include "processors/BlockGate.h"
#include "processors/LastFirstListenerList.h"
#include "processors/MeterSource.h"
#include "processors/ProcessingState.h"
#include "processors/ProcessorFade.h"
#include "processors/ksProcessorListener.h"
#include "cues/Cue.h"
#include "control/KsControllable.h"
#include "engine/mididevices/AuxMidiInput.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <memory>

class DataModule;

// The common base of every processor that stands in the graph as a node of its
// own: chains, plug-in containers, the listen bus and the audio-cue engine.
// It carries the processor id (its node id) and name, the processing states
// with their fades, the gains, the MIDI properties, the meters, the
// controllable "Processing State" parameters and the processor listeners.
//
// Threads. Setters, listeners, controller updates and dialogs belong to the
// message thread. The processing step (audio thread or a graph worker, one
// block at a time) reads the states and gains as atomics, owns the fade's
// running fields and the last-applied gains, and enters the processor's
// BlockGate for its block (ProcessingScope), so that `suspend` waits for a
// block in progress without the processing step ever taking a lock.
class KsProcessorBase : public juce::AudioProcessor,
                        public MeterSource,
                        public KsControllable,
                        public AuxMidiInput
{
public:
    class MidiProperties;
    class MidiKeyZone;

    // Processing-state parameter ids of the controllable.
    enum ParameterId
    {
        enableParameter = 0x3000,
        bypassParameter = 0x3001,
        audioMuteParameter = 0x3002,
        midiMuteParameter = 0x3003,
        inputGainParameter = 0x3004,
        outputGainParameter = 0x3005,
        isolateParameter = 0x3006,
        selectParameter = 0x3007,
        listenParameter = 0x3008
    };

    KsProcessorBase (DataModule&, const BusesProperties&);
    explicit KsProcessorBase (DataModule&); // without bus properties
    ~KsProcessorBase() override;

    //==============================================================================
    int getProcessorId() const noexcept { return processorId; }
    void setProcessorId (int newId) noexcept { processorId = newId; }

    const juce::String getName() const override { return name; }
    void setName (const juce::String& newName, bool notify = true);
    void showRenameDialog();
    // Whose rename dialog "Next" opens: the next chain in the view order
    // (round to the first), the next plug-in of the plug-in list (none after
    // the last), nothing for other processors.
    KsProcessorBase* getNextToRename() const;

    juce::uint32 getColour() const noexcept { return colour; }
    void setColour (juce::uint32 newColour);
    bool getMuteAffectsInput() const noexcept { return muteAffectsInput.load(); }
    void setMuteAffectsInput (bool shouldAffectInput);

    DataModule& getDataModule() const noexcept { return dataModule; }
    ProcessingState& getProcessingState() noexcept { return state; }
    MidiProperties& getMidiProperties() noexcept { return *midiProperties; }
    ProcessorFade& getFade() noexcept { return fade; }

    //==============================================================================
    void addProcessorListener (ksProcessorListener*);
    void removeProcessorListener (ksProcessorListener*);
    void sendProcessorChanged();
    void sendPluginListChanged (int changeKind); // ksProcessorListener::PluginListChange
    void sendIOChanged();
    void sendNameChanged();
    void sendStateChanged();

    //==============================================================================
    // States; updateControllers sends the new value to the controllers.
    bool isEnabled() const noexcept { return state.enabled.load(); }
    void setProcessingEnabled (bool shouldBeEnabled, bool updateControllers = false);
    bool isBypassed() const noexcept { return state.bypassed.load(); }
    void setBypassed (bool shouldBeBypassed, bool updateControllers = false);
    bool isAudioMuted() const noexcept { return state.audioMute.load(); }
    void setAudioMute (bool shouldBeMuted, bool updateControllers = false);
    bool isMidiMuted() const noexcept;
    void setMidiMute (bool shouldBeMuted, bool updateControllers = false);

    // Isolated processors keep their routing and state when patches and
    // snapshots are applied.
    bool isIsolated() const noexcept { return state.isolate.load(); }
    void setIsolated (bool shouldBeIsolated, bool updateControllers = false);

    float getInputGain() const noexcept { return state.inputGain.load(); }
    void setInputGain (float gain, bool updateControllers = false);
    float getOutputGain() const noexcept { return state.outputGain.load(); }
    void setOutputGain (float gain, bool updateControllers = false);

    bool isSelected() const noexcept { return selected; }
    void setSelected (bool shouldBeSelected);

    // Pre-fade listen, or solo in place when the project says so.
    bool isListening() const noexcept;
    void setListening (bool shouldListen, bool updateControllers = false);
    // The plain flag, for the audio core's exclusive listening.
    void setListenFlag (bool shouldListen);
    bool getListenFlag() const noexcept { return listening.load(); }

    Cue* getControllingCue() const noexcept;
    // A different cue that held the processor is asked to stop.
    void setControllingCue (Cue* cue);
    // Lets go of the controlling cue without stopping it: a cue that ends
    // must not stop another cue that took the processor over meanwhile.
    void releaseControllingCue() noexcept { controllingCue = nullptr; }

    //==============================================================================
    // MIDI, forwarded to the MIDI properties.
    void setMidiChannels (const juce::Array<int>& channels);
    void selectMidiChannel (int channel, bool exclusive);
    bool isMidiChannelSelected (int channel) const;
    juce::String getMidiChannelsText() const;
    // Any thread: releases every held note at the next block.
    void requestMidiPanic() noexcept;
    bool isMidiPanicRequested() const noexcept;
    // Processing step.
    void handleMidiPanic() noexcept;

    // Processing step, the MIDI of one block: activity for the meter, a
    // pending panic, the MIDI properties' filtering. With MIDI thru on, the
    // result is kept in `thru` (reserved by the caller, so nothing allocates)
    // and true returned.
    bool beginMidiBlock (juce::MidiBuffer& midi, juce::MidiBuffer& thru, int numSamples) noexcept;
    // After the processing: with thru on, the kept MIDI replaces what was
    // produced. Right after thru was switched off one block leaves without
    // MIDI, and the notes that went through are released from the next one on.
    void endMidiBlock (juce::MidiBuffer& midi, const juce::MidiBuffer& thru, bool thruWasOn) noexcept;

    //==============================================================================
    // Building blocks of a subclass's processing step, in this order:
    // ProcessingScope, beginProcessingBlock, MIDI (panic, processMidi), input
    // gain, takeDryCopy, the processing chosen by isProcessing and
    // runsNormalProcessing, the listen bus, output gain, while the fade is
    // active ProcessorFade::process, and last applyMuteRule, so that nothing
    // a fade adds (the dry copy) is heard from a muted processor.

    // Holds the processor's block gate for one block unless the processor is
    // suspended; a block that finds it suspended outputs silence.
    class ProcessingScope
    {
    public:
        explicit ProcessingScope (KsProcessorBase& processor) noexcept : scope (processor.blockGate) {}
        bool canProcess() const noexcept { return scope.isEntered(); }

    private:
        BlockGate::BlockScope scope;
        JUCE_DECLARE_NON_COPYABLE (ProcessingScope)
    };

    // Reads the states, the fade requests and the transition once for the
    // whole block; the predicates below answer for that block. They and the
    // steps after them are inline: every processor calls them in every
    // block, and a call each cost a rig of many light plug-ins more than the
    // checks themselves.
    void beginProcessingBlock() noexcept;

    // Asks the cache for what beginProcessingBlock and the MIDI steps read.
    void prefetchBlockState() const noexcept
    {
        __builtin_prefetch (this);
        __builtin_prefetch (&blockGate);
        __builtin_prefetch (midiProperties.get());
        __builtin_prefetch (reinterpret_cast<const char*> (midiProperties.get()) + 64);
    }

    void takeDryCopy (const juce::AudioBuffer<float>& block) noexcept { fade.takeDryCopy (block); }
    bool isProcessing() const noexcept { return blockState.enabled; }
    bool runsNormalProcessing() const noexcept { return ! blockState.bypassed; }
    bool isSilent() const noexcept { return blockMuted || (! blockState.enabled && ! blockState.bypassed); }
    // Audio mute holds and its fade-out has ended: the output is silent.
    bool holdsAudioMute() const noexcept { return blockMuted && ! fade.isMuteFadingThisBlock(); }
    bool isFadeActiveThisBlock() const noexcept { return fade.isBlockActive(); }

    // While the listen flag is set, copies the block (before the output gain)
    // into the listen bus.
    void sendToListenBus (const juce::AudioBuffer<float>& block) noexcept
    {
        if (listening.load (std::memory_order_relaxed))
            copyToListenBus (block);
    }

    // Clears the output when audio mute holds and its fade-out has ended.
    void applyMuteRule (juce::AudioBuffer<float>& buffer) noexcept
    {
        if (holdsAudioMute())
            buffer.clear();
    }

    //==============================================================================
    // Keeps the processing step out (waiting for a block in progress) and
    // sets the framework's suspended flag, or lets it in again.
    virtual void suspend (bool shouldBeSuspended);
    virtual bool hasAudioInputPins() { return false; }
    virtual bool hasAudioOutputPins() { return false; }
    virtual bool hasMidiInputPin() { return false; }
    virtual bool hasMidiOutputPin() { return false; }
    virtual bool setBusChannelCount (int numChannels, juce::AudioProcessor::Bus* bus, bool isInput);
    virtual bool setBusChannelCountByIndex (int numChannels, int busIndex, bool isInput);
    virtual juce::String getDescriptionText() { return {}; }
    virtual juce::String getTypeIdString() { return {}; }
    virtual juce::Array<juce::AudioProcessorParameter*> getParameterList() { return getParameters(); }
    virtual bool isInsideChain() { return false; }
    virtual void nameChanged() {}

    //==============================================================================
    // juce::AudioProcessor
    void prepareToPlay (double sampleRate, int blockSize) override;
    void numChannelsChanged() override;
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return true; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    int getNumPrograms() override { return 0; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}
    void releaseResources() override {}

    //==============================================================================
    // KsControllable: the "Processing State" group.
    void buildParameterTree (juce::ValueTree& parent) override;
    juce::String getControllableId() override;
    juce::String getTypeId() override { return {}; } // each kind of processor names itself
    bool setParameterValue (juce::int32 parameterId, float value, ControllerTransformOptions* transform, KsControl* source) override;
    float getParameterValue (juce::int32 parameterId) override;
    juce::String getParameterValueText (juce::int32) override { return {}; }
    const juce::String getParameterName (juce::int32) override { return {}; }

protected:
    DataModule& dataModule;

    // A processor's own colour, given as it is made: no edit of the show.
    void setInitialColour (juce::uint32 initialColour) noexcept { colour = initialColour; }

    // The gate every block enters (ProcessingScope): a subclass's GatedLocks
    // share it, so that a block enters once for the suspension and the locks.
    BlockGate& getBlockGate() noexcept { return blockGate; }

    // The widest block the processing step is given, for which the fade's dry
    // copy is sized: the processor's own channels unless its owner passes it
    // a wider buffer.
    virtual int getWidestBlockChannels() const;

    // Message thread: the enable or bypass state has just changed, before the
    // listeners hear of it. A processor whose latency depends on what it
    // runs reports it anew here.
    virtual void processingStateSwitched() {}

private:
    void copyToListenBus (const juce::AudioBuffer<float>& block) noexcept;
    // Starts a fade at the prepared block size; below 2 the change is heard at once.
    void startFade (int transition, bool fadeOutFirst, bool thenFadeIn, bool mixDry);
    void setMeterChannelCounts();
    void callListeners (void (ksProcessorListener::*operation) (KsProcessorBase*));
    bool isSoloInPlaceMode() const;
    bool bypassWhenEnabled() const;

    // What a block played: the processing step's own, set at each block start
    // (and by prepareToPlay, while nothing processes).
    struct PlayedState
    {
        bool enabled = true;
        bool bypassed = false;
    };

    // What every block reads, side by side: a processor with nothing to do
    // but pass its block touches few cache lines of its own.
    BlockGate blockGate; // closed while suspended, or while a subclass's GatedLock is held
    ProcessingState state;
    PlayedState blockState, lastPlayed, playedBeforeChange;
    bool blockMuted = false;
    std::atomic<bool> listening { false };  // message thread writes, the processing step reads
    std::atomic<bool> muteAffectsInput { false };
    std::unique_ptr<MidiProperties> midiProperties;
    ProcessorFade fade;

    bool blocksKeptOut = false; // guarded by the callback lock; whether suspend holds the gate closed
    int processorId = 0;
    juce::String name;
    LastFirstListenerList<ksProcessorListener> listeners; // message thread
    juce::WeakReference<Cue> controllingCue;               // message thread
    juce::uint32 colour = 0;
    bool selected = false;                  // message thread

    JUCE_DECLARE_WEAK_REFERENCEABLE (KsProcessorBase)
};
