#pragma once

#include "engine/graph/BlockPlayHead.h"
#include "engine/graph/Router.h"
#include "engine/nodeplayer/NodePlayer.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <memory>

namespace AudioEngine
{
class AudioHardwareProcessor;

// The processor that the graph processor plays once per device block. It turns
// the router's nodes and connections into a node tree and runs that tree with
// the node player on the audio thread and the player's workers.
//
// Threads: construction, graphStructureChanged, prepareToPlay and setNumThreads
// run on the message thread; processBlock on the audio thread. A change of the
// router never edits the running tree: a complete new tree is built and handed
// to the player, which releases the old one later on the message thread.
class ProcessingGraph : public juce::AudioProcessor,
                        public GraphStructureListener,
                        private juce::Timer
{
public:
    explicit ProcessingGraph (Router*);
    ~ProcessingGraph() override;

    void graphStructureChanged() override;

    // The worker count chosen (stored under "NumberOfThreads"). It is an upper
    // bound: the player runs no more workers than the CPUs this process may
    // use afford beside the audio thread and the rest of the program
    // (nodeplayer::getWorkerCountFor).
    void setNumThreads (int numThreads);
    int getNumThreads() const noexcept { return numThreads; }

    // The worker count used when the settings hold none: the CPUs this
    // process may use minus two, between 0 and 5.
    static int getDefaultNumThreads (int numLogicalProcessors);
    static nodeplayer::ThreadPoolKind getThreadPoolKindFor (const juce::String& graphThreadMode);

    nodeplayer::LockFreeMultiThreadedNodePlayer& getPlayer() noexcept { return *player; }

    // juce::AudioProcessor
    const juce::String getName() const override { return "ProcessingGraph"; }
    // The transport; the graph's processors get a play head that asks it once
    // per block.
    void setPlayHead (juce::AudioPlayHead*) override;
    void prepareToPlay (double sampleRate, int blockSize) override;
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    using juce::AudioProcessor::processBlock;
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    bool isBusesLayoutSupported (const BusesLayout&) const override { return true; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    int getNumPrograms() override { return 0; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}

private:
    void timerCallback() override;

    Router* router;
    std::atomic<bool> built { false };
    std::shared_ptr<AudioHardwareProcessor> hardwareInput;
    juce::MidiBuffer midiOutput;
    BlockPlayHead blockPlayHead;
    std::unique_ptr<nodeplayer::LockFreeMultiThreadedNodePlayer> player;
    int numThreads = 0; // message thread

    JUCE_DECLARE_NON_COPYABLE (ProcessingGraph)
};
} // namespace AudioEngine
