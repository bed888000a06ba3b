#pragma once

#include "../processors/KsProcessorBase.h"

// The cue lists' audio-file player: graph node 159 with sixteen outputs and no
// inputs. Until audio cues play through it, its outputs are silent.
class AudioCueEngine : public KsProcessorBase
{
public:
    static constexpr int processorIdValue = 159;
    static constexpr int numOutputs = 16;

    explicit AudioCueEngine (DataModule&);

    void prepareToPlay (double sampleRate, int blockSize) override;
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    using juce::AudioProcessor::processBlock;
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
};
