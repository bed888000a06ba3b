#pragma once

#include "cues/audio/AudioCueLevelMatrix.h"
#include "cues/CueAction.h"

class AudioCue;

// Fades the output levels of an audio cue of the same list, over this cue's
// fade time, to a matrix this cue owns; optionally stops the target at the
// end. The target is found by its uid each time the cue starts, so a deleted
// or moved target is simply not found. A target that is not playing yet when
// the fade fires (an audio cue fired with it, in the same group) is taken
// once it plays, from the fade's first step on: the fade then goes on from
// where its time stands.
//
// Threads: message thread (`start` with the message-manager lock held).
class AudioFadeCue : public CueAction
{
public:
    static constexpr int typeIdValue = 33;

    AudioFadeCue();

    bool showsProgress() const override { return true; }
    bool hasFadeTime() const override { return true; }
    Cue* clone() const override;
    void saveState (juce::ValueTree tree) const override;
    void loadState (juce::ValueTree tree, bool makeNewId) override;
    void start (DataModule*) override;
    bool tick (CueListManager*, DataModule*) override;
    void updateDefaultName() override;
    void prepareFade (DataModule*) override {}

    juce::int32 getTargetCueId() const noexcept { return targetCueId; }
    void setTargetCue (juce::int32 cueId);
    void copyLevelsFromTarget();
    bool getFadeAndStop() const noexcept { return fadeAndStop; }
    void setFadeAndStop (bool shouldStop) { fadeAndStop = shouldStop; }
    AudioCueLevelMatrix* getLevels() const noexcept { return levels.get(); }

private:
    AudioCue* findTarget() const;
    AudioCue* liveTarget() const;
    // Begins the fade on the target's player once that plays; true once begun.
    bool takeTargetPlayer();

    juce::int32 targetCueId = 0;
    juce::WeakReference<Cue> target; // resolved at start
    bool fadeBegun = false; // the target's player fades towards `levels`
    bool fadeAndStop = false;
    AudioCueLevelMatrix::Ptr levels { new AudioCueLevelMatrix() };
};

// Stops an audio cue of the same list, or every audio cue inside a group.
class AudioStopCue : public CueAction
{
public:
    static constexpr int typeIdValue = 32;

    AudioStopCue();

    Cue* clone() const override;
    void saveState (juce::ValueTree tree) const override;
    void loadState (juce::ValueTree tree, bool makeNewId) override;
    bool tick (CueListManager*, DataModule*) override;
    void updateDefaultName() override;

    juce::int32 getTargetCueId() const noexcept { return targetCueId; }
    void setTargetCue (juce::int32 cueId);

private:
    juce::int32 targetCueId = 0;
};
