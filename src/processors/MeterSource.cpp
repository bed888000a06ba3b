#include "processors/MeterSource.h"

#include <thread>

MeterSource::~MeterSource()
{
    masterReference.clear();
}

void MeterSource::setNumChannels (int numInputs, int numOutputs)
{
    // The message thread may wait for the flag: the writer holds it only for
    // the few instructions of one level update.
    bool expected = false;

    while (! levelLock.compare_exchange_weak (expected, true, std::memory_order_acquire))
    {
        expected = false;
        std::this_thread::yield();
    }

    auto resize = [] (std::vector<std::unique_ptr<LevelData>>& list, int size)
    {
        size = juce::jmax (0, size);

        while ((int) list.size() > size)
            list.pop_back();

        while ((int) list.size() < size)
            list.push_back (std::make_unique<LevelData>());
    };

    resize (inputLevels, numInputs);
    resize (outputLevels, numOutputs);
    levelLock.store (false, std::memory_order_release);

    sendChangeMessage();
}

void MeterSource::markShown() const noexcept
{
    // A load first: the flag's cache line stays shared while the levels are fed.
    if (! readSinceLastUpdate.load (std::memory_order_relaxed))
        readSinceLastUpdate.store (true, std::memory_order_relaxed);
}

float MeterSource::getLevel (int channel, bool isInput) const
{
    markShown();

    const auto& list = isInput ? inputLevels : outputLevels;

    if (! juce::isPositiveAndBelow (channel, (int) list.size()))
        return 0.0f;

    auto& data = *list[(size_t) channel];
    const auto taken = data.peak.exchange (nothingDelivered, std::memory_order_relaxed);
    const auto now = juce::Time::getMillisecondCounterHiRes();

    if (taken >= 0.0f)
    {
        data.lastRead = taken;
        data.lastReadMs = now;
        return taken;
    }

    return now - data.lastReadMs < keptAfterReadMs ? data.lastRead : 0.0f;
}

int MeterSource::getNumChannels (bool isInput) const
{
    return (int) (isInput ? inputLevels : outputLevels).size();
}

MeterSource::LevelUpdate MeterSource::nextLevelUpdate() noexcept
{
    // A load first: the flag's cache line stays shared while nobody reads.
    if (readSinceLastUpdate.load (std::memory_order_relaxed))
    {
        readSinceLastUpdate.store (false, std::memory_order_relaxed);
        updatesLeft.store (updatesKeptAfterRead, std::memory_order_relaxed);
        return LevelUpdate::feed;
    }

    const auto left = updatesLeft.load (std::memory_order_relaxed);

    if (left < 0)
        return LevelUpdate::skip;

    updatesLeft.store (left - 1, std::memory_order_relaxed);

    // Levels left standing would show a stale peak to the next reader.
    return left > 0 ? LevelUpdate::feed : LevelUpdate::clear;
}

void MeterSource::updateLevels (std::vector<std::unique_ptr<LevelData>>& list, const juce::AudioBuffer<float>& buffer) noexcept
{
    const auto update = nextLevelUpdate();

    if (update == LevelUpdate::skip)
        return;

    bool expected = false;

    if (! levelLock.compare_exchange_strong (expected, true, std::memory_order_acquire))
        return;

    if (update == LevelUpdate::clear)
    {
        for (auto* side : { &inputLevels, &outputLevels })
            for (auto& entry : *side)
                entry->peak.store (0.0f, std::memory_order_relaxed);

        levelLock.store (false, std::memory_order_release);
        return;
    }

    const auto numChannels = juce::jmin ((int) list.size(), buffer.getNumChannels());
    const bool silent = buffer.hasBeenCleared();

    // The held peak only rises until a read takes it. A read that exchanges it
    // between the load and the swap makes the swap fail, and the retry merges
    // into the emptied slot, so a read never loses a higher peak; a reader
    // delays the writer by one retry per read at most.
    for (int ch = 0; ch < numChannels; ++ch)
    {
        auto& held = list[(size_t) ch]->peak;
        const auto peak = silent ? 0.0f : buffer.getMagnitude (ch, 0, buffer.getNumSamples());
        auto old = held.load (std::memory_order_relaxed);

        while (old < peak && ! held.compare_exchange_weak (old, peak, std::memory_order_relaxed))
        {
        }
    }

    levelLock.store (false, std::memory_order_release);
}

