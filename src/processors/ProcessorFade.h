#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
#include <cstdint>

// The per-block fade that makes bypass, enable and audio-mute changes
// click-free. A change fades in halves of `blockCount` blocks: a fade-out half
// (quadratic) and, for bypass and enable changes, a fade-in half (linear).
// Bypass changes also fade a dry copy of the block the opposite way.
//
// Threads. The message thread asks for a fade with `start`; the request is
// packed into one atomic word, so a fade started while another runs is taken
// whole at the next block start, never half-written. Every running field
// (blocksDone, step, the three flags, transition, active) belongs to the
// processing step, which reads the request and the transition once per block
// in `beginBlock`: a fade that starts in the middle of a block therefore begins
// with the next one, after that block took its dry copy. `transition` and
// `active` are also published as atomics for displays and tests.
class ProcessorFade
{
public:
    // Phases of a bypass or enable change.
    enum Transition
    {
        noTransition = 0,
        bypassEngaging = 1,       // normal processing fades out, the dry copy in
        bypassReleasingEnd = 2,   // normal processing fades in, the dry copy out
        disabling = 3,            // the bypassed form of processing fades out
        enabling = 4,             // the skipped processing's pass-through fades out
        bypassEngagingEnd = 5,    // bypassed processing fades in, the dry copy out
        bypassReleasing = 6       // bypassed processing fades out, the dry copy in
    };

    static constexpr int fadeLength = 6000; // samples per half

    ProcessorFade() = default;

    // Message thread, while the processor is not processing (prepareToPlay):
    // sizes the dry copy for the largest block, so that taking it never
    // allocates.
    void prepare (int numChannels, int maxBlockSize);

    // Message thread. With a block size of at least 2 asks for a fade of
    // max (1, fadeLength / blockSize) blocks per half and returns true. Below
    // 2 (not prepared) no fade starts: the transition returns to none and the
    // change is heard at once.
    bool start (int blockSize, int transition, bool fadeOutFirst, bool thenFadeIn, bool mixDry) noexcept;

    // Processing step, first thing in a block.
    void beginBlock() noexcept;

    // Processing step, read after beginBlock.
    int getBlockTransition() const noexcept { return blockTransition; }
    bool isBlockActive() const noexcept { return blockActive; }

    // Processing step: keeps a copy of the block while a transition runs;
    // without one, or when the block is larger than prepared, nothing is
    // copied and this block's fade adds no dry signal.
    void takeDryCopy (const juce::AudioBuffer<float>& block) noexcept;

    // Processing step, after the processor's own processing while the fade
    // is active. Returns whether the fade goes on.
    bool process (juce::AudioBuffer<float>& buffer) noexcept;

    // Any thread: the state as of the last block.
    int getTransition() const noexcept { return transition.load (std::memory_order_relaxed); }
    bool isActive() const noexcept { return active.load (std::memory_order_relaxed) || hasPendingRequest(); }
    int getBlockCount() const noexcept { return blockCountShown.load (std::memory_order_relaxed); }
    bool hasPendingRequest() const noexcept;

private:
    // The request word: serial (upper 32 bits), then block count (16 bits),
    // flags and transition.
    static constexpr std::uint64_t fadeOutFirstBit = 1u << 3, thenFadeInBit = 1u << 4,
                                   mixDryBit = 1u << 5, immediateBit = 1u << 6;

    std::atomic<std::uint64_t> request { 0 };   // message thread writes
    std::uint32_t nextSerial = 1;                // message thread
    std::atomic<std::uint32_t> seenSerial { 0 }; // processing step writes

    // Processing step.
    int blocksDone = 0;
    int blockCount = 0;
    float step = 0.0f;
    bool fadeOutFirst = false;
    bool thenFadeIn = false;
    bool mixDry = false;
    int runningTransition = 0;
    bool running = false;
    int blockTransition = 0;
    bool blockActive = false;
    bool dryTaken = false;
    juce::AudioBuffer<float> dryBuffer; // sized by prepare; only its first dryChannels x dryLength are used
    int dryChannels = 0;
    int dryLength = 0;

    std::atomic<int> transition { 0 };
    std::atomic<bool> active { false };
    std::atomic<int> blockCountShown { 0 };

    JUCE_DECLARE_NON_COPYABLE (ProcessorFade)
};
