#pragma once

#include "processors/KsProcessorBase.h"
#include "processors/MessageThreadForwarder.h"
#include "processors/plugins/PluginListenerGate.h"

#include <atomic>
#include <memory>

class ProcessorChain;

// The processor that wraps one hosted plug-in instance and forwards the
// framework's processor interface to it. It mirrors the plug-in's buses and
// latency, and follows the plug-in's own change and parameter callbacks.
//
// Threads. Everything except the processing step and the plug-in's callbacks
// runs on the message thread. The plug-in calls its listener on whatever
// thread it uses, through a gate (PluginListenerGate) that the container closes
// before any part of it goes: parameter values go through the controllable's
// lock-free queue, latency and program changes are forwarded to the message
// thread.
class PluginContainerBase : public KsProcessorBase,
                            public juce::AudioProcessorListener
{
public:
    PluginContainerBase (std::unique_ptr<juce::AudioPluginInstance>, DataModule&);
    ~PluginContainerBase() override;

    juce::AudioPluginInstance* getPluginInstance() const noexcept { return plugin.get(); }

    // How many times setCurrentProgram has moved the plug-in to another
    // program. Whoever looks at the program only now and then compares this
    // too, or misses a program that went away and came back between looks.
    juce::uint32 getProgramChangeCount() const noexcept { return programChanges.load (std::memory_order_relaxed); }

    // Set when the plug-in is placed into a chain; nothing clears it.
    void setOwnerChain (ProcessorChain* chain);
    ProcessorChain* getOwnerChain() const noexcept;

    //==============================================================================
    // juce::AudioProcessor, forwarded to the plug-in.
    const juce::String getName() const override;
    void prepareToPlay (double sampleRate, int blockSize) override;
    void releaseResources() override;
    void processBlockBypassed (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    using juce::AudioProcessor::processBlockBypassed;
    bool canAddBus (bool isInput) const override;
    bool canRemoveBus (bool isInput) const override;
    bool supportsDoublePrecisionProcessing() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    bool supportsMPE() const override;
    bool isMidiEffect() const override;
    bool hasEditor() const override;
    double getTailLengthSeconds() const override;
    void reset() override;
    juce::AudioProcessorEditor* createEditor() override;
    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int) override;
    const juce::String getProgramName (int) override;
    void changeProgramName (int, const juce::String&) override;
    void getStateInformation (juce::MemoryBlock&) override;
    void setStateInformation (const void*, int) override;
    void getCurrentProgramStateInformation (juce::MemoryBlock&) override;
    void setCurrentProgramStateInformation (const void*, int) override;
    void numChannelsChanged() override;
    void numBusesChanged() override;
    void processorLayoutsChanged() override;
    void setPlayHead (juce::AudioPlayHead*) override;
    bool isBusesLayoutSupported (const BusesLayout&) const override;
    bool canApplyBusesLayout (const BusesLayout&) const override;

    //==============================================================================
    // KsProcessorBase
    void suspend (bool shouldBeSuspended) override;
    bool hasAudioInputPins() override;
    bool hasAudioOutputPins() override;
    bool hasMidiInputPin() override;
    bool hasMidiOutputPin() override;
    bool setBusChannelCountByIndex (int numChannels, int busIndex, bool isInput) override;
    juce::String getDescriptionText() override;
    juce::String getTypeIdString() override;
    juce::Array<juce::AudioProcessorParameter*> getParameterList() override;
    bool isInsideChain() override { return insideChain; }

    //==============================================================================
    // juce::AudioProcessorListener: the plug-in's own callbacks, on its thread.
    void audioProcessorParameterChanged (juce::AudioProcessor*, int parameterIndex, float newValue) override;
    void audioProcessorChanged (juce::AudioProcessor*, const juce::AudioProcessorListener::ChangeDetails&) override;

private:
    // Declared before the plug-in, so that it is deleted after it: the plug-in
    // may call its listener for as long as it exists.
    PluginListenerGate listenerGate { *this };

protected:
    bool canApplyBusCountChange (bool isInput, bool isAdding, BusProperties& outProperties) override;

    // Message thread: the plug-in's latency, buses or programs changed.
    virtual void pluginChanged();

    // Message thread. The plug-in's callbacks reach this container from
    // attachToPlugin on, until detachFromPlugin, which returns once none of
    // them is running here any more. The most derived destructor detaches
    // first, before any of its members go.
    void attachToPlugin();
    void detachFromPlugin() noexcept { listenerGate.close(); }

    // Inside a chain the plug-in processes the chain's working buffer, which
    // may be wider than the plug-in itself.
    int getWidestBlockChannels() const override;

    std::unique_ptr<juce::AudioPluginInstance> plugin;
    bool insideChain = false;
    juce::WeakReference<KsProcessorBase> ownerChain;

private:
    MessageThreadForwarder changeForwarder { [this] { pluginChanged(); } };
    // Counted by whichever thread sets the program (the message thread, or
    // the cue engine's tick recalling a snapshot); read on the message thread.
    std::atomic<juce::uint32> programChanges { 0 };

    JUCE_DECLARE_NON_COPYABLE (PluginContainerBase)
};

// Whether the plug-in's editor may be created DPI-aware.
bool isDpiAwarePlugin (PluginContainerBase* container);

// Whether two plug-in identifier strings name the same kind of plug-in: the
// same format and name, in any letter case; file hash and unique id may differ.
bool isSamePluginType (const juce::String& a, const juce::String& b);
