#pragma once

#include "KsProcessorBase.h"

#include <atomic>

// A signal chain: one graph node that runs its plug-ins in series. So far it
// carries what solo in place needs: the soloed chain, and the chains muted
// because another one is soloed.
class ProcessorChain : public KsProcessorBase
{
public:
    explicit ProcessorChain (DataModule&);

    // Solo in place; written on the message thread, read by the processing step.
    bool isSoloed() const noexcept { return soloed.load(); }
    void setSoloed (bool shouldBeSoloed) noexcept { soloed.store (shouldBeSoloed); }
    bool isMutedBySolo() const noexcept { return mutedBySolo.load(); }
    void setMutedBySolo (bool shouldBeMuted) noexcept { mutedBySolo.store (shouldBeMuted); }

    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    using juce::AudioProcessor::processBlock;
    juce::String getTypeId() override { return "Chain"; }
    juce::String getDescriptionText() override { return "Chain"; }

private:
    std::atomic<bool> mutedBySolo { false };
    std::atomic<bool> soloed { false };
};
