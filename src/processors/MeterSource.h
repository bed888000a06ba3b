#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_events/juce_events.h>

#include <atomic>
#include <memory>
#include <vector>

// What a level meter shows of one processor: per-channel peaks on both sides
// and a MIDI activity value.
//
// A meter is a measurement, so the source keeps the highest peak since the
// last read until a meter reads it: a kick of a few samples, or one block at
// full scale, reaches the meter whatever the block size and however long the
// meter waits between reads. The falling back is the meter's own, by time; a
// source that stops delivering blocks (a bypassed plug-in, a stopped engine)
// reads as silence, so its meter falls instead of standing at the last peak.
//
// Threads: the processing step (audio or worker thread) writes the levels once
// per block; the message thread resizes the lists and reads them. The writer
// only tries `levelLock` once and skips the block's update while the message
// thread holds it, so the audio side never spins on it. A read takes the held
// peak with one atomic exchange; the writer merges its block's peak in with a
// compare-and-swap, so a peak that lands during a read goes to the next read.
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
    // Marks a channel no block has reached since its last read.
    static constexpr float nothingDelivered = -1.0f;

    struct LevelData
    {
        virtual ~LevelData() = default;
        // Processing side merges, the message thread takes: the highest block
        // peak since the last read, or nothingDelivered.
        std::atomic<float> peak { nothingDelivered };
        // Message thread: what the last read took and when, so that every
        // meter of one refresh sees the peak the first of them took.
        float lastRead = 0.0f;
        double lastReadMs = 0.0;
    };

    // How long a read that finds no new block still reports the previous
    // read's peak: longer than one refresh of the meters, so other meters on
    // the same source and blocks longer than a refresh see no dip; after that
    // a source that stopped delivering reads 0.
    static constexpr double keptAfterReadMs = 100.0;

    // MIDI activity shows for this long after the last block with MIDI,
    // whatever the block size (a hundred blocks of 256 samples at 48 kHz).
    static constexpr double midiHoldSeconds = 100.0 * 256.0 / 48000.0;

    MeterSource() = default;
    ~MeterSource() override;

    // Message thread.
    void setNumChannels (int numInputs, int numOutputs);
    // The highest peak since the previous read (see keptAfterReadMs), and a
    // read in itself: the source holds the next peak for the next read.
    float getLevel (int channel, bool isInput) const;
    // Counts as a read: a meter that starts showing this source calls it so
    // that its first refresh already finds the levels.
    void markShown() const noexcept;
    // Whether the processing side still keeps the levels (for tests).
    bool areLevelsFed() const noexcept { return updatesLeft.load (std::memory_order_relaxed) >= 0; }
    int getNumChannels (bool isInput) const;
    // 1 after a block with MIDI, falling to 0 over midiHoldSeconds of audio.
    float getMidiLevel() const noexcept { return midiLevel.load (std::memory_order_relaxed); }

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

    // The light's hold is counted in audio time, so that it lasts as long at
    // 32 samples a block as at 1024.
    void updateMidiActivity (const juce::MidiBuffer& midi, int numSamples, double sampleRate) noexcept
    {
        if (! midi.data.isEmpty())
        {
            midiLevel.store (1.0f, std::memory_order_relaxed);
            return;
        }

        const auto level = midiLevel.load (std::memory_order_relaxed);

        if (level > 0.0f)
        {
            const auto rate = sampleRate > 0.0 ? sampleRate : 48000.0;
            const auto fall = (float) ((double) numSamples / (midiHoldSeconds * rate));
            midiLevel.store (juce::jmax (0.0f, level - fall), std::memory_order_relaxed);
        }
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

    std::atomic<float> midiLevel { 0.0f };
    mutable std::atomic<bool> readSinceLastUpdate { false }; // readers set, the processing side clears
    std::atomic<int> updatesLeft { -1 };                     // processing side; -1 = idle until read
    std::atomic<bool> levelLock { false };
    std::vector<std::unique_ptr<LevelData>> inputLevels;   // resized on the message thread under levelLock
    std::vector<std::unique_ptr<LevelData>> outputLevels;

    JUCE_DECLARE_WEAK_REFERENCEABLE (MeterSource)
};
