#pragma once

#include "KsProcessorBase.h"

#include <atomic>
#include <functional>
#include <memory>

class ProcessorChain;

// Runs a function on the message thread, coalesced: however often it is
// triggered before the message thread gets to it, the function runs once.
// Destroying the forwarder cancels a pending call, so the function never runs
// on behalf of an object that is gone.
class MessageThreadForwarder : private juce::AsyncUpdater
{
public:
    explicit MessageThreadForwarder (std::function<void()> f) : function (std::move (f)) {}
    ~MessageThreadForwarder() override { cancelPendingUpdate(); }

    // Any thread. On the message thread the function runs at once.
    void trigger()
    {
        if (juce::MessageManager::existsAndIsCurrentThread())
        {
            cancelPendingUpdate();
            function();
        }
        else
        {
            triggerAsyncUpdate();
        }
    }

private:
    void handleAsyncUpdate() override { function(); }

    std::function<void()> function;
};

// The processor that wraps one hosted plug-in instance and forwards the
// framework's processor interface to it. It mirrors the plug-in's buses and
// latency, and follows the plug-in's own change and parameter callbacks.
//
// Threads. Everything except the processing step and the plug-in's callbacks
// runs on the message thread. The plug-in calls its listener on whatever
// thread it uses: parameter values go through the controllable's lock-free
// queue, latency and program changes are forwarded to the message thread.
class PluginContainerBase : public KsProcessorBase,
                            public juce::AudioProcessorListener
{
public:
    PluginContainerBase (std::unique_ptr<juce::AudioPluginInstance>, DataModule&);
    ~PluginContainerBase() override;

    juce::AudioPluginInstance* getPluginInstance() const noexcept { return plugin.get(); }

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

protected:
    bool canApplyBusCountChange (bool isInput, bool isAdding, BusProperties& outProperties) override;

    // Message thread: the plug-in's latency, buses or programs changed.
    virtual void pluginChanged();

    // Inside a chain the plug-in processes the chain's working buffer, which
    // may be wider than the plug-in itself.
    int getWidestBlockChannels() const override;

    std::unique_ptr<juce::AudioPluginInstance> plugin;
    bool insideChain = false;
    juce::WeakReference<KsProcessorBase> ownerChain;

private:
    MessageThreadForwarder changeForwarder { [this] { pluginChanged(); } };

    JUCE_DECLARE_NON_COPYABLE (PluginContainerBase)
};

// Whether the plug-in's editor may be created DPI-aware.
bool isDpiAwarePlugin (PluginContainerBase* container);

// Whether two plug-in identifier strings name the same kind of plug-in: the
// same format and name, in any letter case; file hash and unique id may differ.
bool isSamePluginType (const juce::String& a, const juce::String& b);
