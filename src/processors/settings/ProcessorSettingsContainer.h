#pragma once

#include "processors/KsProcessorBase.h"
#include "processors/ProcessingState.h"

#include <atomic>
#include <memory>

class GlobalSnapshotFilter;

// A detached copy of the settings that every processor has: name, processor
// id, processing states and gains, MIDI properties. It is captured from a live
// processor, written to and read from a value tree, and applied back, either
// whole (saving, loading, duplicating and replacing processors) or aspect by
// aspect through a global snapshot filter.
//
// Stored form: the child "ProcessorSettingsContainer" of the tree it is given,
// with "name", "id" and the children "processorState" and "midi".
//
// Message thread only; the processor's setters hand the values on to the
// processing step.
class processorSettingsContainer
{
public:
    processorSettingsContainer();
    virtual ~processorSettingsContainer();

    // Adds the "ProcessorSettingsContainer" child to the parent.
    virtual void writeToValueTree (juce::ValueTree& parent);
    // Reads the parent's "ProcessorSettingsContainer" child; without one
    // nothing changes, and missing keys read as false or 0. Values come from
    // files: a gain beyond the processor's range is clamped to it, and a value
    // that means nothing (a gain that is not a number) is refused: the field
    // keeps what it had and readProblem says why, so that a loader can refuse
    // the whole tree before anything of it is applied.
    virtual void readFromValueTree (const juce::ValueTree& parent);
    // The common settings whose filter keys are not set, each through the
    // processor's setter with the controller update; isolate only with
    // restoreIsolate.
    virtual void applyFiltered (KsProcessorBase&, const GlobalSnapshotFilter&, bool restoreIsolate);
    // Everything; id, name and isolate only with restoreIdentity.
    virtual void applyTo (KsProcessorBase&, bool restoreIdentity);
    virtual void captureFrom (KsProcessorBase&);

    // The record's two last-applied gains are never captured, stored or applied.
    ProcessingState state;
    std::unique_ptr<KsProcessorBase::MidiProperties> midiProperties;
    int processorId = 0;
    juce::String name;

    // The first value the last read refused; empty when every value was usable.
    juce::String readProblem;

    // The processors' gain range (their gain parameters run from 0 to 4).
    static constexpr float maxGain = 4.0f;

    static constexpr const char* treeType = "ProcessorSettingsContainer";

protected:
    void applyIdentity (KsProcessorBase&) const;
    // Keeps the first problem of a read.
    void refuse (const juce::String& problem);

private:
    void readGain (const juce::ValueTree& processorState, const juce::Identifier& key, std::atomic<float>& gain);


    JUCE_DECLARE_NON_COPYABLE (processorSettingsContainer)
};
