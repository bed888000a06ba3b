#pragma once

#include "cues/CueAction.h"

// Acts on a cue list, possibly its own: fires the list's next cue, fires or
// selects one of its direct children, or arms the list. The list and the cue
// are found by their uids each time it runs, so a deleted target is simply
// not found and the cue does nothing.
//
// Threads: message thread (the action runs there through the cue's proxy).
class CueControlCue : public CueAction
{
public:
    static constexpr int typeIdValue = 26;

    enum Action
    {
        goNext = 0,
        fireCue = 1,
        setNextCue = 2,
        armList = 3
    };

    CueControlCue();
    ~CueControlCue() override;

    bool acceptsCueDrops() const override { return false; }
    Cue* clone() const override;
    void saveState (juce::ValueTree tree) const override;
    void loadState (juce::ValueTree tree, bool makeNewId) override;
    bool tick (CueListManager*, DataModule*) override;
    void updateDefaultName() override;

    void setControlAction (int action);
    int getControlAction() const noexcept { return controlAction; }
    void setExternalListId (juce::int32 id);
    juce::int32 getExternalListId() const noexcept { return externalListId; }
    void setExternalCueId (juce::int32 id);
    juce::int32 getExternalCueId() const noexcept { return externalCueId; }

private:
    // Whether firing the cue would restart a cue control cue on the chain
    // that led here, this one included (the cue itself or a group holding
    // it): the restarted cue would fire again, for ever.
    static bool isOnChain (const Cue* cue, const FireChain& chain);

    int controlAction = goNext;
    juce::int32 externalListId = 0;
    juce::int32 externalCueId = 0;
};
