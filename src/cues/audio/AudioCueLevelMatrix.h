#pragma once

#include <juce_data_structures/juce_data_structures.h>
#include <juce_events/juce_events.h>

#include <array>
#include <atomic>

// The output levels of an audio cue: one master level and one level per
// engine output. The gain of output i is master × level i.
//
// Threads. Edited on the message thread, read by the audio thread through the
// player that applies it, without a lock: every value is one atomic, and the
// levels live in fixed storage, so appending a level never moves the ones the
// audio thread is reading. Players hold the matrix by reference count, so a
// matrix whose cue is deleted outlives the player's use of it; the last
// reference is always dropped on the message thread.
class AudioCueLevelMatrix : public juce::ChangeBroadcaster,
                            public juce::ReferenceCountedObject
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<AudioCueLevelMatrix>;

    static constexpr int defaultNumLevels = 16;
    static constexpr int maxNumLevels = 64;

    // The range of every level, the master's too: what the level faders offer.
    static constexpr double minLevel = 0.0;
    static constexpr double maxLevel = 2.0;

    AudioCueLevelMatrix();

    double getMasterLevel() const noexcept { return masterLevel.load(); }
    void setMasterLevel (double);

    int getNumLevels() const noexcept { return numLevels.load(); }

    // 0 past the end.
    float getLevel (int index) const noexcept;

    // An index at or past the end appends one level at the end (up to
    // maxNumLevels); a negative index is ignored.
    void setLevel (int index, double value, bool notify);

    // Master and every level back to 1, without a change message.
    void resetLevels();

    // master × level, 0 past the end. [audio thread safe]
    float getGain (int index) const noexcept;

    // other's gain × x + own gain × (1 − x); own gain when other is null.
    // [audio thread safe]
    float getBlendedGain (int index, float x, const AudioCueLevelMatrix* other) const noexcept;

    // Moves master and every level x of the way towards other's; the number
    // of levels stays.
    void interpolateTowards (const AudioCueLevelMatrix& other, float x);

    // Master and the levels both matrices hold; the number of levels stays.
    void copyFrom (const AudioCueLevelMatrix* other);

    // "MasterLevel" and "ChMaster" + i.
    void saveState (juce::ValueTree& tree) const;
    // Missing properties, and values that are not finite numbers, keep the
    // current values; others are limited to the level range. The number of
    // levels stays.
    void loadState (juce::ValueTree tree);

private:
    std::atomic<double> masterLevel { 1.0 };
    std::array<std::atomic<float>, maxNumLevels> levels;
    std::atomic<int> numLevels { defaultNumLevels };

    JUCE_DECLARE_NON_COPYABLE (AudioCueLevelMatrix)
};
