#pragma once

#include "processors/snapshots/SnapshotBase.h"

class PluginContainer;

// The complete state of one hosted plug-in: its state chunk, its current
// program and the normalised value of every parameter, with the plug-in's
// type id so that a snapshot is not blindly applied to another kind of
// plug-in. Plug-in snapshot lists, chain snapshots and plug-in settings
// containers hold them; cues recall them or fade towards them.
//
// Stored form: a "PluginSnapshot" tree; a ".snp2" file holds exactly one in
// the binary value-tree form. Message thread only.
class PluginSnapshot : public SnapshotBase
{
public:
    PluginSnapshot();
    ~PluginSnapshot() override;

    // typeMatches: the type id equals the processor's exactly.
    void checkType (KsProcessorBase&) override;
    void capture (KsProcessorBase&, bool askConfirmation, bool notify) override;
    // Leaves an isolated processor alone; see recallState for the rest.
    void recall (KsProcessorBase&, bool loadChunk, const ParameterFilter*) override;
    juce::ValueTree writeToValueTree() override;
    void readFromValueTree (const juce::ValueTree&, bool readUid) override;
    // One step of a morph: no step carries a parameter past its stored value.
    void fadeStep (KsProcessorBase&, juce::Array<float> increments, const ParameterFilter*) override;
    int getNumParameters() override { return parameters.size(); }
    double getParameterValue (int index) override;

    // The recall without the isolate check: restoring a saved plug-in gives
    // it its state whether it was saved isolated or not. Another kind of
    // plug-in is refused unless "forceSnapshots" is on; excluded parameters
    // keep their values, also against the chunk.
    void recallState (KsProcessorBase&, bool loadChunk, const ParameterFilter*);

    // Takes the other's contents; an empty chunk there keeps this one's.
    void copyFrom (const PluginSnapshot& other, bool keepOwnUid);

    const juce::String& getPluginTypeId() const noexcept { return pluginTypeId; }
    const juce::MemoryBlock& getChunk() const noexcept { return chunk; }
    int getLoadedPreset() const noexcept { return loadedPreset; }
    bool getHasParameters() const noexcept { return hasParameters; }
    void setOwnerId (int newOwnerId) noexcept { ownerId = newOwnerId; }

    // What the last readFromValueTree refused, if anything: a stored state
    // that could harm the plug-in format (the snapshot then holds no state,
    // and restores none) or a parameter value that is not a number (read as 0).
    const juce::String& getReadProblem() const noexcept { return readProblem; }

    static constexpr const char* treeType = "PluginSnapshot";

private:
    static bool isExcluded (const ParameterFilter* filter, int index);

    juce::String pluginTypeId;
    juce::Array<float> parameters;
    juce::MemoryBlock chunk;
    bool hasParameters = true;
    int loadedPreset = 0;
    juce::String readProblem;

    JUCE_DECLARE_NON_COPYABLE (PluginSnapshot)
};
