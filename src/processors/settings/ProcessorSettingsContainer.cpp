/*
 * Keeps a detached copy of the settings common to all processors and carries it in three
 * directions: from a processor, to and from a value tree, and back to a processor. Gains from a
 * tree pass through readGain, which clamps or refuses them before they reach the state; capturing
 * copies them as they are. Applying is split in two: applyIdentity sets id and name, applyFiltered
 * the rest, aspect by aspect. The plug-in variant builds its own order from these same two steps,
 * so a change to either reaches it too.
 */
#include "processors/settings/ProcessorSettingsContainer.h"

#include "processors/snapshots/GlobalSnapshotFilter.h"
#include "processors/midi/MidiProperties.h"
#include "storage/StoredValues.h"

#include <cmath>

processorSettingsContainer::processorSettingsContainer()
    : midiProperties (std::make_unique<KsProcessorBase::MidiProperties> (false))
{
}

processorSettingsContainer::~processorSettingsContainer() = default;

void processorSettingsContainer::writeToValueTree (juce::ValueTree& parent)
{
    juce::ValueTree container (treeType);
    container.setProperty ("name", name, nullptr);
    // The id is widened through its unsigned value, so an int of -1 is stored as 4294967295.
    container.setProperty ("id", (juce::int64) (juce::uint32) processorId, nullptr);

    juce::ValueTree processorState ("processorState");
    processorState.setProperty ("enabled", state.enabled.load(), nullptr);
    processorState.setProperty ("bypassed", state.bypassed.load(), nullptr);
    processorState.setProperty ("isolate", state.isolate.load(), nullptr);
    processorState.setProperty ("audioMute", state.audioMute.load(), nullptr);
    processorState.setProperty ("inputGain", (double) state.inputGain.load(), nullptr);
    processorState.setProperty ("outputGain", (double) state.outputGain.load(), nullptr);
    container.appendChild (processorState, nullptr);

    juce::ValueTree midi ("midi");
    midiProperties->writeToValueTree (midi);
    container.appendChild (midi, nullptr);

    parent.appendChild (container, nullptr);
}

void processorSettingsContainer::readFromValueTree (const juce::ValueTree& parent)
{
    // Emptied before the first exit, so that a tree without the child does not show a problem left
    // by an earlier read.
    readProblem.clear();
    const auto container = parent.getChildWithName (treeType);

    if (! container.isValid())
        return;

    name = container["name"].toString();
    processorId = storedValues::readId (container["id"], 0);

    const auto processorState = container.getChildWithName ("processorState");

    // Without this child the states and both gains keep their present values.
    if (processorState.isValid())
    {
        state.enabled.store ((bool) processorState["enabled"]);
        state.bypassed.store ((bool) processorState["bypassed"]);

        // Older files spelled the key "isloate"; "isolate" wins where both are.
        state.isolate.store (processorState.hasProperty ("isolate") ? (bool) processorState["isolate"]
                                                                   : (bool) processorState["isloate"]);
        state.audioMute.store ((bool) processorState["audioMute"]);
        readGain (processorState, "inputGain", state.inputGain);
        readGain (processorState, "outputGain", state.outputGain);
    }

    const auto midi = container.getChildWithName ("midi");

    if (midi.isValid())
        midiProperties->readFromValueTree (midi);
}

void processorSettingsContainer::readGain (const juce::ValueTree& processorState, const juce::Identifier& key,
                                           std::atomic<float>& gain)
{
    const auto value = (double) processorState[key];

    // The processing step multiplies every sample by it: a NaN or an infinity
    // would silence the processor for good or blow up what follows.
    if (! std::isfinite (value))
    {
        refuse (key.toString() + " is not a number");
        return;
    }

    // The clamp runs in double, before the cast: 6.5 becomes 4, -1 becomes 0, and a finite value
    // too large for a float, such as 1e300, also ends at 4.
    gain.store ((float) juce::jlimit (0.0, (double) maxGain, value));
}

void processorSettingsContainer::refuse (const juce::String& problem)
{
    if (readProblem.isEmpty())
        readProblem = problem;
}

void processorSettingsContainer::applyIdentity (KsProcessorBase& processor) const
{
    processor.setProcessorId (processorId);
    processor.setName (name, false);
}

// An aspect whose key is set in the filter is not touched, so the processor keeps its live value
// there. The values come from this copy alone; nothing is read back from the processor.
void processorSettingsContainer::applyFiltered (KsProcessorBase& processor, const GlobalSnapshotFilter& filter, bool restoreIsolate)
{
    using Keys = GlobalSnapshotFilter::Keys;

    // Isolation is ruled by this argument and by no filter key, so a caller that must set it at
    // another moment passes false.
    if (restoreIsolate)
        processor.setIsolated (state.isolate.load(), true);

    if (! filter.isFiltered (Keys::pluginGain))
    {
        processor.setInputGain (state.inputGain.load(), true);
        processor.setOutputGain (state.outputGain.load(), true);
    }

    if (! filter.isFiltered (Keys::bypassProcessing))
    {
        processor.setBypassed (state.bypassed.load(), true);
        processor.setProcessingEnabled (state.enabled.load(), true);
    }

    if (! filter.isFiltered (Keys::audioMute))
        processor.setAudioMute (state.audioMute.load(), true);

    if (! filter.isFiltered (Keys::midiMute))
        processor.setMidiMute (midiProperties->isMidiMuted(), true);

    // A reference to the processor's own properties: the copies below change the live object
    // directly.
    auto& target = processor.getMidiProperties();

    // Plain stores without a MIDI panic; each part then tells its listeners.
    if (! filter.isFiltered (Keys::midiModifers))
        target.getModifiers().copyFrom (midiProperties->getModifiers(), true);

    if (! filter.isFiltered (Keys::midiFilter))
        target.getFilter().copyFrom (midiProperties->getFilter(), true);

    if (! filter.isFiltered (Keys::midiKeyZone))
        target.getKeyZone().copyFrom (midiProperties->getKeyZone(), true);

    // The same key also decides in GlobalSnapshot whether the stored MIDI connections are
    // recalled, so setting it leaves thru, channels and connections alone together.
    if (! filter.isFiltered (Keys::midiPatch))
    {
        target.setMidiThru (midiProperties->isMidiThru());
        processor.setMidiChannels (midiProperties->getMidiChannels());
    }
}

void processorSettingsContainer::applyTo (KsProcessorBase& processor, bool restoreIdentity)
{
    if (restoreIdentity)
        applyIdentity (processor);

    // The default filter holds nothing back. restoreIdentity doubles as restoreIsolate, so
    // settings applied without identity leave the target's isolate flag as it is.
    applyFiltered (processor, GlobalSnapshotFilter(), restoreIdentity);
}

void processorSettingsContainer::captureFrom (KsProcessorBase& processor)
{
    processorId = processor.getProcessorId();
    name = processor.KsProcessorBase::getName(); // its own name, not the plug-in's descriptive one

    const auto& source = processor.getProcessingState();
    // The fields are atomics and are copied one by one; if the processor's values change
    // meanwhile, the copy can mix older and newer ones.
    state.enabled.store (source.enabled.load());
    state.bypassed.store (source.bypassed.load());
    state.audioMute.store (source.audioMute.load());
    state.isolate.store (source.isolate.load());
    state.inputGain.store (source.inputGain.load());
    state.outputGain.store (source.outputGain.load());

    midiProperties->copyAllFrom (processor.getMidiProperties(), false);
}
