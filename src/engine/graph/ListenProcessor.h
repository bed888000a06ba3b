#pragma once

#include "processors/KsProcessorBase.h"

#include <array>
#include <atomic>

// The listen bus, graph node 158: what is routed into its two inputs, plus the
// block that the listening processor copied in before its output gain, leaves
// by its two outputs. A mono block is heard on both sides; channels beyond the
// first two are not heard.
//
// Threads. writeListenBuffer runs on the thread that processes the listening
// processor, processBlock on the thread that processes node 158: two graph
// threads of the same cycle that are not ordered. They share three buffers,
// sized on the message thread while nothing is processing (constructor,
// prepareToPlay): the writer fills its own buffer and swaps it into the
// hand-over slot with one atomic exchange; the reader swaps the hand-over slot
// out when it holds a fresh block. Neither side waits, allocates or ever
// touches a buffer the other is using. A block written after the bus read in
// this cycle is heard in the next one.
//
// While the listen flag moves from one processor to another, both can write
// in the same cycle on two workers. The writer's buffer and index belong to
// whichever writer holds `writing`; a writer that finds it taken drops its
// block rather than wait, so that cycle hears the other processor.
class ListenProcessor : public KsProcessorBase
{
public:
    static constexpr int processorIdValue = 158;

    explicit ListenProcessor (DataModule&);
    ~ListenProcessor() override;

    // Processing thread of the listening processor. Copies as many samples as
    // the bus was prepared for and the first two channels; channelCount is
    // the listening processor's output channel count.
    void writeListenBuffer (const juce::AudioBuffer<float>& block, int channelCount) noexcept;

    // Whether a written block waits to be heard.
    bool hasListenData() const noexcept { return (handOver.load() & freshBlock) != 0; }

    void prepareToPlay (double sampleRate, int blockSize) override;
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    using juce::AudioProcessor::processBlock;
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }

    bool hasAudioInputPins() override { return false; }
    bool hasAudioOutputPins() override { return true; }
    bool hasMidiInputPin() override { return false; }
    bool hasMidiOutputPin() override { return false; }

    juce::String getTypeId() override { return "Listen-Bus-Processor"; }
    const juce::String getParameterName (juce::int32) override { return "PFL"; }
    juce::String getParameterValueText (juce::int32) override { return {}; }

private:
    struct ListenBlock
    {
        juce::AudioBuffer<float> audio; // sized up front, never resized while processing
        int numChannels = 0;
        int numSamples = 0;
        int listenChannels = 0;
    };

    void sizeBuffers (int blockSize);

    static constexpr int freshBlock = 4;

    std::array<ListenBlock, 3> listenBuffers;
    std::atomic<bool> writing { false }; // taken by one writer at a time, never waited for
    int writeIndex = 0;                // the writer holding `writing`
    int readIndex = 1;                 // reader's thread
    std::atomic<int> handOver { 2 };   // the hand-over buffer's index, with freshBlock when written
};
