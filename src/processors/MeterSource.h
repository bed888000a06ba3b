#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_events/juce_events.h>

#include <atomic>
#include <memory>
#include <vector>

// What a level meter shows of one processor: per-channel peaks on both sides
// and a MIDI activity value.
//
// Threads: the processing step (audio or worker thread) writes the levels once
// per block; the message thread resizes the lists and reads them. The writer
// only tries `levelLock` once and skips the block's update while the message
// thread holds it, so the audio side never spins on it.
//
// Finding a peak costs a pass over every sample, twice per processor and
// block: a rig of many light plug-ins spends a good part of its block on it.
// The levels are therefore kept only while someone reads them: a read keeps
// them fed for the next `updatesKeptAfterRead` updates (several seconds of
// audio at any block size a display polls within); after that they read 0
// until the next read brings them back a block later. A new source starts
// that way too, so a rig pays only for the meters on screen; a display that
// starts showing a source marks it shown at once, and its first refresh finds
// the levels.
class MeterSource : public juce::ChangeBroadcaster
{
public:
    struct LevelData
    {
        virtual ~LevelData() = default;
        std::atomic<float> level { 0.0f };
    };

    MeterSource() = default;
    ~MeterSource() override;

    // Message thread.
    void setNumChannels (int numInputs, int numOutputs);
    float getLevel (int channel, bool isInput) const;
    // Counts as a read: a meter that starts showing this source calls it so
    // that its first refresh already finds the levels.
    void markShown() const noexcept;
    // Whether the processing side still keeps the levels (for tests).
    bool areLevelsFed() const noexcept { return updatesLeft.load (std::memory_order_relaxed) >= 0; }
    int getNumChannels (bool isInput) const;
    // 1 after a block with MIDI, falling to 0 over the next hundred blocks.
    float getMidiLevel() const noexcept { return (float) midiCounter.load (std::memory_order_relaxed) / 100.0f; }

    // Processing threads. Inline, so that a block nobody watches costs the
    // caller two loads and no call.
    void updateInputLevels (const juce::AudioBuffer<float>& buffer) noexcept
    {
        if (levelsWanted())
            updateLevels (inputLevels, buffer);
    }

    void updateOutputLevels (const juce::AudioBuffer<float>& buffer) noexcept
    {
        if (levelsWanted())
            updateLevels (outputLevels, buffer);
    }

    void updateMidiActivity (const juce::MidiBuffer& midi) noexcept
    {
        if (! midi.data.isEmpty())
            midiCounter.store (100, std::memory_order_relaxed);
        else if (midiCounter.load (std::memory_order_relaxed) > 0)
            midiCounter.fetch_sub (1, std::memory_order_relaxed);
    }

private:
    bool levelsWanted() const noexcept
    {
        return readSinceLastUpdate.load (std::memory_order_relaxed) || updatesLeft.load (std::memory_order_relaxed) >= 0;
    }

    void updateLevels (std::vector<std::unique_ptr<LevelData>>&, const juce::AudioBuffer<float>&) noexcept;
    enum class LevelUpdate { feed, clear, skip };
    LevelUpdate nextLevelUpdate() noexcept;

    static constexpr int updatesKeptAfterRead = 4096;

    std::atomic<int> midiCounter { 0 };
    mutable std::atomic<bool> readSinceLastUpdate { false }; // readers set, the processing side clears
    std::atomic<int> updatesLeft { -1 };                     // processing side; -1 = idle until read
    std::atomic<bool> levelLock { false };
    std::vector<std::unique_ptr<LevelData>> inputLevels;   // resized on the message thread under levelLock
    std::vector<std::unique_ptr<LevelData>> outputLevels;

    JUCE_DECLARE_WEAK_REFERENCEABLE (MeterSource)
};
