#include "cues/lists/CueListManager.h"
#include "cues/audio/AudioCueEngine.h"
#include "project/DataModule.h"
#include "project/ProjectDialogs.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace
{
bool askToDelete (const juce::String& question)
{
    return ProjectDialogs::askQuestion (question, question);
}
} // namespace

CueListManager::CueListManager (DataModule* dataModuleToUse) : CueListManager (dataModuleToUse, true) {}

CueListManager::CueListManager (DataModule* dataModuleToUse, bool startNow)
    : askName (ProjectDialogs::askNameNow), confirmDelete (askToDelete), dataModule (dataModuleToUse)
{
    if (startNow)
        startProcessing();
}

CueListManager::~CueListManager()
{
    // Returns only once no tick runs, so no tick meets a deleted list.
    stopProcessing();
    clearCueLists();
}

void CueListManager::startProcessing()
{
    if (! processing)
        timer.start (Cue::stepMs);

    processing = true;
}

// The stop waits for a running tick without a limit. A tick never waits for
// the message thread (a MIDI fire is handed over, not started there), so the
// only thing it can wait for is the cue engine lock, which is held for short
// edits and never while the timer is being stopped.
void CueListManager::stopProcessing()
{
    processing = false;
    timer.stop();
}

void CueListManager::reset()
{
    stopProcessing();
    clearCueLists(); // drops the last fired cue; the notifier tells its listeners
    sendChangeMessage();
    setShowControlEnabled (false);
    setShowControlId (0);
    oscCueSender.clearDestinations();
}

//==============================================================================
void CueListManager::saveToValueTree (juce::ValueTree tree) const
{
    for (auto* list : lists)
    {
        juce::ValueTree listTree ("CueList");
        list->saveState (listTree);
        tree.appendChild (listTree, nullptr);
    }

    tree.setProperty ("MSCenabled", isShowControlEnabled(), nullptr);
    tree.setProperty ("MSCid", getShowControlId(), nullptr);
    juce::ValueTree destinations ("OSCdestinations");
    oscCueSender.saveDestinations (destinations);
    tree.appendChild (destinations, nullptr);
}

void CueListManager::loadFromValueTree (const juce::ValueTree& tree)
{
    if (! tree.isValid())
        return;

    for (const auto& child : tree)
        if (child.hasType ("CueList"))
            addCueList()->loadState (child, false);

    setShowControlEnabled ((bool) tree.getProperty ("MSCenabled", false));
    setShowControlId (juce::jlimit (0, 127, (int) tree.getProperty ("MSCid", 0)));

    oscCueSender.loadDestinations (tree.getChildWithName ("OSCdestinations"));
}

//==============================================================================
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

CueList* CueListManager::getCueListById (int id) const
{
    return lists[getCueListIndexById (id)];
}

int CueListManager::getCueListIndexById (int id) const
{
    for (int i = 0; i < lists.size(); ++i)
        if (lists.getUnchecked (i)->getUid() == id)
            return i;

    return -1;
}

CueList* CueListManager::getCueListByNumber (const juce::String& number) const
{
    for (auto* list : lists)
        if (list->getListNumber() == number)
            return list;

    return nullptr;
}

CueList* CueListManager::findListListeningOnOscPort (int port, const CueList* except) const
{
    for (auto* list : lists)
        if (list != except && list->isOscListening() && list->getOscPort() == port)
            return list;

    return nullptr;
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

void CueListManager::renameCueList (int index)
{
    auto* list = getCueList (index);

    if (list == nullptr || askName == nullptr)
        return;

    auto name = list->getDisplayName();

    if (! askName (TRANS ("Rename Cue List"), TRANS ("New Name"), name))
        return;

    list->setName (name);
    sendChangeMessage();
}

void CueListManager::deleteCueList (int index)
{
    if (confirmDelete != nullptr && confirmDelete ("Do you want to delete the selected cue list?"))
        removeCueList (index);
}

bool CueListManager::removeCueList (int index)
{
    std::unique_ptr<CueList> leaving;

    {
        // The tick walks the array: the list leaves it under the lock...
        const juce::ScopedLock hold (lock);

        if (! juce::isPositiveAndBelow (index, lists.size()))
            return false;

        leaving.reset (lists.removeAndReturn (index));
        numLists.store (lists.size());
    }

    // ...and is deleted outside it, since that joins its OSC receiver's thread.
    // Its weak references (the armed list among them) clear here.
    leaving.reset();
    notifier.sendChangeMessage();
    sendChangeMessage();
    return true;
}

//==============================================================================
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

void CueListManager::fireNextCue()
{
    if (auto* list = getArmedList())
        list->go();
}

void CueListManager::firePrevious()
{
    if (auto* list = getArmedList())
        list->firePrevious();
}

void CueListManager::moveNextCueUp()
{
    if (auto* list = getArmedList())
        list->moveNextCueUp();
}

void CueListManager::moveNextCueDown()
{
    if (auto* list = getArmedList())
        list->moveNextCueDown();
}

void CueListManager::setFirstCueAsNext()
{
    if (auto* list = getArmedList())
        list->setFirstCueAsNext();
}

Cue* CueListManager::getArmedListNextCue() const
{
    auto* list = getArmedList();
    return list != nullptr ? list->getNextCue() : nullptr;
}

juce::String CueListManager::getNextCueName() const
{
    auto* cue = getArmedListNextCue();
    return cue != nullptr ? cue->getDisplayName() : juce::String();
}

void CueListManager::stopAllCues()
{
    {
        // One pass under the lock, so that no tick sees some lists stopped and
        // others still running.
        const juce::ScopedLock hold (lock);

        for (auto* list : lists)
            list->stopAllCues();
    }

    // Files keep playing after their cue's action is done: they stop too.
    if (dataModule != nullptr)
        if (auto* audioCues = dataModule->getAudioCueEngine())
            audioCues->stopAllPlayers();
}

//==============================================================================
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

void CueListManager::promptPass()
{
    if (numLists.load() == 0)
        return;

    const juce::ScopedLock hold (lock);

    for (int i = 0; i < lists.size(); ++i)
        lists.getUnchecked (i)->processMidiAndFirstSteps();
}
