#include "CueListManager.h"

CueListManager::CueListManager (DataModule* dataModuleToUse)
    : dataModule (dataModuleToUse)
{
    startProcessing();
}

CueListManager::~CueListManager()
{
    // Returns only once no tick runs, so no tick meets a deleted list.
    stopTimer();
    clearCueLists();
}

void CueListManager::startProcessing()
{
    if (! processing)
        startTimer (Cue::stepMs);

    processing = true;
}

void CueListManager::stopProcessing()
{
    processing = false;
    stopTimer();
}

CueList* CueListManager::addCueList()
{
    auto list = std::make_unique<CueList> (dataModule, *this);
    auto* added = list.get();

    {
        const juce::ScopedLock hold (lock);
        lists.add (list.release());
        numLists.store (lists.size());
    }

    added->setName ("Cue List " + juce::String (lists.size()));

    if (lists.size() == 1)
        armCueList (added, true);

    sendChangeMessage();
    return added;
}

void CueListManager::clearCueLists()
{
    juce::OwnedArray<CueList> leaving;

    {
        const juce::ScopedLock hold (lock);
        leaving.swapWith (lists);
        numLists.store (0);
    }

    leaving.clear(); // outside the lock: a list's receiver thread is joined here
    lastFiredCue = nullptr;
    notifier.sendChangeMessage();
}

void CueListManager::armCueList (CueList* list, bool arm)
{
    if (list == nullptr)
        return;

    if (arm)
    {
        if (auto* previous = armedList.get(); previous != nullptr && previous != list)
            previous->setArmed (false);

        armedList = list;
        list->setArmed (true);
    }
    else if (list == armedList.get())
    {
        list->setArmed (false);
        armedList = nullptr;
    }

    sendChangeMessage();
}

void CueListManager::setLastFiredCue (Cue* cue)
{
    lastFiredCue = cue;
    notifier.sendChangeMessage();
}

juce::String CueListManager::getLastFiredCueName() const
{
    if (auto* cue = lastFiredCue.get())
        return cue->getDisplayName();

    return {};
}

void CueListManager::addNotifierListener (juce::ChangeListener* listener)
{
    notifier.addChangeListener (listener);
}

void CueListManager::removeNotifierListener (juce::ChangeListener* listener)
{
    notifier.removeChangeListener (listener);
}

void CueListManager::notifyCueListListeners()
{
    notifier.sendChangeMessage();
}

void CueListManager::hiResTimerCallback()
{
    if (numLists.load() == 0)
        return;

    const juce::ScopedLock hold (lock);

    for (int i = 0; i < lists.size(); ++i)
        lists.getUnchecked (i)->processMidiAndTick (this);
}
