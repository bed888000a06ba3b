#include "cues/TempoChangeCue.h"
#include "engine/AudioCore.h"
#include "engine/graph/GraphProcessor.h"
#include "engine/tempo/TempoRange.h"
#include "storage/AppSettings.h"
#include "cues/lists/CueList.h"
#include "project/DataModule.h"
#include "project/KsProject.h"

namespace
{
GraphProcessor* graphOf (DataModule* dataModule)
{
    if (dataModule == nullptr)
        return nullptr;

    auto* core = dataModule->getAudioCore();
    return core != nullptr ? core->getGraphProcessor() : nullptr;
}

// The one rule for a tempo the cue takes, typed or stored: the transport's.
bool isUsableCueTempo (double bpm)
{
    return TempoRange::isUsable (bpm);
}
} // namespace

TempoChangeCue::TempoChangeCue()
    : CueAction (typeIdValue)
{
    setName ("Tempo Change Action");
}

Cue* TempoChangeCue::clone() const { return cloneAs<TempoChangeCue>(); }

void TempoChangeCue::saveState (juce::ValueTree tree) const
{
    CueAction::saveState (tree);
    tree.setProperty ("Tempo", (double) tempo, nullptr);
    tree.setProperty ("TimeSigUpper", timeSigUpper, nullptr);
    tree.setProperty ("TimeSigLower", timeSigLower, nullptr);
}

void TempoChangeCue::loadState (juce::ValueTree tree, bool makeNewId)
{
    CueAction::loadState (tree, makeNewId);

    // A stored value the setters would refuse (a damaged or hand-edited file)
    // keeps the current one: a tempo of 0 would stop the play head.
    const auto storedTempo = (double) tree.getProperty ("Tempo", (double) tempo);
    const auto upper = (int) tree.getProperty ("TimeSigUpper", timeSigUpper);
    const auto lower = (int) tree.getProperty ("TimeSigLower", timeSigLower);

    if (isUsableCueTempo (storedTempo))
        tempo = (float) storedTempo;
    else if (tree.hasProperty ("Tempo"))
        reportRefusedTempo (storedTempo);

    if (upper > 0)
        timeSigUpper = upper;

    if (lower > 0)
        timeSigLower = lower;
}

void TempoChangeCue::reportRefusedTempo (double storedTempo) const
{
    // The cue stands in its list while it loads; the project gathers the
    // refusal into the load's message, or shows it at once outside a load.
    auto* list = getParentCueList();
    auto* dataModule = list != nullptr ? list->getDataModule() : nullptr;
    auto* project = dataModule != nullptr ? dataModule->getProject() : nullptr;
    const auto problem = TempoRange::describeRefused ("The tempo of the cue \"" + getName() + "\"", storedTempo, tempo);

    if (project != nullptr)
        project->getLeftOutParts().report ("Tempo not loaded", problem);
    else
        writeToDebugLog (problem);
}

void TempoChangeCue::setTempo (float bpm)
{
    if (! isUsableCueTempo (bpm))
        return;

    tempo = bpm;
    sendChangeMessage();
}

void TempoChangeCue::setTimeSigUpper (int beats)
{
    if (beats <= 0)
        return;

    timeSigUpper = beats;
    sendChangeMessage();
}

void TempoChangeCue::setTimeSigLower (int noteValue)
{
    if (noteValue <= 0)
        return;

    timeSigLower = noteValue;
    sendChangeMessage();
}

void TempoChangeCue::prepareFade (DataModule* dataModule)
{
    auto* graph = graphOf (dataModule);
    fadeStep = graph != nullptr ? getFadeStep (tempo, (float) graph->getTempo()) : 0.0;
}

bool TempoChangeCue::tick (CueListManager* manager, DataModule* dataModule)
{
    CueAction::tick (manager, dataModule); // counts the step for the list's repaint

    auto* graph = graphOf (dataModule);

    if (graph == nullptr)
        return true;

    // The current tempo is read at every step, so a change from elsewhere
    // during the ramp (tap tempo, MIDI clock) shifts the rest of it. Each
    // step stops at the stored tempo, and the last step sets it exactly, so
    // a fade time that is not a whole number of steps never overshoots.
    if (getFadeTime() > 0 && getFadeElapsed() < getFadeTime())
    {
        addToFadeElapsed (stepMs);
        const auto next = stepTowards ((float) graph->getTempo(), tempo, (float) fadeStep);
        graph->setTempoAndTimeSignature (next, timeSigUpper, timeSigLower);
        return false;
    }

    graph->setTempoAndTimeSignature (tempo, timeSigUpper, timeSigLower);
    return true;
}
