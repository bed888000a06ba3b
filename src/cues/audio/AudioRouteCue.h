#pragma once

#include "cues/CueAction.h"
#include "engine/graph/PatchContainer.h"

// Replaces the audio routing of one processor with a stored set of
// connections and sets its audio mute. Stored connections to an isolated
// peer are left out; an isolated target is not touched at all.
//
// Threads: message thread.
class AudioRouteCue : public PluginCueAction,
                      private juce::ChangeListener
{
public:
    static constexpr int typeIdValue = 19;

    AudioRouteCue();
    ~AudioRouteCue() override;

    Cue* clone() const override;
    void saveState (juce::ValueTree tree) const override;
    void loadState (juce::ValueTree tree, bool makeNewId) override;
    bool tick (CueListManager*, DataModule*) override;
    void updateDefaultName() override;

    // Edited in place by the cue editor; its edits reach the cue's listeners.
    PatchContainer& getAudioPatch() noexcept { return audioPatch; }
    bool getAudioMute() const noexcept { return audioMute; }
    void setAudioMute (bool shouldBeMuted);

private:
    void changeListenerCallback (juce::ChangeBroadcaster*) override { sendChangeMessage(); }

    bool audioMute = false;
    PatchContainer audioPatch;
};
