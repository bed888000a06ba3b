#pragma once

#include "cues/CueAction.h"

// Sets the engine's tempo and time signature, at once or with a linear tempo
// ramp over the fade time. The time signature changes with the first step.
//
// Threads: message thread (editor accessors, `tick`); `prepareFade` on the
// firing thread with the message-manager lock held.
class TempoChangeCue : public CueAction
{
public:
    static constexpr int typeIdValue = 22;

    TempoChangeCue();

    bool showsProgress() const override { return true; }
    Cue* clone() const override;
    void saveState (juce::ValueTree tree) const override;
    void loadState (juce::ValueTree tree, bool makeNewId) override;
    bool tick (CueListManager*, DataModule*) override;
    void prepareFade (DataModule*) override;

    float getTempo() const noexcept { return tempo; }
    void setTempo (float bpm);
    int getTimeSigUpper() const noexcept { return timeSigUpper; }
    void setTimeSigUpper (int beats);
    int getTimeSigLower() const noexcept { return timeSigLower; }
    void setTimeSigLower (int noteValue);

private:
    void reportRefusedTempo (double storedTempo) const;

    float tempo = 120.0f;
    juce::int32 timeSigUpper = 4;
    juce::int32 timeSigLower = 4;
};
