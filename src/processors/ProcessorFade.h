#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
#include <cstdint>

// The per-block fades that make bypass, enable and audio-mute changes
// click-free. A bypass or enable change fades in halves of `blockCount`
// blocks: a fade-out half (quadratic) of the sound before the change and a
// fade-in half (linear) of the sound after it; a bypass change also fades a
// dry copy of the block the opposite way. An audio-mute change runs an
// envelope of its own over the output, so that it never takes the place of a
// bypass or enable fade asked for in the same block.
//
// Threads. The message thread asks for fades with `start` and `startMute`;
// each request is packed into one atomic word, so a fade started while
// another runs is taken whole at the next block start, never half-written.
// A bypass change and an enable change asked for before the next block are
// one change of sound: the bypass cross-fade, whichever came first, carries
// both. Every running field belongs to the processing step, which reads the
// requests and the transition once per block in `beginBlock`: a fade that
// starts in the middle of a block therefore begins with the next one, after
// that block took its dry copy. `transition` and `active` are also published
// as atomics for displays and tests.
class ProcessorFade
{
public:
    // Phases of a bypass or enable change.
    enum Transition
    {
        noTransition = 0,
        bypassEngaging = 1,       // the sound before fades out, the dry copy in
        bypassReleasingEnd = 2,   // normal processing fades in, the dry copy out
        disabling = 3,            // the sound before fades out
        enabling = 4,             // the sound before (the skipped processing's pass-through) fades out
        bypassEngagingEnd = 5,    // bypassed processing fades in, the dry copy out
        bypassReleasing = 6       // the sound before fades out, the dry copy in
    };

    static constexpr int fadeLength = 6000; // samples per half

    ProcessorFade() = default;

    // Message thread, while the processor is not processing (prepareToPlay):
    // sizes the dry copy for the largest block, so that taking it never
    // allocates.
    void prepare (int numChannels, int maxBlockSize);

    // Message thread, bypass and enable changes. With a block size of at
    // least 2 asks for a fade of max (1, fadeLength / blockSize) blocks per
    // half and returns true. Below 2 (not prepared) no fade starts: the
    // transition returns to none and the change is heard at once.
    bool start (int blockSize, int transition, bool fadeOutFirst, bool thenFadeIn, bool mixDry) noexcept;

    // Message thread, audio-mute changes: the output fades out (quadratic) or
    // in (linear) over one half, from wherever a running mute fade got to.
    // Below a block size of 2 the change is heard at once.
    bool startMute (int blockSize, bool muted) noexcept;

    // Processing step, first thing in a block. Inline: every processor calls
    // it in every block, and nearly always finds nothing new.
    void beginBlock() noexcept
    {
        began = false;

        const auto word = request.load (std::memory_order_acquire);

        if ((std::uint32_t) (word >> 32) != seenSerial.load (std::memory_order_relaxed))
            takeRequest (word);

        const auto muteWord = muteRequest.load (std::memory_order_acquire);

        if ((std::uint32_t) (muteWord >> 32) != seenMuteSerial.load (std::memory_order_relaxed))
            takeMuteRequest (muteWord);

        blockTransition = runningTransition;
        blockActive = running;
        blockFadesOut = running && fadeOutFirst;
        muteBlockActive = muteRunning;
        dryTaken = false;
    }

    // Processing step, read after beginBlock.
    int getBlockTransition() const noexcept { return blockTransition; }
    bool isBlockActive() const noexcept { return blockActive || muteBlockActive; }
    bool isMuteFadingThisBlock() const noexcept { return muteBlockActive; }
    // This block is the first of a new bypass or enable fade.
    bool beganWithThisBlock() const noexcept { return began; }
    // This block belongs to the fade-out half, which still plays the sound
    // from before the change.
    bool playsSoundBeforeChange() const noexcept { return blockActive && blockFadesOut; }

    // Processing step: keeps a copy of the block while a transition runs;
    // without one, or when the block is larger than prepared, nothing is
    // copied and this block's fade adds no dry signal.
    void takeDryCopy (const juce::AudioBuffer<float>& block) noexcept
    {
        if (blockTransition != noTransition)
            copyDry (block);
    }

    // Processing step, after the processor's own processing while the fade
    // is active. Returns whether a fade goes on.
    bool process (juce::AudioBuffer<float>& buffer) noexcept;

    // Any thread: the state as of the last block.
    int getTransition() const noexcept { return transition.load (std::memory_order_relaxed); }
    bool isActive() const noexcept;
    int getBlockCount() const noexcept { return blockCountShown.load (std::memory_order_relaxed); }
    bool hasPendingRequest() const noexcept;

private:
    void copyDry (const juce::AudioBuffer<float>& block) noexcept;
    // A request word: serial (upper 32 bits), then block count (16 bits),
    // flags and transition (or, for the mute word, the muted flag in bit 0).
    static constexpr std::uint64_t fadeOutFirstBit = 1u << 3, thenFadeInBit = 1u << 4,
                                   mixDryBit = 1u << 5, immediateBit = 1u << 6, mutedBit = 1u;

    static std::uint64_t makeWord (std::uint32_t serial, int blockSize, std::uint64_t flags) noexcept;
    bool isPending (std::uint64_t word, const std::atomic<std::uint32_t>& seen) const noexcept;
    // Mark the request seen and start what it asks for.
    void takeRequest (std::uint64_t word) noexcept;
    void takeMuteRequest (std::uint64_t word) noexcept;
    void processTransition (juce::AudioBuffer<float>& buffer) noexcept;
    void processMute (juce::AudioBuffer<float>& buffer) noexcept;

    std::atomic<std::uint64_t> request { 0 };      // message thread writes
    std::atomic<std::uint64_t> muteRequest { 0 };  // message thread writes
    std::uint32_t nextSerial = 1;                   // message thread
    std::atomic<std::uint32_t> seenSerial { 0 };     // processing step writes
    std::atomic<std::uint32_t> seenMuteSerial { 0 }; // processing step writes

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
    bool blockFadesOut = false;
    bool began = false;
    bool dryTaken = false;
    juce::AudioBuffer<float> dryBuffer; // sized by prepare; only its first dryChannels x dryLength are used
    int dryChannels = 0;
    int dryLength = 0;

    // Processing step: the mute envelope, 1 heard, 0 muted.
    float muteGain = 1.0f;
    float muteStep = 0.0f;
    bool muteTarget = false;
    bool muteRunning = false;
    bool muteBlockActive = false;

    std::atomic<int> transition { 0 };
    std::atomic<bool> active { false };
    std::atomic<bool> muteActive { false };
    std::atomic<int> blockCountShown { 0 };

    JUCE_DECLARE_NON_COPYABLE (ProcessorFade)
};
