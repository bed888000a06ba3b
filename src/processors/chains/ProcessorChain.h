#pragma once

#include "processors/snapshots/ChainSnapshotsList.h"
#include "processors/chains/DelayLine.h"
#include "processors/KsProcessorBase.h"
#include "processors/UnheardCopy.h"
#include "processors/snapshots/ProcessorWithSnapshot.h"

#include <atomic>
#include <memory>
#include <vector>

class ChainSettingsContainer;
class PluginContainer;
class ProjectLoadLogger;

// The chain settings that the chain settings dialog edits and that a chain
// applies and captures.
struct ChainSettingsValues
{
    juce::uint32 colour = 0;
    juce::Array<juce::AudioChannelSet> inputBuses;  // main, then the side chain
    juce::Array<juce::AudioChannelSet> outputBuses; // main, then the auxiliary output
    int inputNodeId = 0;         // add mode only
    int outputNodeId = 0;        // add mode only
    int firstInputChannel = -1;  // add mode only; -1 connects nothing
    int firstOutputChannel = -1; // add mode only; -1 connects nothing
    int numberOfChains = 1;      // add mode only
    juce::String name;
    bool muteAffectsInput = false;
    int delayMode = 0;
    int adcGroup = 0;
    float manualDelayMs = 0.0f;

    int getNumMainInputChannels() const { return inputBuses.size() > 0 ? inputBuses.getReference (0).size() : 0; }
    int getNumSideChainChannels() const { return inputBuses.size() > 1 ? inputBuses.getReference (1).size() : 0; }
    int getNumMainOutputChannels() const { return outputBuses.size() > 0 ? outputBuses.getReference (0).size() : 0; }
    int getNumAuxChannels() const { return outputBuses.size() > 1 ? outputBuses.getReference (1).size() : 0; }
};

// A signal chain: one graph node that runs its plug-ins in series inside its
// own processing step, with the gains, states, fades, MIDI properties, meters
// and listen flag of every processor, a compensation delay and a bus layout
// that it imposes on its plug-ins.
//
// Threads. The processing step runs on the audio thread or a graph worker; it
// enters the chain's block gate, which configLock and removalLock hold closed
// (it never takes the locks themselves), and gives a silent block when either
// is held (or while the chain is not ready or is suspended). Every operation that
// changes the plug-in list, the buses, the rate or the settings runs on the
// message thread under configLock (removalLock for removal), so the
// processing step never sees a half-made change. The audio side calls the
// plug-ins through the list's own shared pointers while it holds both locks.
class ProcessorChain : public KsProcessorBase,
                       public ksProcessorListener,
                       public ProcessorWithSnapshot
{
public:
    enum DelayMode
    {
        delayOff = 0,
        delayAutomatic = 1,
        delayManual = 2
    };

    ProcessorChain (DataModule&, double sampleRate, int blockSize);
    // At 48 kHz and 512 samples, until it is prepared.
    explicit ProcessorChain (DataModule& data) : ProcessorChain (data, 48000.0, 512) {}
    ~ProcessorChain() override;

    //==============================================================================
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    using juce::AudioProcessor::processBlock;
    void prepareToPlay (double sampleRate, int blockSize) override;
    void releaseResources() override;
    void setPlayHead (juce::AudioPlayHead*) override;
    bool canAddBus (bool) const override { return true; }
    bool canRemoveBus (bool) const override { return true; }

    // Hooks around the plug-ins, for chains with work of their own.
    virtual void processAfterPlugins (juce::AudioBuffer<float>&, juce::MidiBuffer&) {}
    virtual void processBeforePlugins (juce::AudioBuffer<float>&, juce::MidiBuffer&) {}

    bool hasAudioInputPins() override { return true; }
    bool hasAudioOutputPins() override { return true; }
    bool hasMidiInputPin() override { return true; }
    bool hasMidiOutputPin() override { return true; }
    juce::String getDescriptionText() override { return "Chain"; }
    void nameChanged() override;

    //==============================================================================
    // The plug-in list.
    int getNumPlugins() const noexcept { return (int) plugins.size(); }
    PluginContainer* getPlugin (int index) const noexcept;
    PluginContainer* getPluginById (int processorId) const noexcept;
    // 0 for a null plug-in or one that is not in this chain.
    int indexOfPlugin (const PluginContainer*) const noexcept;

    // An index that is negative or not below the count appends.
    void insertPlugin (std::shared_ptr<PluginContainer>, int index);
    void removePlugin (std::shared_ptr<PluginContainer>);
    void removeAllPlugins();
    void movePlugin (int newIndex, PluginContainer*, bool copy);
    void transferPlugin (PluginContainer*, ProcessorChain& target, bool copy, int index);
    // Lets the user choose a plug-in and inserts it; -1 appends.
    void addNewPlugin (int index, juce::Component*);
    // A member plug-in's channels or bus layout changed.
    void pluginIOChanged (PluginContainer*);

    void changeBusesLayout (const BusesLayout&);
    // Message thread: the channels of the buffer the plug-ins are given, the
    // widest the chain or any plug-in it held ever needed.
    int getWorkingChannelCount() const noexcept
    {
        return juce::jmax (channelWidth, getTotalNumInputChannels(), getTotalNumOutputChannels());
    }
    void applySettings (const ChainSettingsValues&, bool notify, bool onlyChangedValues);
    ChainSettingsValues captureSettings() const;

    void setIsolatedWithPlugins (bool shouldBeIsolated);
    void clearPluginListenFlags();

    //==============================================================================
    // Solo in place; written on the message thread, read by the processing step.
    bool isSoloed() const noexcept { return soloed.load(); }
    void setSoloed (bool shouldBeSoloed);
    bool isMutedBySolo() const noexcept { return mutedBySolo.load(); }
    void setMutedBySolo (bool shouldBeMuted);

    int getViewOrder() const noexcept { return viewOrder; }
    void setViewOrder (int order) noexcept { viewOrder = order; }

    SnapshotListBase& getSnapshotList() override { return *snapshotList; }
    ChainSnapshotsList& getChainSnapshotsList() noexcept { return *snapshotList; }

    GatedLock& getConfigLock() noexcept { return configLock; }

    //==============================================================================
    // The chain tree: "ChainViewOrder", then the children "ChainSettings",
    // "ChainPlugins" and "ChainSnapshotList". The caller names the tree:
    // "Chain" in a project, "Buffer" while duplicating, "KestrumChain" in a
    // chain file.
    void writeToValueTree (juce::ValueTree& tree);
    // Adds the tree's plug-ins in front of the chain's own and takes its
    // settings and snapshots. keepIds (project load) restores the stored
    // ids, names and view order; without it the chain keeps its own identity
    // and the plug-ins come in under new ids, their chain snapshots following
    // them. The logger (may be null) is passed on to the plug-in loading.
    void loadFromValueTree (const juce::ValueTree& tree, bool keepIds, ProjectLoadLogger* logger);

    // "Save Chain To File" and "Load From File" of the chain menu: the user
    // chooses a ".chain" file, then the file versions below run.
    void saveToFile();
    void loadFromFile();
    // Writes through a temporary file; a failure is told to the user.
    bool saveToFile (const juce::File&);
    // A file that cannot be read as a chain (no plug-in list, a value out of
    // range, a bus layout the chain or its plug-ins cannot run) is told to
    // the user and changes nothing; otherwise the file's plug-ins are made
    // first, and only then replace the chain's.
    bool loadFromFile (const juce::File&);

    static constexpr const char* chainFileRootType = "KestrumChain";
    static constexpr const char* chainFilePattern = "*.chain";

    //==============================================================================
    // Delay compensation.
    void updateLatency();
    void reportLatency();
    void setDelayActive (bool);
    bool isDelayActive() const noexcept { return delayActive.load(); }
    void setDelayMode (int mode);
    int getDelayMode() const noexcept { return delayMode; }
    void setManualDelayMs (float ms);
    float getManualDelayMs() const noexcept { return manualDelayMs; }
    void setAdcGroup (int group);
    int getAdcGroup() const noexcept { return adcGroup; }
    void setAutomaticDelay (int samples);
    void recomputeOwnAdcGroup();
    int getPluginLatency() const noexcept { return pluginLatency; }
    float getLatencyMs() const;
    const DelayLine& getDelayLine() const noexcept { return delayLine; }

    //==============================================================================
    // KsControllable
    void buildParameterTree (juce::ValueTree& parent) override;
    juce::String getTypeId() override { return "ProcessorChain"; }
    KsControllable* findById (const juce::String& id) override;
    bool setParameterValue (juce::int32 parameterId, float value, ControllerTransformOptions*, KsControl*) override;

    // ksProcessorListener: the chain follows its own plug-ins.
    void processorChanged (KsProcessorBase*) override {}
    void processorStateChanged (KsProcessorBase*) override;

protected:
    bool canApplyBusCountChange (bool isInput, bool isAdding, BusProperties& outProperties) override;
    // A bypassed chain is heard as its input and a disabled one runs none of
    // its plug-ins: their latency leaves the chain's, and the chain's group
    // re-aligns.
    void processingStateSwitched() override { updateLatency(); }

private:
    struct LoadedPlugins;
    void createPluginsFromTree (const juce::ValueTree& tree, bool keepIds, ProjectLoadLogger*, LoadedPlugins&);
    void applyLoadedTree (const juce::ValueTree& tree, ChainSettingsContainer*, LoadedPlugins&, bool keepIds);
    juce::String findRefusedLayout (const ChainSettingsContainer&, const LoadedPlugins&) const;
    // The layout the plug-in at the position gets from the chain's layout:
    // after the first, the signal has the chain's output width.
    static BusesLayout layoutForPlugin (BusesLayout chainLayout, int position, int numPlugins);
    void updatePluginLayouts();
    void markProjectChanged();
    void updatePluginLayout (PluginContainer&, int position);
    void updateChannelWidth();
    void integratePlugin (PluginContainer&);
    void silence (juce::AudioBuffer<float>&) noexcept;
    // The processing step proper, on a block of exactly the chain's channels
    // and prepared length.
    void processThroughChain (juce::AudioBuffer<float>& work, juce::MidiBuffer&) noexcept;
    void writeToListenBus (const juce::AudioBuffer<float>& block) noexcept;
    void runPluginsWhileBypassed (const juce::AudioBuffer<float>& work, const juce::MidiBuffer&) noexcept;
    DataModule& getData() const noexcept { return dataModule; }

    std::vector<std::shared_ptr<PluginContainer>> plugins; // message thread writes under configLock

    // What a load of the chain could not apply, kept as stored for the next
    // save (message thread): plug-in entries that made no plug-in, with their
    // places in the stored list; and stored settings with a value out of
    // range, with the settings the chain had once loaded, so that only what
    // the user has not changed since goes back as stored.
    std::vector<std::pair<int, juce::ValueTree>> leftOutPlugins;
    juce::ValueTree refusedSettings, settingsAtLoad;
    void writeSettings (juce::ValueTree& settingsTree);
    std::unique_ptr<ChainSnapshotsList> snapshotList;
    GatedLock configLock { getBlockGate() };
    GatedLock removalLock { getBlockGate() };
    std::atomic<bool> ready { false };       // message thread writes, the processing step reads
    std::atomic<bool> mutedBySolo { false }; // likewise
    std::atomic<bool> soloed { false };      // likewise
    DelayLine delayLine;                     // storage re-created only under configLock
    int channelWidth = 1;                    // message thread, as the other plain members
    int delayMode = delayOff;
    std::atomic<bool> delayActive { false }; // message thread writes, the processing step reads
    int adcGroup = 0;
    float manualDelayMs = 0.0f;
    int pluginLatency = 0;
    int viewOrder = 0;
    juce::AudioBuffer<float> workBuffer; // sized by prepareToPlay under configLock
    // A view of more channels than this would allocate its pointer table.
    static constexpr int maxChannelsInPlace = 32;

    // Processing step: the block's filtered MIDI kept while MIDI thru is on;
    // reserved up front so that keeping it never allocates.
    juce::MidiBuffer thruBuffer;

    // Processing step: what the plug-ins of a bypassed chain run on, sized
    // with the working buffer by prepareToPlay (under configLock).
    UnheardCopy unheard;

    JUCE_DECLARE_NON_COPYABLE (ProcessorChain)
};
