#pragma once

#include "MeterSource.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

class DataModule;

// The common base of every processor that stands in the graph as a node of its
// own: chains, plug-in containers, the listen bus and the audio-cue engine.
// It carries the processor id (its node id) and name; the processing states,
// gains, fades and MIDI properties build on it.
class KsProcessorBase : public juce::AudioProcessor,
                        public MeterSource
{
public:
    KsProcessorBase (DataModule&, const BusesProperties&);
    explicit KsProcessorBase (DataModule&); // without bus properties
    ~KsProcessorBase() override;

    int getProcessorId() const noexcept { return processorId; }
    void setProcessorId (int newId) noexcept { processorId = newId; }

    const juce::String getName() const override { return name; }
    void setName (const juce::String& newName, bool notify = true);

    // Isolated processors keep their routing and state when patches and
    // snapshots are applied.
    bool isIsolated() const noexcept { return isolated.load(); }
    void setIsolated (bool shouldBeIsolated, bool updateControllers = false);

    // Asks the processing step to release every held note at its next block.
    void requestMidiPanic() noexcept { panicRequested.store (true); }
    bool isMidiPanicRequested() const noexcept { return panicRequested.load(); }

    // The plain listen flag (exclusive listening is kept by the audio core).
    bool isListening() const noexcept { return listening.load(); }
    void setListenFlag (bool shouldListen);

    DataModule& getDataModule() const noexcept { return dataModule; }

    // juce::AudioProcessor defaults shared by every processor of the rig.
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

protected:
    DataModule& dataModule;

private:
    int processorId = 0;
    juce::String name;
    std::atomic<bool> listening { false };
    std::atomic<bool> isolated { false };       // message thread writes
    std::atomic<bool> panicRequested { false }; // any thread raises, the processing step clears

    JUCE_DECLARE_WEAK_REFERENCEABLE (KsProcessorBase)
};
