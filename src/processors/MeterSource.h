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
    int getNumChannels (bool isInput) const;
    // 1 after a block with MIDI, falling to 0 over the next hundred blocks.
    float getMidiLevel() const noexcept { return (float) midiCounter.load (std::memory_order_relaxed) / 100.0f; }

    // Processing threads.
    void updateInputLevels (const juce::AudioBuffer<float>&) noexcept;
    void updateOutputLevels (const juce::AudioBuffer<float>&) noexcept;
    void updateMidiActivity (const juce::MidiBuffer&) noexcept;

private:
    void updateLevels (std::vector<std::unique_ptr<LevelData>>&, const juce::AudioBuffer<float>&) noexcept;

    std::atomic<int> midiCounter { 0 };
    std::atomic<bool> levelLock { false };
    std::vector<std::unique_ptr<LevelData>> inputLevels;   // resized on the message thread under levelLock
    std::vector<std::unique_ptr<LevelData>> outputLevels;

    JUCE_DECLARE_WEAK_REFERENCEABLE (MeterSource)
};
