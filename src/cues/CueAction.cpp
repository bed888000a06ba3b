/*
 * Turns a fade time into per-step increments and ties a cue to a processor through a stored id.
 * Starting a cue resets its run state and then calls prepareFade; a plug-in cue looks up its
 * processor before both, so a prepareFade override can already use the resolved target. Only the
 * id is saved, while the pointer is a weak reference refreshed by lookups.
 */
#include "cues/CueAction.h"
#include "storage/ObjectIds.h"
#include "engine/AudioCore.h"
#include "processors/chains/ChainManager.h"
#include "processors/plugins/PluginContainer.h"
#include "processors/plugins/PluginManager.h"
#include "processors/chains/ProcessorChain.h"
#include "project/DataModule.h"

CueAction::CueAction (int typeId)
    : Cue (typeId)
{
}

Cue* CueAction::clone() const
{
    auto* copy = new CueAction (getTypeId());
    copyStateTo (copy);
    return copy;
}

void CueAction::copyStateTo (CueAction* other) const
{
    if (other != nullptr)
        copyStateInto (*other);
}

void CueAction::start (DataModule* dataModule)
{
    Cue::start (dataModule);
    prepareFade (dataModule);
}

void CueAction::updateDefaultName()
{
    setDefaultName ("Empty Cue Action");
}

void CueAction::setFadeTime (juce::int64 ms)
{
    setFadeTimeValue (ms);
    sendChangeMessage();
}

double CueAction::getFadeStep (double target, double current) const
{
    if (target == current)
        return 0.0;

    const auto fadeTime = getFadeTime();

    // Without a fade the whole distance is one step. (The target itself would
    // do only while it lies beyond the current value: a fade down to 0 would
    // never move.)
    if (fadeTime <= 0)
        return target - current;

    // Whole steps only: 1000 ms gives 200 and 12 ms gives 2, while 3 ms gives 0, which jmax raises
    // to 1 to keep the division below valid.
    const auto steps = juce::jmax ((juce::int64) 1, fadeTime / stepMs);
    return (double) (float) ((target - current) / (double) steps);
}

float CueAction::stepTowards (float current, float target, float step)
{
    const auto sum = current + step;

    // The sign of step decides which side lies past the target: 0.9 plus 0.2 towards 1.0
    // overshoots and returns 1.0. A zero step jumps straight to the target, so a fade cannot stall
    // on it.
    if (step == 0.0f || (step > 0.0f ? sum >= target : sum <= target))
        return target;

    return sum;
}

//==============================================================================
PluginCueAction::PluginCueAction (int typeId)
    : CueAction (typeId)
{
}

Cue* PluginCueAction::clone() const
{
    auto* copy = new PluginCueAction (getTypeId());
    copyStateTo (copy);
    return copy;
}

void PluginCueAction::saveState (juce::ValueTree tree) const
{
    CueAction::saveState (tree);
    tree.setProperty ("PluginId", objectIds::toStored (pluginId), nullptr);
}

void PluginCueAction::loadState (juce::ValueTree tree, bool makeNewId)
{
    CueAction::loadState (tree, makeNewId);
    // target is left as it was; the next start resolves it from the new id.
    pluginId = objectIds::fromStored (tree["PluginId"], 0);
}

void PluginCueAction::start (DataModule* dataModule)
{
    getTargetProcessor (dataModule);
    CueAction::start (dataModule);
}

KsProcessorBase* PluginCueAction::findProcessorById (DataModule* dataModule, juce::int32 processorId)
{
    KsProcessorBase* found = nullptr;

    if (dataModule != nullptr && processorId != 0)
    {
        if (auto* plugins = dataModule->getPluginManager())
            found = plugins->getPluginById (processorId);

        if (found == nullptr)
            if (auto* core = dataModule->getAudioCore())
                if (auto* chains = core->getChainManager())
                    found = chains->getChainById (processorId);
    }

    return found;
}

KsProcessorBase* PluginCueAction::getTargetProcessor (DataModule* dataModule)
{
    // Assigned even when nothing is found, so a missing processor clears target but keeps pluginId
    // for a later lookup.
    target = findProcessorById (dataModule, pluginId);
    return target.get();
}

void PluginCueAction::setTargetProcessor (KsProcessorBase* processor)
{
    target = processor;
    pluginId = processor != nullptr ? processor->getProcessorId() : 0;
    updateDefaultName();
    sendChangeMessage();
}
