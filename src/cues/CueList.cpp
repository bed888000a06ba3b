/*
 * Runs a cue list: it takes fires from GO, MIDI and OSC, starts the cues and steps them until they
 * finish. MIDI messages wait in a FIFO until the tick compares them with the triggers; a match is
 * queued for the message thread, whereas GO and OSC already run there and fire at once. Both ways
 * end in fireOnMessageThread, which starts the cue, adds it to runningCues and moves the next cue
 * on. From then on processMidiAndTick steps it and drops it when its running flag clears.
 */
#include "CueList.h"
#include "CueListManager.h"
#include "CueTrigger.h"
#include "../engine/MidiMessageMatching.h"

#include <juce_gui_basics/juce_gui_basics.h>

CueList::CueList (DataModule* dataModuleToUse, CueListManager& owner)
    : manager (owner), dataModule (dataModuleToUse)
{
    oscReceiver.addListener (this);
}

CueList::~CueList()
{
    // Input is cut off first, then the pending update is cancelled, so that handleAsyncUpdate
    // cannot be called on a list that is gone.
    oscReceiver.removeListener (this);
    oscReceiver.disconnect();
    cancelPendingUpdate();
}

//==============================================================================
void CueList::midiMessageReceived (MidiInputDevice*, const juce::MidiMessage& message)
{
    // Filters only when armedMidi is set and the list is not armed. The test is made on arrival,
    // so messages already in the FIFO still fire after the list is disarmed.
    if (! armedMidi.load() || armed.load())
        midiFifo.push (message);
}

void CueList::processMidiAndTick (CueListManager* tickManager)
{
    // The lock is recursive and would let the same thread in again, so this flag is what stops a
    // nested tick from walking runningCues a second time.
    if (tickGuard)
        return;

    const juce::ScopedLock hold (manager.getLock());
    tickGuard = true;

    juce::MidiMessage message;

    while (midiFifo.pop (message))
    {
        for (auto* trigger : triggers)
            if (trigger->getType() == CueTrigger::midiType && static_cast<CueMidiTrigger*> (trigger)->matches (message))
                fireCue (trigger->getCue(), true);
    }

    // The index stays put after a removal because the next cue moves into the gap: with A finished
    // in A, B, C, B is at 0 on the next turn.
    for (int i = 0; i < runningCues.size();)
    {
        auto* cue = runningCues.getUnchecked (i);
        cue->process (tickManager, dataModule);

        // A post-wait, pending or running, holds the cues fired after it.
        if (cue->isPostWaitRunning())
            break;

        if (cue->getRunningFlag())
            ++i;
        else
            runningCues.remove (i);
    }

    tickGuard = false;
}

//==============================================================================
void CueList::fireCue (Cue* cue, bool advance)
{
    if (cue == nullptr)
        return;

    if (! juce::MessageManager::getInstance()->isThisTheMessageThread())
    {
        // Taking the message-manager lock here could wait for a message
        // thread that waits for the cue engine lock this thread may hold.
        const juce::SpinLock::ScopedLockType writer (pendingWriterLock);
        const auto scope = pendingFifo.write (1);

        // With 127 fires waiting there is no free slot, and this one is dropped rather than making
        // the timer thread wait.
        if (scope.blockSize1 > 0)
            pendingFires[(size_t) scope.startIndex1] = { cue, advance };

        triggerAsyncUpdate();
        return;
    }

    fireOnMessageThread (cue, advance);
}

void CueList::handleAsyncUpdate()
{
    // Several triggerAsyncUpdate calls may lead to a single callback, so everything that is ready
    // is taken here.
    while (pendingFifo.getNumReady() > 0)
    {
        PendingFire fire;

        {
            // The inner scope gives the slot back before the cue starts, and the swap leaves no
            // reference behind in it.
            const auto scope = pendingFifo.read (1);
            std::swap (fire, pendingFires[(size_t) scope.startIndex1]);
        }

        // The reference is weak: a cue deleted while its fire was waiting reads as null and is
        // skipped.
        if (auto* cue = fire.cue.get())
            fireOnMessageThread (cue, fire.advance);
    }
}

void CueList::fireOnMessageThread (Cue* cue, bool advance)
{
    // Decided before the cue starts and tested again afterwards: if the next cue is changed in the
    // meantime, that choice stands and is not moved on.
    const bool firesNext = advance && cue == nextCue.get();

    if (firesNext)
        cue->setNextCueMarker (false);

    // Starting comes before adding to runningCues, because a tick that met the cue with its
    // running flag still clear would drop it from the array.
    cue->start (dataModule);
    setLastFiredCue (cue);

    {
        const juce::ScopedLock hold (manager.getLock());
        // A cue fired again while it runs keeps its place, which matters because a post-wait holds
        // the cues behind it.
        runningCues.addIfNotAlreadyThere (cue);
    }

    if (firesNext && cue == nextCue.get())
    {
        auto* following = CueGroup::findFollowingCue (cue->getParent(), cue, false);
        nextCue = following;

        if (following != nullptr)
            following->setNextCueMarker (true);

        // Read and cleared by consumeNextCueChanged. This path sets nextCue directly, so the
        // listeners that setNextCue notifies for an armed list are not called from here.
        nextCueChanged.store (true);
    }
}

void CueList::go()
{
    // There is no next cue before the first GO or after the last row was fired, so GO begins again
    // at row 0. In an empty list getChild gives null and nothing fires.
    if (nextCue.get() == nullptr)
        setNextCue (getChild (0));

    if (auto* next = nextCue.get())
        fireCue (next, true);
}

void CueList::setNextCue (Cue* cue)
{
    // The old marker is cleared before the new one is set, so choosing the same cue again leaves
    // it marked.
    if (auto* old = nextCue.get())
        old->setNextCueMarker (false);

    nextCue = cue;

    if (cue != nullptr)
        cue->setNextCueMarker (true);

    if (isArmed())
        manager.notifyCueListListeners();
}

void CueList::setLastFiredCue (Cue* cue)
{
    if (auto* previous = lastFiredCue.get())
        previous->setLastFiredMarker (false);

    lastFiredCue = cue;

    if (cue != nullptr)
        cue->setLastFiredMarker (true);

    manager.setLastFiredCue (cue);
}

void CueList::stopAllCues()
{
    const juce::ScopedLock hold (manager.getLock());

    for (auto* cue : runningCues)
        cue->stop();

    runningCues.clear();
}

int CueList::getNumRunningCues() const
{
    const juce::ScopedLock hold (manager.getLock());
    return runningCues.size();
}

void CueList::removeRunningCue (Cue* cue)
{
    const juce::ScopedLock hold (manager.getLock());
    runningCues.removeAllInstancesOf (cue);
}

//==============================================================================
bool CueList::connectOscInput (int port, bool enable)
{
    bool listening = false;

    if (enable)
    {
        // The port and switch record what was asked for even if the port cannot be opened; only
        // the return value tells whether the list listens.
        listening = oscReceiver.connect (port);
        oscPort = port;
        oscActive = true;
    }
    else
    {
        oscReceiver.disconnect();
        oscActive = false;
    }

    sendChangeMessage();
    return listening;
}

void CueList::oscMessageReceived (const juce::OSCMessage& message)
{
    const auto address = message.getAddressPattern().toString();

    // fireCue starts the cue at once on this thread, so the loop goes by index and reads the size
    // each turn, in case the registry changes meanwhile. Addresses are compared as text: a
    // wildcard in the message is not expanded.
    for (int i = 0; i < triggers.size(); ++i)
    {
        auto* trigger = triggers.getUnchecked (i);

        if (trigger->getType() == CueTrigger::oscType
            && static_cast<CueOscTrigger*> (trigger)->getAddressPattern().toString() == address)
            fireCue (trigger->getCue(), true);
    }
}

void CueList::setArmed (bool shouldBeArmed)
{
    armed.store (shouldBeArmed);
    sendChangeMessage();
}

void CueList::setArmedMidi (bool onlyWhenArmed)
{
    armedMidi.store (onlyWhenArmed);
    sendChangeMessage();
}

//==============================================================================
void CueList::addTrigger (CueTrigger* trigger)
{
    const juce::ScopedLock hold (manager.getLock());

    // An inactive trigger is ignored, so its active flag has to be set before it is added.
    if (trigger != nullptr && trigger->isActive())
        triggers.addIfNotAlreadyThere (trigger);
}

void CueList::removeTrigger (CueTrigger* trigger)
{
    const juce::ScopedLock hold (manager.getLock());
    triggers.removeAllInstancesOf (trigger);
}

void CueList::removeTriggersOfCue (Cue* cue)
{
    if (cue == nullptr)
        return;

    const juce::ScopedLock hold (manager.getLock());
    const auto uid = cue->getUid();
    const CueTrigger* own[] = { &cue->getMidiTrigger(), &cue->getOscTrigger() };

    // The address test also catches a trigger whose stored cue id differs from the cue's uid;
    // otherwise a pointer into the cue would stay in the registry.
    triggers.removeIf ([&] (CueTrigger* trigger) {
        return trigger->getCueId() == uid || trigger == own[0] || trigger == own[1];
    });
}

juce::String CueList::describeDuplicateMidiTrigger (Cue* cue, const juce::MidiMessage& message) const
{
    for (auto* trigger : triggers)
    {
        if (trigger->getType() != CueTrigger::midiType || trigger->getCue() == cue)
            continue;

        if (! midiMessagesMatch (static_cast<CueMidiTrigger*> (trigger)->getMessage(), message, false, false))
            continue;

        if (auto* other = trigger->getCue())
            return "This Midi message is already used to midiTrigger cue: " + other->getCueNumber() + " " + other->getDisplayName();

        return "This Midi message is already used to midiTrigger another cue";
    }

    return {};
}

bool CueList::checkDuplicateMidiTrigger (Cue* cue, const juce::MidiMessage& message)
{
    const auto warning = describeDuplicateMidiTrigger (cue, message);

    if (warning.isEmpty())
        return false;

    // The box does not block: the caller gets true while the warning is still open.
    juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, "Duplicate Midi Trigger", warning);
    return true;
}
