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
    return juce::isPositiveAndBelow (channel, (int) list.size()) ? list[(size_t) channel]->level.load (std::memory_order_relaxed) : 0.0f;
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
                entry->level.store (0.0f, std::memory_order_relaxed);

        levelLock.store (false, std::memory_order_release);
        return;
    }

    const auto numChannels = juce::jmin ((int) list.size(), buffer.getNumChannels());
    const bool silent = buffer.hasBeenCleared();

    // Peaks show at once and fall back by a tenth a block.
    for (int ch = 0; ch < numChannels; ++ch)
    {
        auto& level = list[(size_t) ch]->level;
        const auto peak = silent ? 0.0f : buffer.getMagnitude (ch, 0, buffer.getNumSamples());
        const auto stored = level.load (std::memory_order_relaxed);
        level.store (peak > stored ? peak : stored * 0.9f, std::memory_order_relaxed);
    }

    levelLock.store (false, std::memory_order_release);
}

