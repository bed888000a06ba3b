#pragma once

#include "../processors/KsProcessorBase.h"

// The listen bus, graph node 158: two inputs summed to two outputs, to which
// the listening processor adds its pre-fade copy.
class ListenProcessor : public KsProcessorBase
{
public:
    static constexpr int processorIdValue = 158;

    explicit ListenProcessor (DataModule&);

    void prepareToPlay (double sampleRate, int blockSize) override;
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    using juce::AudioProcessor::processBlock;
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
};
