#pragma once

#include "engine/RealtimeThread.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

namespace AudioEngine
{
// The play head the graph gives its processors. Plug-in hosts ask the play
// head for the position in every processing call, and the transport works it
// out from the tempo and metre each time; within a block it cannot change, so
// the graph asks the transport once at the start of the block and every
// processor's call during the block gets that copy.
//
// Threads: the source is set on the message thread before any block runs.
// `beginBlock` and `endBlock` run on the audio thread around the block; the
// copy is read only by the real-time threads that run the block (the audio
// thread and the node player's workers, which the block's hand-out orders
// after `beginBlock`). Any other thread, and any thread between blocks, gets
// the transport's live position.
class BlockPlayHead final : public juce::AudioPlayHead
{
public:
    void setSource (juce::AudioPlayHead* playHead) noexcept { source.store (playHead, std::memory_order_release); }
    juce::AudioPlayHead* getSource() const noexcept { return source.load (std::memory_order_acquire); }

    // Audio thread.
    void beginBlock() noexcept
    {
        if (auto* s = getSource())
            position = s->getPosition();
        else
            position = {};

        inBlock.store (true, std::memory_order_release);
    }

    void endBlock() noexcept { inBlock.store (false, std::memory_order_relaxed); }

    juce::Optional<PositionInfo> getPosition() const override
    {
        if (inBlock.load (std::memory_order_relaxed) && realtime::isCurrentThreadRealtime())
            return position;

        if (auto* s = getSource())
            return s->getPosition();

        return {};
    }

private:
    std::atomic<juce::AudioPlayHead*> source { nullptr };
    std::atomic<bool> inBlock { false };
    juce::Optional<PositionInfo> position; // audio thread writes, block threads read
};
} // namespace AudioEngine
