#include "cues/processors/ProcessorStateCues.h"
#include "storage/StoredValues.h"
#include "processors/KsProcessorBase.h"

#include <juce_events/juce_events.h>

namespace
{
// The target when it still exists and is not isolated.
KsProcessorBase* changeableTarget (const PluginCueAction& cue)
{
    auto* target = cue.getResolvedTarget();
    return target != nullptr && ! target->isIsolated() ? target : nullptr;
}

// A stored gain from a file: missing or not a number (a text that is not
// one, as XML brings back, included) gives unity, anything else is kept
// within what a controller can reach.
float readGain (const juce::ValueTree& tree, const juce::Identifier& key)
{
    auto value = 1.0;
    storedValues::readNumber (tree.getProperty (key), value);
    return (float) juce::jlimit (0.0, (double) GainChangeCue::maxGain, value);
}

template <typename Value>
void setAndNotify (Cue& cue, Value& member, Value value, bool notify)
{
    member = value;

    if (notify)
        cue.sendChangeMessage();
}
} // namespace

//==============================================================================
PluginStateCue::PluginStateCue()
    : PluginCueAction (typeIdValue)
{
    updateDefaultName();
}

void PluginStateCue::updateDefaultName()
{
    setDefaultName ("Change Bypass & On/Off state of plugin");
}

Cue* PluginStateCue::clone() const { return cloneAs<PluginStateCue>(); }

void PluginStateCue::saveState (juce::ValueTree tree) const
{
    PluginCueAction::saveState (tree);
    tree.setProperty ("enableProcessing", enableProcessing, nullptr);
    tree.setProperty ("bypass", bypass, nullptr);
    tree.setProperty ("audioMute", audioMute, nullptr);
    tree.setProperty ("midiMute", midiMute, nullptr);
}

void PluginStateCue::loadState (juce::ValueTree tree, bool makeNewId)
{
    PluginCueAction::loadState (tree, makeNewId);
    // Every switch defaults to true: stored projects without a key rely on it.
    enableProcessing = tree.getProperty ("enableProcessing", true);
    bypass = tree.getProperty ("bypass", true);
    audioMute = tree.getProperty ("audioMute", true);
    midiMute = tree.getProperty ("midiMute", true);
}

void PluginStateCue::setEnableProcessing (bool value, bool notify) { setAndNotify (*this, enableProcessing, value, notify); }
void PluginStateCue::setBypass (bool value, bool notify) { setAndNotify (*this, bypass, value, notify); }
void PluginStateCue::setAudioMute (bool value, bool notify) { setAndNotify (*this, audioMute, value, notify); }
void PluginStateCue::setMidiMute (bool value, bool notify) { setAndNotify (*this, midiMute, value, notify); }

bool PluginStateCue::tick (CueListManager* manager, DataModule* dataModule)
{
    PluginCueAction::tick (manager, dataModule); // counts the step for the list's repaint

    if (auto* target = changeableTarget (*this))
    {
        // Enabling may set the bypass itself (a project option); the bypass
        // call after it decides the final state.
        target->setProcessingEnabled (enableProcessing, true);
        target->setBypassed (bypass, true);
        target->setAudioMute (audioMute, true);
        target->setMidiMute (midiMute, true);
    }

    return true;
}

//==============================================================================
GainChangeCue::GainChangeCue()
    : PluginCueAction (typeIdValue)
{
    updateDefaultName();
}

void GainChangeCue::updateDefaultName()
{
    setDefaultName ("Change Plugin Gain");
}

Cue* GainChangeCue::clone() const { return cloneAs<GainChangeCue>(); }

void GainChangeCue::saveState (juce::ValueTree tree) const
{
    PluginCueAction::saveState (tree);
    tree.setProperty ("inputGain", (double) inputGain, nullptr);
    tree.setProperty ("outputGain", (double) outputGain, nullptr);
    tree.setProperty ("audioMute", audioMute, nullptr);
}

void GainChangeCue::loadState (juce::ValueTree tree, bool makeNewId)
{
    PluginCueAction::loadState (tree, makeNewId);
    inputGain = readGain (tree, "inputGain");
    outputGain = readGain (tree, "outputGain");
    audioMute = tree.getProperty ("audioMute", false);
}

void GainChangeCue::setInputGain (float gain, bool notify) { setAndNotify (*this, inputGain, gain, notify); }
void GainChangeCue::setOutputGain (float gain, bool notify) { setAndNotify (*this, outputGain, gain, notify); }

void GainChangeCue::setAudioMute (bool value, bool notify) { setAndNotify (*this, audioMute, value, notify); }

void GainChangeCue::prepareFade (DataModule*)
{
    // Runs inside start, with the target just resolved; firing again during
    // a fade restarts it from the gains of that moment.
    inputStep = outputStep = 0.0f;

    if (auto* target = getResolvedTarget())
    {
        inputStep = (float) getFadeStep (inputGain, target->getInputGain());
        outputStep = (float) getFadeStep (outputGain, target->getOutputGain());
    }
}

bool GainChangeCue::tick (CueListManager* manager, DataModule* dataModule)
{
    PluginCueAction::tick (manager, dataModule); // counts the step for the list's repaint

    auto* target = changeableTarget (*this);

    if (target == nullptr)
        return true; // gone or isolated: the gains stay where they are

    const juce::MessageManagerLock lock;

    // The gains are read again at every step, so a gain changed elsewhere
    // during the fade still ends at the stored value.
    if (getFadeElapsed() < getFadeTime())
    {
        addToFadeElapsed (stepMs);
        target->setInputGain (stepTowards (target->getInputGain(), inputGain, inputStep), true);
        target->setOutputGain (stepTowards (target->getOutputGain(), outputGain, outputStep), true);
        return false;
    }

    target->setInputGain (inputGain, true);
    target->setOutputGain (outputGain, true);
    target->setAudioMute (audioMute, true);
    return true;
}

//==============================================================================
MidiMuteCue::MidiMuteCue()
    : CueAction (typeIdValue)
{
    updateDefaultName();
}

void MidiMuteCue::updateDefaultName()
{
    setDefaultName ("Midi Mute Cue");
}

Cue* MidiMuteCue::clone() const { return cloneAs<MidiMuteCue>(); }

void MidiMuteCue::saveState (juce::ValueTree tree) const
{
    CueAction::saveState (tree);
    juce::ValueTree states ("MuteStates");

    for (juce::HashMap<int, bool>::Iterator entry (muteStates); entry.next();)
        states.setProperty (juce::String (entry.getKey()), entry.getValue(), nullptr);

    tree.appendChild (states, nullptr);
}

void MidiMuteCue::loadState (juce::ValueTree tree, bool makeNewId)
{
    CueAction::loadState (tree, makeNewId);
    muteStates.clear();

    const auto states = tree.getChildWithName ("MuteStates");

    // A name that is not a number reads as id 0, which names no processor.
    for (int i = 0; i < states.getNumProperties(); ++i)
    {
        const auto name = states.getPropertyName (i);
        muteStates.set (name.toString().getIntValue(), (bool) states.getProperty (name));
    }
}

void MidiMuteCue::setMuteState (int processorId, bool mute, bool notify)
{
    muteStates.set (processorId, mute);

    if (notify)
        sendChangeMessage();
}

void MidiMuteCue::removeProcessor (int processorId)
{
    muteStates.remove (processorId);
    sendChangeMessage();
}

void MidiMuteCue::clearMuteStates()
{
    muteStates.clear();
    sendChangeMessage();
}

bool MidiMuteCue::tick (CueListManager* manager, DataModule* dataModule)
{
    CueAction::tick (manager, dataModule); // counts the step for the list's repaint

    const juce::MessageManagerLock lock;

    // An id that matches nothing stays stored for a processor restored later.
    for (juce::HashMap<int, bool>::Iterator entry (muteStates); entry.next();)
        if (auto* processor = PluginCueAction::findProcessorById (dataModule, entry.getKey()))
            if (! processor->isIsolated())
                processor->setMidiMute (entry.getValue(), true);

    return true;
}
