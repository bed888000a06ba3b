/*
 * Turns change requests from the message thread into gain ramps that the processing step applies
 * block by block. `start` and `startMute` pack a request into one atomic word under a new serial,
 * and the processing step takes a word whose serial differs from the last one seen. From then on
 * `process` advances the plain running fields by one block per call: first the transition with its
 * dry copy, then the mute envelope. `prepare` has to come first, since the dry copy is refused for
 * blocks beyond the prepared size.
 */
#include "processors/ProcessorFade.h"

#include <cmath>

// Keeps at least one channel and one sample even for zero arguments, and forgets the extent of any
// earlier dry copy.
void ProcessorFade::prepare (int numChannels, int maxBlockSize)
{
    dryBuffer.setSize (juce::jmax (1, numChannels), juce::jmax (1, maxBlockSize));
    dryBuffer.clear();
    dryChannels = 0;
    dryLength = 0;
}

// Needs a non-zero `blockSize`; both callers turn away sizes below 2 first. At 512 samples the
// count is 6000 / 512 = 11; at 8192 the division gives 0 and the limit raises it to 1, so
// `takeRequest` can divide by it.
std::uint64_t ProcessorFade::makeWord (std::uint32_t serial, int blockSize, std::uint64_t flags) noexcept
{
    const auto count = (std::uint64_t) juce::jlimit (1, 0xffff, fadeLength / blockSize);
    return ((std::uint64_t) serial << 32) | (count << 16) | flags;
}

// Serial 0 marks a word that was never written. Immediate requests don't count as pending, because
// no fade will come of them.
bool ProcessorFade::isPending (std::uint64_t word, const std::atomic<std::uint32_t>& seen) const noexcept
{
    const auto serial = (std::uint32_t) (word >> 32);
    return serial != 0 && (word & immediateBit) == 0 && serial != seen.load (std::memory_order_acquire);
}

bool ProcessorFade::start (int blockSize, int newTransition, bool outFirst, bool fadeInAfter, bool withDry) noexcept
{
    // Both request words draw from this counter. A number that ends up unused does no harm, as
    // serials are compared for equality, not for order.
    const auto serial = nextSerial++;

    if (blockSize < 2)
    {
        transition.store (noTransition, std::memory_order_relaxed);
        request.store (((std::uint64_t) serial << 32) | immediateBit, std::memory_order_release);
        return false;
    }

    // A bypass change still waiting for its first block cross-fades from the
    // sound before to the sound after; an enable change in the same block
    // rides along, where replacing the request would switch the bypass
    // without its fade.
    if (! withDry)
    {
        const auto pending = request.load (std::memory_order_relaxed); // only this thread writes it

        if (isPending (pending, seenSerial) && (pending & mixDryBit) != 0)
            return true;
    }

    auto flags = (std::uint64_t) (newTransition & 7);

    if (outFirst)
        flags |= fadeOutFirstBit;

    if (fadeInAfter)
        flags |= thenFadeInBit;

    if (withDry)
        flags |= mixDryBit;

    const auto word = makeWord (serial, blockSize, flags);
    // Shared by both kinds of fade, so it shows the count of the one asked for last.
    blockCountShown.store ((int) ((word >> 16) & 0xffff), std::memory_order_relaxed);
    request.store (word, std::memory_order_release);
    return true;
}

bool ProcessorFade::startMute (int blockSize, bool muted) noexcept
{
    const auto serial = nextSerial++;
    const auto flags = muted ? mutedBit : 0;

    if (blockSize < 2)
    {
        muteRequest.store (((std::uint64_t) serial << 32) | immediateBit | flags, std::memory_order_release);
        return false;
    }

    const auto word = makeWord (serial, blockSize, flags);
    blockCountShown.store ((int) ((word >> 16) & 0xffff), std::memory_order_relaxed);
    muteRequest.store (word, std::memory_order_release);
    return true;
}

bool ProcessorFade::hasPendingRequest() const noexcept
{
    return isPending (request.load (std::memory_order_acquire), seenSerial)
        || isPending (muteRequest.load (std::memory_order_acquire), seenMuteSerial);
}

bool ProcessorFade::isActive() const noexcept
{
    // Counting pending requests makes a fade show as active before its first block has run.
    return active.load (std::memory_order_relaxed) || muteActive.load (std::memory_order_relaxed) || hasPendingRequest();
}

void ProcessorFade::takeRequest (std::uint64_t word) noexcept
{
    // Marked seen in every case, even when the request merely rides along; otherwise `beginBlock`
    // would take the same word again in the next block.
    seenSerial.store ((std::uint32_t) (word >> 32), std::memory_order_release);

    if ((word & immediateBit) != 0)
    {
        runningTransition = noTransition;
        running = false;
    }
    else if (running && fadeOutFirst && mixDry && (word & mixDryBit) == 0)
    {
        // An enable change that meets a bypass cross-fade in its first half
        // rides along: the second half fades in the sound after both.
    }
    else
    {
        // Replaces whatever was running and counts from the first block of the first half.
        blocksDone = 0;
        blockCount = (int) ((word >> 16) & 0xffff);
        step = 1.0f / (float) blockCount;
        runningTransition = (int) (word & 7);
        fadeOutFirst = (word & fadeOutFirstBit) != 0;
        thenFadeIn = (word & thenFadeInBit) != 0;
        mixDry = (word & mixDryBit) != 0;
        running = true;
        began = true;
    }

    transition.store (runningTransition, std::memory_order_relaxed);
    active.store (running, std::memory_order_relaxed);
}

void ProcessorFade::takeMuteRequest (std::uint64_t word) noexcept
{
    seenMuteSerial.store ((std::uint32_t) (word >> 32), std::memory_order_release);

    // The gain reached so far stays untouched unless the request is immediate, so a reversed mute
    // fade carries on from there.
    muteTarget = (word & mutedBit) != 0;
    const auto target = muteTarget ? 0.0f : 1.0f;

    if ((word & immediateBit) != 0)
        muteGain = target;
    else
        muteStep = 1.0f / (float) ((word >> 16) & 0xffff);

    // Asking for the state already reached starts nothing. The exact comparison holds because
    // `processMute` ends on exactly 0 or 1.
    muteRunning = muteGain != target;
    muteActive.store (muteRunning, std::memory_order_relaxed);
}

void ProcessorFade::copyDry (const juce::AudioBuffer<float>& block) noexcept
{
    const auto numChannels = block.getNumChannels();
    const auto numSamples = block.getNumSamples();

    // A block larger than prepared would need a reallocation here; it fades
    // without its dry copy instead.
    if (numChannels > dryBuffer.getNumChannels() || numSamples > dryBuffer.getNumSamples())
        return;

    for (int ch = 0; ch < numChannels; ++ch)
        dryBuffer.copyFrom (ch, 0, block, ch, 0, numSamples);

    dryChannels = numChannels;
    dryLength = numSamples;
    // Set last, so an early return above leaves it false and `processTransition` adds no dry
    // signal from an older block.
    dryTaken = true;
}

bool ProcessorFade::process (juce::AudioBuffer<float>& buffer) noexcept
{
    if (running)
        processTransition (buffer);

    // The mute envelope goes over everything, the dry copy included.
    if (muteRunning)
        processMute (buffer);

    return running || muteRunning;
}

// Plays one block of the current half, then moves to the next phase if the half is complete. The
// new phase reaches `getBlockTransition` with the next `beginBlock`.
void ProcessorFade::processTransition (juce::AudioBuffer<float>& buffer) noexcept
{
    const auto k = (float) blocksDone;
    const auto numSamples = buffer.getNumSamples();
    const auto addDry = mixDry && dryTaken && ! dryBuffer.hasBeenCleared();
    const auto dryChannelsToAdd = juce::jmin (dryChannels, buffer.getNumChannels());
    const auto drySamples = juce::jmin (dryLength, numSamples);

    auto rampBlock = [&] (float from, float to)
    {
        // Each block ends on the gain the next one starts from, so the steps join without a jump.
        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
            buffer.applyGainRamp (ch, 0, numSamples, from, to);
    };

    auto addDryRamp = [&] (float from, float to)
    {
        if (! addDry)
            return;

        for (int ch = 0; ch < dryChannelsToAdd; ++ch)
            buffer.addFromWithRamp (ch, 0, dryBuffer.getReadPointer (ch), drySamples, from, to);
    };

    if (fadeOutFirst)
    {
        // With 4 blocks per half, the second block (k = 1) takes the sound from 0.75 squared =
        // 0.5625 to 0.5 squared = 0.25, while the dry copy rises from 0.25 to 0.5.
        const auto from = 1.0f - k * step;
        const auto to = 1.0f - (k + 1.0f) * step;
        rampBlock (from * from, juce::jmax (0.0f, to * to));
        addDryRamp (k * step, juce::jmin (1.0f, (k + 1.0f) * step));
    }
    else
    {
        // The limits catch rounding, as `step` times the block count may miss 1 slightly.
        rampBlock (k * step, juce::jmin (1.0f, (k + 1.0f) * step));
        addDryRamp (1.0f - k * step, juce::jmax (0.0f, 1.0f - (k + 1.0f) * step));
    }

    if (++blocksDone >= blockCount)
    {
        if (fadeOutFirst && thenFadeIn)
        {
            // The second half runs on with no transition set, so `takeDryCopy` copies nothing
            // during it. `blockCount` and `step` carry over, making both halves equally long.
            fadeOutFirst = false;
            thenFadeIn = false;
            blocksDone = 0;
            runningTransition = noTransition;
        }
        else if (runningTransition == bypassEngaging)
        {
            // The end phase is still a transition, so dry copies continue and now fade out under
            // the new sound.
            runningTransition = bypassEngagingEnd;
            blocksDone = 0;
            fadeOutFirst = false;
        }
        else if (runningTransition == bypassReleasing)
        {
            runningTransition = bypassReleasingEnd;
            blocksDone = 0;
            fadeOutFirst = false;
        }
        else
        {
            runningTransition = noTransition;
            running = false;
        }

        transition.store (runningTransition, std::memory_order_relaxed);
        active.store (running, std::memory_order_relaxed);
    }
}

void ProcessorFade::processMute (juce::AudioBuffer<float>& buffer) noexcept
{
    // Out: quadratic, continued from the gain reached; in: linear.
    const auto from = muteGain;
    auto to = 1.0f;

    if (muteTarget)
    {
        // The root turns the quadratic gain back into a linear position. With a step of 0.25 the
        // gain goes 1, 0.5625, 0.25, 0.0625, 0; a tiny remainder snaps to 0 so that the fade ends.
        const auto x = std::sqrt (from) - muteStep;
        to = x > 1.0e-4f ? x * x : 0.0f;
    }
    else if (from + muteStep < 1.0f - 1.0e-4f)
    {
        to = from + muteStep;
    }

    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        buffer.applyGainRamp (ch, 0, buffer.getNumSamples(), from, to);

    muteGain = to;

    // Safe to compare exactly, since the last step assigns the end value itself rather than a sum.
    if (to == (muteTarget ? 0.0f : 1.0f))
    {
        muteRunning = false;
        muteActive.store (false, std::memory_order_relaxed);
    }
}
