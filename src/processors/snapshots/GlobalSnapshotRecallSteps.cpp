#include "processors/snapshots/GlobalSnapshotRecallSteps.h"

#include "engine/AudioCore.h"
#include "processors/snapshots/GlobalSnapshot.h"
#include "project/DataModule.h"
#include "project/KsProject.h"

#include <cmath>

GlobalSnapshotRecallSteps::GlobalSnapshotRecallSteps (GlobalSnapshot& snapshotToRecall)
    : snapshot (&snapshotToRecall)
{
    for (auto* entry : snapshotToRecall.getChainEntries())
        chainIds.push_back (entry->getId());

    for (auto* entry : snapshotToRecall.getPluginEntries())
        pluginIds.push_back (entry->getId());
}

GlobalSnapshot* GlobalSnapshotRecallSteps::getSnapshot() const noexcept
{
    return snapshot.get();
}

void GlobalSnapshotRecallSteps::performStep()
{
    if (finished)
        return;

    auto* target = snapshot.get();

    if (target == nullptr)
    {
        finished = true;
        return;
    }

    // A recall plays the show, whoever asked for it: nothing it sets is an edit.
    const KsProject::Playing playing (target->getDataModule());
    int budget = processorsPerStep;

    // The snapshot may go inside an entry's recall (a listener deletes it):
    // checked before each one.
    while (budget > 0 && nextChain < chainIds.size() && snapshot != nullptr)
    {
        target->recallChainEntry (chainIds[nextChain++]);
        --budget;
    }

    while (budget > 0 && nextPlugin < pluginIds.size() && snapshot != nullptr)
    {
        target->recallPluginEntry (pluginIds[nextPlugin++]);
        --budget;
    }

    if (snapshot == nullptr)
    {
        finished = true;
        return;
    }

    // The connections and the rest come once every processor has its
    // settings, so that they meet the rig as recalled; a rig that fits in
    // one step is recalled whole in it.
    if (budget > 0 && nextChain == chainIds.size() && nextPlugin == pluginIds.size())
    {
        finished = true;
        target->recallConnectionsAndSettings();
    }
}

void GlobalSnapshotRecallSteps::performAllSteps()
{
    while (! finished)
        performStep();
}

//==============================================================================
PacedGlobalSnapshotRecalls::PacedGlobalSnapshotRecalls (DataModule& data) : dataModule (data) {}

PacedGlobalSnapshotRecalls::~PacedGlobalSnapshotRecalls()
{
    stopTimer();
}

int PacedGlobalSnapshotRecalls::blockIntervalMs() const
{
    // One step per block of the running device; 5 ms, a block of 256 samples
    // at 48 kHz, when none runs.
    if (auto* core = dataModule.getAudioCore())
        if (auto* device = core->getCurrentAudioDevice())
            if (const auto rate = device->getCurrentSampleRate(); rate > 0.0)
                return juce::jmax (1, (int) std::ceil (1000.0 * device->getCurrentBufferSizeSamples() / rate));

    return 5;
}

void PacedGlobalSnapshotRecalls::start (GlobalSnapshot& snapshot, Finished onFinished)
{
    // Behind a recall still under way this one waits its turn: applied now,
    // the earlier one's later steps would undo part of it.
    const bool waits = ! pending.empty();
    pending.push_back ({ std::make_unique<GlobalSnapshotRecallSteps> (snapshot), std::move (onFinished) });

    if (! waits && advanceFirst (false) && ! pending.empty())
        startTimer (blockIntervalMs());
}

void PacedGlobalSnapshotRecalls::timerCallback()
{
    if (pending.empty() || (advanceFirst (false) && pending.empty()))
        stopTimer();
}

void PacedGlobalSnapshotRecalls::finishAll()
{
    stopTimer();

    while (! pending.empty())
        if (! advanceFirst (true))
            return;
}

bool PacedGlobalSnapshotRecalls::advanceFirst (bool toTheEnd)
{
    // Out of the queue while it runs: a listener reached from the recall may
    // start, finish or cancel recalls.
    auto current = std::move (pending.front());
    pending.pop_front();
    const auto before = generation;
    const KsProject::Playing playing (&dataModule);

    if (toTheEnd)
        current.recall->performAllSteps();
    else
        current.recall->performStep();

    if (generation != before)
        return false;

    if (! current.recall->isFinished())
        pending.push_front (std::move (current));
    else if (auto* recalled = current.recall->getSnapshot(); recalled != nullptr && current.onFinished)
        current.onFinished (*recalled);

    return true;
}

void PacedGlobalSnapshotRecalls::cancelAll()
{
    ++generation;
    pending.clear();
    stopTimer();
}
