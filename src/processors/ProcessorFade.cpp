#include "ProcessorFade.h"

void ProcessorFade::prepare (int numChannels, int maxBlockSize)
{
    dryBuffer.setSize (juce::jmax (1, numChannels), juce::jmax (1, maxBlockSize));
    dryBuffer.clear();
    dryChannels = 0;
    dryLength = 0;
}

bool ProcessorFade::start (int blockSize, int newTransition, bool outFirst, bool fadeInAfter, bool withDry) noexcept
{
    std::uint64_t word = (std::uint64_t) nextSerial++ << 32;

    if (blockSize < 2)
    {
        transition.store (noTransition, std::memory_order_relaxed);
        request.store (word | immediateBit, std::memory_order_release);
        return false;
    }

    const auto count = (std::uint64_t) juce::jlimit (1, 0xffff, fadeLength / blockSize);
    word |= (count << 16) | (std::uint64_t) (newTransition & 7);

    if (outFirst)
        word |= fadeOutFirstBit;

    if (fadeInAfter)
        word |= thenFadeInBit;

    if (withDry)
        word |= mixDryBit;

    blockCountShown.store ((int) count, std::memory_order_relaxed);
    request.store (word, std::memory_order_release);
    return true;
}

bool ProcessorFade::hasPendingRequest() const noexcept
{
    const auto word = request.load (std::memory_order_acquire);
    return (word & immediateBit) == 0 && (std::uint32_t) (word >> 32) != seenSerial.load (std::memory_order_relaxed) && (word >> 32) != 0;
}

void ProcessorFade::beginBlock() noexcept
{
    const auto word = request.load (std::memory_order_acquire);
    const auto serial = (std::uint32_t) (word >> 32);

    if (serial != seenSerial.load (std::memory_order_relaxed))
    {
        seenSerial.store (serial, std::memory_order_relaxed);

        if ((word & immediateBit) != 0)
        {
            runningTransition = noTransition;
        }
        else
        {
            blocksDone = 0;
            blockCount = (int) ((word >> 16) & 0xffff);
            step = 1.0f / (float) blockCount;
            runningTransition = (int) (word & 7);
            fadeOutFirst = (word & fadeOutFirstBit) != 0;
            thenFadeIn = (word & thenFadeInBit) != 0;
            mixDry = (word & mixDryBit) != 0;
            running = true;
        }

        transition.store (runningTransition, std::memory_order_relaxed);
        active.store (running, std::memory_order_relaxed);
    }

    blockTransition = runningTransition;
    blockActive = running;
    dryTaken = false;
}

void ProcessorFade::takeDryCopy (const juce::AudioBuffer<float>& block) noexcept
{
    if (blockTransition == noTransition)
        return;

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
    dryTaken = true;
}

bool ProcessorFade::process (juce::AudioBuffer<float>& buffer) noexcept
{
    if (! running)
        return false;

    const auto k = (float) blocksDone;
    const auto numSamples = buffer.getNumSamples();
    const auto addDry = mixDry && dryTaken && ! dryBuffer.hasBeenCleared();
    const auto dryChannelsToAdd = juce::jmin (dryChannels, buffer.getNumChannels());
    const auto drySamples = juce::jmin (dryLength, numSamples);

    auto rampBlock = [&] (float from, float to)
    {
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
        const auto from = 1.0f - k * step;
        const auto to = 1.0f - (k + 1.0f) * step;
        rampBlock (from * from, juce::jmax (0.0f, to * to));
        addDryRamp (k * step, juce::jmin (1.0f, (k + 1.0f) * step));
    }
    else
    {
        rampBlock (k * step, juce::jmin (1.0f, (k + 1.0f) * step));
        addDryRamp (1.0f - k * step, juce::jmax (0.0f, 1.0f - (k + 1.0f) * step));
    }

    if (++blocksDone >= blockCount)
    {
        if (fadeOutFirst && thenFadeIn)
        {
            fadeOutFirst = false;
            thenFadeIn = false;
            blocksDone = 0;
            runningTransition = noTransition;
        }
        else if (runningTransition == bypassEngaging)
        {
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

    return running;
}
