/*
 * Keeps a private copy of one processor's MIDI settings and connections and writes the chosen
 * parts onto that processor when the cue runs. The editor changes the copy in place, `saveState`
 * and `loadState` carry it through the project tree, and `tick` applies it to the resolved target.
 * The five recall switches decide only what `tick` applies; the whole copy is stored whatever they
 * say. In `tick` the direct calls on the target come before the bulk copy of the properties.
 */
#include "cues/midi/MidiRouteCue.h"
#include "engine/AudioCore.h"
#include "engine/graph/Router.h"
#include "project/DataModule.h"

MidiRouteCue::MidiRouteCue()
    : PluginCueAction (typeIdValue)
{
    updateDefaultName();
}

void MidiRouteCue::updateDefaultName()
{
    setDefaultName ("Change Midi Routing");
}

Cue* MidiRouteCue::clone() const { return cloneAs<MidiRouteCue>(); }

// The settings and the connections each go into a child tree of their own, whose names `loadState`
// looks up, so a renamed child would no longer be found.
void MidiRouteCue::saveState (juce::ValueTree tree) const
{
    PluginCueAction::saveState (tree);

    juce::ValueTree props ("MidiProps");
    midiProperties.writeToValueTree (props);
    tree.appendChild (props, nullptr);

    juce::ValueTree patch ("MidiPatch");
    midiPatch.writeToValueTree (patch);
    tree.appendChild (patch, nullptr);

    tree.setProperty ("recallPatch", recallPatch, nullptr);
    tree.setProperty ("recallFilters", recallFilters, nullptr);
    tree.setProperty ("recallModifiers", recallModifiers, nullptr);
    tree.setProperty ("recallMute", recallMute, nullptr);
    tree.setProperty ("recallZones", recallZones, nullptr);
}

void MidiRouteCue::loadState (juce::ValueTree tree, bool makeNewId)
{
    PluginCueAction::loadState (tree, makeNewId);

    const auto props = tree.getChildWithName ("MidiProps");

    if (props.isValid())
        midiProperties.readFromValueTree (props);

    // Reading appends, so a cue loaded twice must not double its connections.
    const auto patch = tree.getChildWithName ("MidiPatch");

    if (patch.isValid())
    {
        midiPatch.clear();
        midiPatch.readFromValueTree (patch);
    }

    // A tree without one of these properties loads that switch as on, the same value a new cue
    // has.
    recallFilters = tree.getProperty ("recallFilters", true);
    recallModifiers = tree.getProperty ("recallModifiers", true);
    recallMute = tree.getProperty ("recallMute", true);
    recallPatch = tree.getProperty ("recallPatch", true);
    recallZones = tree.getProperty ("recallZones", true);
}

// Both ends are asked for at the MIDI channel index, so an audio connection between the same two
// nodes does not count.
bool MidiRouteCue::isMidiConnected (int sourceNodeId, int destinationNodeId) const
{
    return midiPatch.isConnected ((std::uint32_t) sourceNodeId, AudioEngine::midiChannelIndex,
                                  (std::uint32_t) destinationNodeId, AudioEngine::midiChannelIndex);
}

void MidiRouteCue::setSwitch (bool& member, bool value)
{
    member = value;
    sendChangeMessage();
}

void MidiRouteCue::setRecallPatch (bool value) { setSwitch (recallPatch, value); }
void MidiRouteCue::setRecallMute (bool value) { setSwitch (recallMute, value); }
void MidiRouteCue::setRecallModifiers (bool value) { setSwitch (recallModifiers, value); }
void MidiRouteCue::setRecallFilters (bool value) { setSwitch (recallFilters, value); }
void MidiRouteCue::setRecallZones (bool value) { setSwitch (recallZones, value); }

bool MidiRouteCue::tick (CueListManager* manager, DataModule* dataModule)
{
    PluginCueAction::tick (manager, dataModule); // counts the step for the list's repaint

    // Held until the function returns, since everything below changes the live processor and
    // router; on the message thread itself it is gained at once.
    const juce::MessageManagerLock lock;
    auto* target = getResolvedTarget();

    if (target == nullptr || target->isIsolated())
        return true;

    if (recallPatch)
    {
        // Directly first: these calls release held notes and inform the
        // controllers, which the copy below does not.
        target->setMidiChannels (midiProperties.getMidiChannels());

        // Without a core or a router only the connections are skipped; the thru, the mute and the
        // copy below still apply.
        if (auto* core = dataModule != nullptr ? dataModule->getAudioCore() : nullptr)
            if (auto* router = core->getRouter())
                router->applyMidiPatchToNode ((std::uint32_t) getPluginId(), midiPatch);

        target->getMidiProperties().setMidiThru (midiProperties.isMidiThru());
    }

    if (recallMute)
        target->setMidiMute (midiProperties.isMidiMuted(), true);

    target->getMidiProperties().copyFrom (midiProperties, recallPatch, recallModifiers, recallFilters,
                                          recallZones, recallMute, recallPatch);
    return true;
}
