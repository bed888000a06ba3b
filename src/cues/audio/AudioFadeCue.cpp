#include "cues/audio/AudioFadeCue.h"
#include "cues/audio/AudioCue.h"
#include "cues/audio/AudioCuePlayer.h"
#include "cues/lists/CueList.h"
#include "cues/lists/CueListManager.h"
#include "storage/ObjectIds.h"

namespace
{
// The cue of the given uid in the list that holds `from`; null outside a list.
Cue* findInOwnList (const Cue& from, juce::int32 uid)
{
    if (uid == 0)
        return nullptr;

    auto* list = from.getParentCueList();
    return list != nullptr ? list->findCueById (uid) : nullptr;
}

void writeTarget (juce::ValueTree& tree, juce::int32 uid)
{
    tree.setProperty ("TargetCue", objectIds::toStored (uid), nullptr);
}

juce::int32 readTarget (const juce::ValueTree& tree)
{
    return objectIds::fromStored (tree.getProperty ("TargetCue", 0), 0);
}
} // namespace

AudioFadeCue::AudioFadeCue()
    : CueAction (typeIdValue)
{
    updateDefaultName();
}

void AudioFadeCue::updateDefaultName()
{
    setDefaultName ("Fade Audio Cue");
}

AudioCue* AudioFadeCue::findTarget() const
{
    return dynamic_cast<AudioCue*> (findInOwnList (*this, targetCueId));
}

AudioCue* AudioFadeCue::liveTarget() const
{
    return dynamic_cast<AudioCue*> (target.get());
}

void AudioFadeCue::setTargetCue (juce::int32 cueId)
{
    targetCueId = cueId;
    updateDefaultName();
    copyLevelsFromTarget();
    sendChangeMessage();
}

void AudioFadeCue::copyLevelsFromTarget()
{
    if (auto* audioCue = findTarget())
        levels->copyFrom (audioCue->getLevels());
}

bool AudioFadeCue::takeTargetPlayer()
{
    if (fadeBegun)
        return true;

    auto* audioCue = liveTarget();
    auto* player = audioCue != nullptr ? audioCue->getPlayer() : nullptr;

    // Only a player that sounds (or waits paused) for the target: a start from
    // the in point would put the cue's own levels back over a fade begun before.
    if (player == nullptr || player->getBoundCue() != audioCue || player->isFinishing()
        || ! (player->isPlaying() || player->isArmed() || player->isPaused()))
        return false;

    player->beginFadeTo (levels.get());
    player->setFadePosition (0.0f);
    fadeBegun = true;
    return true;
}

void AudioFadeCue::start (DataModule* dataModule)
{
    Cue::start (dataModule); // the fade step is not used
    target = findInOwnList (*this, targetCueId);
    fadeBegun = false;

    if (liveTarget() == nullptr)
    {
        target = nullptr;
        return;
    }

    takeTargetPlayer();
}

bool AudioFadeCue::tick (CueListManager* manager, DataModule* dataModule)
{
    CueAction::tick (manager, dataModule); // counts the step for the list's repaint

    auto* audioCue = liveTarget();
    const auto fadeTime = getFadeTime();
    const auto begun = takeTargetPlayer();

    const auto stopTarget = [&] {
        if (fadeAndStop && audioCue != nullptr)
            if (auto* player = audioCue->getPlayer())
                player->finishAndStop();
    };

    if (audioCue != nullptr && fadeTime <= 0)
    {
        // An instant fade on a target fired with it waits for it to play.
        if (! begun && audioCue->getRunningFlag() && ! audioCue->isActionFinished())
            return false;

        if (begun)
            audioCue->setFadePosition (1.0f);

        // An instant fade with FadeAndStop stops as a timed one does at its end.
        stopTarget();
        return true;
    }

    const auto elapsed = getFadeElapsed();

    if (elapsed < fadeTime)
    {
        addToFadeElapsed (stepMs);

        if (audioCue == nullptr)
            return true;

        if (begun)
            audioCue->setFadePosition ((float) getFadeElapsed() / (float) fadeTime);

        return false;
    }

    stopTarget();
    return true;
}

Cue* AudioFadeCue::clone() const { return cloneAs<AudioFadeCue>(); }

void AudioFadeCue::saveState (juce::ValueTree tree) const
{
    CueAction::saveState (tree);
    writeTarget (tree, targetCueId);
    tree.setProperty ("FadeAndStop", fadeAndStop, nullptr);
    levels->saveState (tree);
}

void AudioFadeCue::loadState (juce::ValueTree tree, bool makeNewId)
{
    CueAction::loadState (tree, makeNewId);
    targetCueId = readTarget (tree);
    fadeAndStop = (bool) tree.getProperty ("FadeAndStop", false);
    levels->loadState (tree);
    updateDefaultName();
}

//==============================================================================
AudioStopCue::AudioStopCue()
    : CueAction (typeIdValue)
{
    updateDefaultName();
}

void AudioStopCue::updateDefaultName()
{
    if (auto* found = findInOwnList (*this, targetCueId))
        setDefaultName ("Stop " + found->getDisplayName());
    else
        setDefaultName ("Stop Audio Cue");
}

void AudioStopCue::setTargetCue (juce::int32 cueId)
{
    targetCueId = cueId;
    updateDefaultName();
    sendChangeMessage();
}

namespace
{
// Depth first: every audio cue inside the group is stopped and rewound.
void stopAudioCuesIn (const CueGroup& group)
{
    for (int i = 0; i < group.getNumChildren(); ++i)
    {
        auto* child = group.getChild (i);

        if (child->getTypeId() == AudioCue::typeIdValue)
            child->stop();
        else if (auto* inner = dynamic_cast<CueGroup*> (child))
            stopAudioCuesIn (*inner);
    }
}

// A cue still in its pre-wait has no player playing yet: its run ends here,
// or it would start playing after the stop.
bool endRunIfStillWaiting (AudioCue& cue)
{
    if (! cue.getRunningFlag() || cue.isActionBegun())
        return false;

    cue.stop();
    return true;
}
} // namespace

bool AudioStopCue::tick (CueListManager* manager, DataModule* dataModule)
{
    CueAction::tick (manager, dataModule); // counts the step for the list's repaint

    auto* found = findInOwnList (*this, targetCueId);

    if (auto* audioCue = dynamic_cast<AudioCue*> (found))
    {
        // Under the cue engine's lock, so that the timer is not halfway
        // through stepping the cue's wait when it ends.
        bool ended = false;

        if (manager != nullptr)
        {
            const juce::ScopedLock hold (manager->getLock());
            ended = endRunIfStillWaiting (*audioCue);
        }
        else
        {
            ended = endRunIfStillWaiting (*audioCue);
        }

        if (! ended)
            if (auto* player = audioCue->getPlayer())
                player->finishAndStop();
    }
    else if (auto* group = dynamic_cast<CueGroup*> (found))
    {
        stopAudioCuesIn (*group);
    }

    return true;
}

Cue* AudioStopCue::clone() const { return cloneAs<AudioStopCue>(); }

void AudioStopCue::saveState (juce::ValueTree tree) const
{
    CueAction::saveState (tree);
    writeTarget (tree, targetCueId);
}

void AudioStopCue::loadState (juce::ValueTree tree, bool makeNewId)
{
    CueAction::loadState (tree, makeNewId);
    targetCueId = readTarget (tree);
    updateDefaultName();
}
