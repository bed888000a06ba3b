#pragma once

#include <set>

#include "processors/snapshots/GlobalSnapshotFilter.h"

#include <juce_events/juce_events.h>

#include <memory>

class ChainSettingsContainer;
class Cue;
class DataModule;
class GlobalSnapshotList;
class KsProcessorBase;
class PatchContainer;
class PluginContainer;
class PluginSettingsContainer;
class ProcessorChain;
class UiComponent;
class Workspace;

// The state of the whole rig at one moment: the settings of every chain and
// plug-in, the audio and MIDI connections, tempo, metre, transport and MIDI
// clock following, the window layout with its view set, and the active
// controller map. Capture always stores everything; the snapshot's filter
// decides at recall which aspects and which processors are applied.
//
// Recall order: chains, plug-ins, audio connections, MIDI connections, tempo
// and transport, window layout and view set, controller map, then one change
// message of the router. `recall` applies all of it at once; the list paces
// a large rig's recall over several audio blocks (GlobalSnapshotRecallSteps).
//
// Message thread only.
class GlobalSnapshot : public juce::ChangeBroadcaster
{
public:
    // Stored settings of one chain, read and written in the entry's own tree
    // ("Chain": "ChainId", then the chain settings).
    struct ChainEntry
    {
        explicit ChainEntry (int id);
        explicit ChainEntry (const juce::ValueTree& stored);
        ~ChainEntry();

        void writeToValueTree (juce::ValueTree& tree) const;
        void capture (ProcessorChain& chain);
        void recallIfNotIsolated (ProcessorChain& chain, const GlobalSnapshotFilter& filter);
        // The chain's stored plug-in order holds this processor.
        bool containsProcessor (int id) const;
        int getId() const noexcept { return processorId; }

        int processorId;
        std::unique_ptr<ChainSettingsContainer> settings;
    };

    // Stored settings of one plug-in ("Plugin": "PluginId", then the plug-in
    // settings with its state and parameter values), and the per-parameter
    // steps of a timed recall.
    struct PluginEntry
    {
        explicit PluginEntry (int id);
        explicit PluginEntry (const juce::ValueTree& stored);
        ~PluginEntry();

        void writeToValueTree (juce::ValueTree& tree) const;
        void capture (PluginContainer& plugin);
        void recallIfNotIsolated (PluginContainer& plugin, const GlobalSnapshotFilter& filter);
        void prepareFade (PluginContainer& plugin, juce::int64 fadeTimeMs);
        void fadeStep (PluginContainer& plugin);
        int getId() const noexcept { return processorId; }

        int processorId;
        std::unique_ptr<PluginSettingsContainer> settings;
        juce::Array<float> fadeIncrements;
    };

    // The list may be null (the project's state snapshot belongs to none).
    GlobalSnapshot (DataModule* dataModule, UiComponent* uiComponent, GlobalSnapshotList* list);
    ~GlobalSnapshot() override;

    juce::uint32 getId() const noexcept { return id; }
    const juce::String& getName() const noexcept { return name; }
    void setName (const juce::String& newName) { name = newName; }
    juce::int64 getUpdateTime() const noexcept { return updateTime; }

    // Kept by the list: true on its current snapshot only.
    bool isCurrent() const noexcept { return current; }
    void setCurrent (bool isNowCurrent) noexcept { current = isNowCurrent; }

    GlobalSnapshotFilter& getFilter() noexcept { return filter; }
    void setFilter (const GlobalSnapshotFilter& other) { filter.copyFrom (other); }

    GlobalSnapshotList* getList() const noexcept { return list; }
    DataModule* getDataModule() const noexcept { return dataModule; }
    int getIndex() const;

    void capture();
    void recall();
    void recallThroughList();

    void saveToValueTree (juce::ValueTree& tree) const;
    void loadFromValueTree (const juce::ValueTree& tree);

    // Of a stored snapshot, only what concerns the given plug-ins: their
    // entries and the connections that start or end at them. Added to a
    // snapshot written later, they keep what a load could not apply (a
    // plug-in that is missing or damaged) for the next load.
    static juce::ValueTree storedPartsOf (const juce::ValueTree& stored, const std::set<int>& pluginIds);
    static void addStoredParts (juce::ValueTree& written, const juce::ValueTree& parts);

    // Entries: dropped for processors that are gone, removed with a processor.
    void dropVanishedEntries();
    void removeEntriesOf (KsProcessorBase* processor);
    bool containsProcessor (KsProcessorBase* processor) const;
    const juce::OwnedArray<ChainEntry>& getChainEntries() const noexcept { return chainEntries; }
    const juce::OwnedArray<PluginEntry>& getPluginEntries() const noexcept { return pluginEntries; }

    // Tempo and transport alone.
    void captureTempo();
    void recallTempo();
    double getTempo() const noexcept { return tempo; }
    int getTimeSigNumerator() const noexcept { return timeSigNumerator; }
    int getTimeSigDenominator() const noexcept { return timeSigDenominator; }
    bool isPlaying() const noexcept { return playing; }
    bool isMidiClockActive() const noexcept { return midiClockActive; }

    // The controller map active at the last capture (or as stored), 0 for none.
    juce::int32 getControllerMapId() const noexcept { return controllerMapId; }

    Workspace& getWorkspace() const noexcept { return *workspace; }
    const PatchContainer& getAudioPatch() const noexcept { return *audioPatch; }
    const PatchContainer& getMidiPatch() const noexcept { return *midiPatch; }

    // Timed recall: parameters move towards the stored values in 5 ms steps
    // before the final recall.
    void prepareParameterFade (juce::int64 fadeTimeMs);
    void applyFadeStep();
    void setControllingCue (Cue* cue);

    // The step of one parameter from `present` towards `stored` over a fade
    // of `fadeTimeMs`, in 5 ms ticks. Fades shorter than one tick take one
    // step, so they arrive at once instead of dividing by zero.
    static float fadeIncrement (double stored, double present, juce::int64 fadeTimeMs);

private:
    // Steps of capture and recall that act on chains and plug-ins through
    // their settings containers.
    void captureChains();
    void capturePlugins();
    // The parts of a recall, as GlobalSnapshotRecallSteps takes them in steps.
    friend class GlobalSnapshotRecallSteps;
    void recallChainEntry (int processorId);
    void recallPluginEntry (int processorId);
    void recallConnectionsAndSettings();
    void dropVanishedPluginEntries();
    // The entry's plug-in, unless the filter excludes it or it is gone.
    PluginContainer* findUnfilteredPlugin (const PluginEntry& entry) const;

    void applyPatch (const PatchContainer& patch);
    void recallWindowLayout();
    void recallControllerMap();
    juce::uint32 drawUniqueId() const;

    DataModule* dataModule;
    UiComponent* uiComponent;
    GlobalSnapshotFilter filter;
    juce::uint32 id;
    juce::String name;
    juce::int64 updateTime;
    bool current = false;
    GlobalSnapshotList* list;
    std::unique_ptr<Workspace> workspace;
    std::unique_ptr<PatchContainer> midiPatch;
    std::unique_ptr<PatchContainer> audioPatch;
    bool playing = false;
    bool midiClockActive = false;
    double tempo = 0.0;
    int timeSigNumerator = 0;
    int timeSigDenominator = 0;
    juce::OwnedArray<ChainEntry> chainEntries;
    juce::OwnedArray<PluginEntry> pluginEntries;
    juce::int32 controllerMapId = 0;

    JUCE_DECLARE_WEAK_REFERENCEABLE (GlobalSnapshot)
    JUCE_DECLARE_NON_COPYABLE (GlobalSnapshot)
};
