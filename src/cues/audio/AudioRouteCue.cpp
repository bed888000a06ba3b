/*
 * Applies a stored audio patch and mute state to the target processor when the cue is stepped.
 * Saving and loading carry both through the cue's tree, on top of what the base class stores.
 * Edits to the patch or the mute end in the same change message, so listeners need to watch only
 * the cue.
 */
#include "cues/audio/AudioRouteCue.h"
#include "engine/AudioCore.h"
#include "engine/graph/Router.h"
#include "processors/KsProcessorBase.h"
#include "project/DataModule.h"

AudioRouteCue::AudioRouteCue()
    : PluginCueAction (typeIdValue)
{
    audioPatch.addChangeListener (this);
}

AudioRouteCue::~AudioRouteCue()
{
    audioPatch.removeChangeListener (this);
}

void AudioRouteCue::updateDefaultName()
{
    auto* target = getResolvedTarget();
    setDefaultName (target != nullptr ? "Change routing on " + target->getName() : juce::String ("Re-Route Audio"));
}

Cue* AudioRouteCue::clone() const { return cloneAs<AudioRouteCue>(); }

void AudioRouteCue::saveState (juce::ValueTree tree) const
{
    PluginCueAction::saveState (tree);
    tree.setProperty ("audioMute", audioMute, nullptr);
    juce::ValueTree patch ("audioPatch");
    audioPatch.writeToValueTree (patch);
    tree.appendChild (patch, nullptr);
}

void AudioRouteCue::loadState (juce::ValueTree tree, bool makeNewId)
{
    PluginCueAction::loadState (tree, makeNewId);
    audioMute = tree.getProperty ("audioMute", false);

    // Reading appends, so a cue loaded twice must not double its connections.
    const auto patch = tree.getChildWithName ("audioPatch");

    // A tree without this child leaves the present patch as it was, whereas a missing mute
    // property resets the mute to false.
    if (patch.isValid())
    {
        audioPatch.clear();
        audioPatch.readFromValueTree (patch);
    }
}

void AudioRouteCue::setAudioMute (bool shouldBeMuted)
{
    audioMute = shouldBeMuted;
    sendChangeMessage();
}

bool AudioRouteCue::tick (CueListManager* manager, DataModule* dataModule)
{
    PluginCueAction::tick (manager, dataModule); // counts the step for the list's repaint

    auto* target = getResolvedTarget();

    // Nothing to act on gives the same result as a completed step.
    if (target == nullptr || target->isIsolated() || dataModule == nullptr)
        return true;

    if (auto* core = dataModule->getAudioCore())
        if (auto* router = core->getRouter())
            router->applyAudioPatchToNode ((std::uint32_t) getPluginId(), audioPatch);

    // Set even when there is no core or router to take the patch.
    target->setAudioMute (audioMute, true);
    return true;
}
