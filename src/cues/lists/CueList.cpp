#include "cues/lists/CueList.h"
#include "cues/lists/CueListManager.h"
#include "cues/CueTrigger.h"
#include "engine/AudioCore.h"
#include "engine/midi/MidiHandler.h"
#include "engine/mididevices/MidiInputDevice.h"
#include "engine/midi/MidiMessageMatching.h"
#include "engine/midi/MidiShowControlMessage.h"
#include "control/osc/OscBindApproval.h"
#include "control/osc/OscInputSocket.h"
#include "project/DataModule.h"
#include "project/ProjectDialogs.h"

#include <juce_gui_basics/juce_gui_basics.h>

CueList::CueList (DataModule* dataModuleToUse, CueListManager& owner)
    : manager (owner), dataModule (dataModuleToUse)
{
    oscReceiver.addListener (this);
}

CueList::~CueList()
{
    // First, so that the MIDI input thread no longer reaches this list.
    detachMidiInput();
    // The receiver's thread reads its listener list without a lock: the list
    // changes only once that thread has stopped.
    oscRetry.waitFor (false);
    oscInput::close (oscReceiver, oscSocket);
    oscReceiver.removeListener (this);
    cancelPendingUpdate();

    // A list that goes takes its fault along.
    if (toldOscFault.isNotEmpty())
        ProjectDialogs::untell (oscFaultTitle, toldOscFault);
}

//==============================================================================
void CueList::midiMessageReceived (MidiInputDevice*, const juce::MidiMessage& message)
{
    if (! armedMidi.load() || armed.load())
    {
        midiFifo.push (message);
        manager.wakeTimer(); // a semaphore post: no lock, no wait
    }
}

void CueList::processMidiAndTick (CueListManager*)
{
    runPass (false);
}

void CueList::processMidiAndFirstSteps()
{
    runPass (true);
}

void CueList::runPass (bool onlyUnstepped)
{
    if (tickGuard)
        return;

    const juce::ScopedLock hold (manager.getLock());
    tickGuard = true;
    drainMidi();
    stepRunningCues (onlyUnstepped);
    tickGuard = false;
}

void CueList::drainMidi()
{
    juce::MidiMessage message;

    while (midiFifo.pop (message))
    {
        for (auto* trigger : triggers)
            if (trigger->getType() == CueTrigger::midiType && static_cast<CueMidiTrigger*> (trigger)->matches (message))
                fireCue (trigger->getCue(), true);

        if (MidiShowControlMessage::isMidiShowControl (message))
            handleShowControl (message);
    }
}

void CueList::stepRunningCues (bool onlyUnstepped)
{
    for (int i = 0; i < runningCues.size();)
    {
        auto* cue = runningCues.getUnchecked (i);

        // A cue stopped from elsewhere (a stop cue, or its group stopped)
        // leaves: stepping it would start its pre-wait over again.
        if (! cue->getRunningFlag())
        {
            if (onlyUnstepped)
                ++i;
            else
                runningCues.remove (i);

            continue;
        }

        if (! onlyUnstepped || ! cue->hasBeenStepped())
            cue->process (&manager, dataModule);

        // A post-wait, pending or running, holds the cues fired after it.
        if (cue->isPostWaitRunning())
            break;

        if (cue->getRunningFlag() || onlyUnstepped)
            ++i;
        else
            runningCues.remove (i);
    }
}

//==============================================================================
void CueList::fireCue (Cue* cue, bool advance, Cue::FireChainPtr chain)
{
    if (cue == nullptr)
        return;

    if (! juce::MessageManager::getInstance()->isThisTheMessageThread())
    {
        // Taking the message-manager lock here could wait for a message
        // thread that waits for the cue engine lock this thread may hold.
        handOver (cue, advance, false);
        return;
    }

    fireOnMessageThread (cue, advance, std::move (chain));
}

void CueList::handOver (Cue* cue, bool advance, bool isGo)
{
    {
        const juce::SpinLock::ScopedLockType writer (pendingWriterLock);

        if (pendingFifo.getFreeSpace() > 0)
        {
            // Armed before it is queued, so the message thread meets the arm
            // in place when it starts the cue. Writers take turns under the
            // spin lock, so the free slot is still there below.
            if (cue != nullptr && fireBeginsAtOnce (*cue))
                cue->armForFire();

            const auto holds = isGo || (cue != nullptr && cue->getPostWait() > 0);

            if (holds)
                queuedHolds.fetch_add (1);

            const auto scope = pendingFifo.write (1);
            pendingFires[(size_t) scope.startIndex1] = { cue, advance, isGo, holds };
        }
        else
        {
            droppedFires.fetch_add (1); // the timer thread does not log: the message thread says it
        }
    }

    triggerAsyncUpdate();
}

// Whether a fire handed over now begins the cue's action as soon as the
// message thread starts it, as `stepRunningCues` would find it: no pre-wait,
// not running already, and no post-wait, of a running cue or of a fire
// waiting before it, that holds it. Never waits: without the cue engine lock
// (a thread other than the timer's) the answer is no.
bool CueList::fireBeginsAtOnce (const Cue& cue) const
{
    const juce::ScopedTryLock hold (manager.getLock());

    if (! hold.isLocked() || cue.getPreWait() > 0 || cue.getRunningFlag() || queuedHolds.load() > 0)
        return false;

    for (auto* running : runningCues)
        if (running->getRunningFlag() && running->isPostWaitRunning())
            return false;

    return true;
}

// Message thread: a waiting fire that will not be started.
void CueList::discardPendingFire (PendingFire& fire)
{
    if (auto* cue = fire.cue.get())
        cue->disarmFire();

    if (fire.holds)
        queuedHolds.fetch_sub (1);

    fire = {};
}

// Timer thread, cue engine lock held: the children arrays and the cue numbers
// it reads change only under that lock or through `CueText`.
void CueList::handleShowControl (const juce::MidiMessage& message)
{
    auto& record = manager.getShowControlRecord();
    record.parse (message);

    if (! record.accepts() || record.getCommand() != MidiShowControlMessage::goCommand)
        return;

    if (record.getQList().isNotEmpty() && record.getQList() != listNumber.get())
        return;

    // A GO without a cue number (a desk in plain GO mode) is a GO of the
    // list, not a search for the first cue that has no number.
    const auto& number = record.getQNumber();

    if (number.isEmpty())
        handOver (nullptr, false, true);
    else if (auto* cue = findCueByNumber (number))
        handOver (cue, false, false);
    else if (number == "0")
        handOver (nullptr, false, true);
}

void CueList::handleAsyncUpdate()
{
    if (const auto dropped = droppedFires.exchange (0); dropped > 0)
        juce::Logger::writeToLog (getDisplayName() + ": " + juce::String (dropped)
                                  + (dropped == 1 ? " cue fire from MIDI was" : " cue fires from MIDI were")
                                  + " dropped: more arrived at once than the list holds ("
                                  + juce::String (numPendingFires - 1) + ")");

    while (pendingFifo.getNumReady() > 0)
    {
        PendingFire fire;

        {
            const auto scope = pendingFifo.read (1);
            std::swap (fire, pendingFires[(size_t) scope.startIndex1]);
        }

        if (fire.go)
            go();
        else if (auto* cue = fire.cue.get())
            fireOnMessageThread (cue, fire.advance, {});

        if (fire.holds)
            queuedHolds.fetch_sub (1);
    }
}

void CueList::fireOnMessageThread (Cue* cue, bool advance, Cue::FireChainPtr chain)
{
    // A cue that moved to another list (or was never in this one) is fired
    // by the list it is in, never by this one: this list's tick would step it
    // after the other list deleted it.
    if (cue->getParentCueList() != this)
    {
        cue->disarmFire();
        return;
    }

    const bool firesNext = advance && cue == nextCue.get();

    if (firesNext)
        cue->setNextCueMarker (false);

    cue->start (dataModule);
    cue->setFireChain (std::move (chain));
    setLastFiredCue (cue);

    {
        // Its first step is taken here rather than at the next tick, under the
        // lock as the tick takes it, and only where no post-wait holds it:
        // with no pre-wait its action is handed over at once, to this thread,
        // which is already awake. Waking the timer thread to take the step
        // would cost the GO a second trip through a busy message queue.
        const juce::ScopedLock hold (manager.getLock());
        runningCues.addIfNotAlreadyThere (cue);
        stepRunningCues (true);

        // An arm stands only for an action that begins now.
        if (! cue->hasBeenStepped() || cue->getPreWait() > 0)
            cue->disarmFire();
    }

    if (firesNext && cue == nextCue.get())
    {
        auto* following = CueGroup::findFollowingCue (cue->getParent(), cue, false);
        nextCue = following;

        if (following != nullptr)
            following->setNextCueMarker (true);

        nextCueChanged.store (true);
    }
}

void CueList::go (Cue::FireChainPtr chain)
{
    if (nextCue.get() == nullptr)
        setNextCue (getChild (0));

    if (auto* next = nextCue.get())
        fireCue (next, true, std::move (chain));
}

void CueList::setNextCue (Cue* cue)
{
    if (auto* old = nextCue.get())
        old->setNextCueMarker (false);

    nextCue = cue;

    if (cue != nullptr)
        cue->setNextCueMarker (true);

    if (isArmed())
        manager.notifyCueListListeners();
}

void CueList::setFirstCueAsNext()
{
    setNextCue (getChild (0));
}

bool CueList::moveNextCueDown()
{
    return stepNextCue (1);
}

bool CueList::moveNextCueUp()
{
    return stepNextCue (-1);
}

bool CueList::stepNextCue (int direction)
{
    auto* next = nextCue.get();

    if (next == nullptr)
    {
        // Nothing to step from: the list's first child going down, its last going up.
        auto* start = getChild (direction > 0 ? 0 : getNumChildren() - 1);
        setNextCue (start);
        return start != nullptr;
    }

    auto* parent = next->getParent();

    if (parent == nullptr)
        return false;

    const auto index = parent->indexOfChildById (next->getUid());

    if (index < 0 || ! juce::isPositiveAndBelow (index + direction, parent->getNumChildren()))
        return false;

    setNextCue (parent->getChild (index + direction));
    return true;
}

void CueList::firePrevious()
{
    if (moveNextCueUp() && moveNextCueUp())
        go();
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

    // Fires that arrived before the stop must not start after it.
    if (juce::MessageManager::getInstance()->isThisTheMessageThread())
    {
        const auto waiting = pendingFifo.getNumReady();
        const auto scope = pendingFifo.read (waiting);
        scope.forEach ([this] (int index) { discardPendingFire (pendingFires[(size_t) index]); });
    }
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

void CueList::forgetCue (Cue& leaving)
{
    {
        const juce::ScopedLock hold (manager.getLock());
        runningCues.removeAllInstancesOf (&leaving);
        removeTriggersOfCue (&leaving);
    }

    // GO then starts again at the top, as after the next cue was deleted.
    if (nextCue.get() == &leaving)
        setNextCue (nullptr);

    if (lastFiredCue.get() == &leaving)
    {
        leaving.setLastFiredMarker (false);
        lastFiredCue = nullptr;
    }

    dropPendingFires ([&leaving] (const PendingFire& fire) { return fire.cue.get() == &leaving; });
}

// Message thread, the only reader: the waiting fires are emptied in place,
// while the writers can only fill slots outside them.
template<typename Matches>
void CueList::dropPendingFires (Matches&& matches)
{
    int start1 = 0, size1 = 0, start2 = 0, size2 = 0;
    pendingFifo.prepareToRead (pendingFifo.getNumReady(), start1, size1, start2, size2);

    const auto drop = [&] (int start, int size) {
        for (int i = start; i < start + size; ++i)
            if (matches (pendingFires[(size_t) i]))
                discardPendingFire (pendingFires[(size_t) i]);
    };

    drop (start1, size1);
    drop (start2, size2);
}

//==============================================================================
bool CueList::connectOscInput (int port, bool enable)
{
    oscInput::close (oscReceiver, oscSocket);
    oscStatus.clear();

    if (enable)
    {
        oscPort = port;
        oscActive = true;
        oscStatus = openOscSocket();
    }
    else
    {
        oscActive = false;
    }

    oscRetry.waitFor (oscActive && ! isOscListening() && oscPort > 0 && oscPort <= 65535);
    tellOscStatus();
    sendChangeMessage();
    return isOscListening();
}

bool CueList::retryOscInput()
{
    if (! oscActive || isOscListening())
        return true;

    oscStatus = openOscSocket();

    if (! isOscListening())
        return false;

    juce::Logger::writeToLog (getDisplayName() + ": OSC port " + juce::String (oscPort) + " listens now");
    tellOscStatus();
    sendChangeMessage();
    return true;
}

// Told once while it lasts: the retries do not tell the same fault again.
void CueList::tellOscStatus()
{
    const auto fault = oscStatus.isEmpty()
                           ? juce::String()
                           : "\"" + getDisplayName() + "\" hears no OSC trigger: " + oscStatus
                                 + ". Type another OSC Input Port on a cue's Triggers page, or end what holds the port: the list takes it as soon as it is free.";

    if (fault.isNotEmpty())
        juce::Logger::writeToLog (getDisplayName() + ": " + oscStatus);

    ProjectDialogs::retell (oscFaultTitle, toldOscFault, fault);
}

bool CueList::hasActiveOscTrigger() const
{
    for (auto* trigger : triggers)
        if (trigger->getType() == CueTrigger::oscType)
            return true;

    return false;
}

juce::String CueList::openOscSocket()
{
    if (oscPort > 0 && oscPort <= 65535)
        if (auto* other = manager.findListListeningOnOscPort (oscPort, this))
            return "OSC port " + juce::String (oscPort) + " on " + oscBindAddress
                   + " is already used by cue list \"" + other->getDisplayName() + "\"";

    return oscInput::open (oscReceiver, oscPort, oscBindAddress, oscSocket);
}

bool CueList::setOscBindAddress (const juce::String& address)
{
    const auto parsed = oscInput::parseBindAddress (address);

    if (! parsed)
        return false;

    // The user's own choice for this machine: files may ask for it from now on.
    oscBindAddress = *parsed;
    oscBindAddressAskedFor.clear();
    oscInput::approveBindAddress (oscBindAddress);
    return true;
}

void CueList::oscMessageReceived (const juce::OSCMessage& message)
{
    const auto address = message.getAddressPattern().toString();

    for (int i = 0; i < triggers.size(); ++i)
    {
        auto* trigger = triggers.getUnchecked (i);

        if (trigger->getType() == CueTrigger::oscType
            && static_cast<CueOscTrigger*> (trigger)->getAddressPattern().toString() == address)
            fireCue (trigger->getCue(), true);
    }
}

// Every message of a bundle, nested ones too: the input admits only packets
// whose bundles nest a few levels deep, so the recursion stays shallow.
void CueList::oscBundleReceived (const juce::OSCBundle& bundle)
{
    for (const auto& element : bundle)
    {
        if (element.isMessage())
            oscMessageReceived (element.getMessage());
        else if (element.isBundle())
            oscBundleReceived (element.getBundle());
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

void CueList::setShowMode (bool shouldShow)
{
    showMode = shouldShow;
    sendChangeMessage();
}

//==============================================================================
MidiHandler* CueList::findMidiHandler() const
{
    auto* core = dataModule != nullptr ? dataModule->getAudioCore() : nullptr;
    return core != nullptr ? core->getMidiHandler() : nullptr;
}

// The handler moves the list onto every device later made under the id, as
// rebuilding the MIDI setup replaces the device objects.
void CueList::detachMidiInput()
{
    if (auto* handler = findMidiHandler())
        handler->followInputDevice (this, MidiHandler::noDeviceId);
}

void CueList::setMidiTriggerDevice (int deviceId)
{
    midiDeviceId = deviceId;

    if (auto* handler = findMidiHandler())
        handler->followInputDevice (this, deviceId != 0 ? deviceId : MidiHandler::noDeviceId);

    sendChangeMessage();
}

//==============================================================================
void CueList::saveState (juce::ValueTree tree) const
{
    CueGroup::saveState (tree);
    tree.setProperty ("MidiTriggerDeviceId", midiDeviceId, nullptr);
    tree.setProperty ("ShowMode", showMode, nullptr);
    tree.setProperty ("ArmedMidi", getArmedMidi(), nullptr);
    tree.setProperty ("ListNumber", getListNumber(), nullptr);
    tree.setProperty ("OscActive", oscActive, nullptr);
    tree.setProperty ("OscPort", oscPort, nullptr);

    // Written only when the input was opened beyond this machine, so lists
    // that keep the default store what they always did.
    if (oscBindAddress != loopbackAddress)
        tree.setProperty ("OscAddress", oscBindAddress, nullptr);
    else if (oscBindAddressAskedFor.isNotEmpty())
        tree.setProperty ("OscAddress", oscBindAddressAskedFor, nullptr);
}

void CueList::loadState (juce::ValueTree tree, bool makeNewId)
{
    // The cues' triggers register while they load; the input opens once, on
    // the list's own port, below.
    loadingState = true;
    CueGroup::loadState (tree, makeNewId);
    loadingState = false;

    // Through the setter, so that a list loaded twice listens once.
    setMidiTriggerDevice ((int) tree.getProperty ("MidiTriggerDeviceId", 0));
    showMode = (bool) tree.getProperty ("ShowMode", false);
    armedMidi.store ((bool) tree.getProperty ("ArmedMidi", false));
    setListNumber (tree.getProperty ("ListNumber", juce::String()).toString());

    // A file opens the input beyond this machine only where the user allowed
    // that address; a wish not granted is kept for saving.
    const auto askedAddress = tree.getProperty ("OscAddress", juce::String()).toString().trim();
    oscBindAddress = oscInput::bindAddressFromFile (askedAddress, getDisplayName());
    oscBindAddressAskedFor = oscBindAddress != askedAddress && oscInput::parseBindAddress (askedAddress) ? askedAddress : juce::String();

    const auto active = (bool) tree.getProperty ("OscActive", false);
    const auto port = (int) tree.getProperty ("OscPort", defaultOscPort);
    // An OSC trigger needs the input, whatever the file says of it.
    connectOscInput (port, active || hasActiveOscTrigger());
    updateDefaultName();
}

//==============================================================================
void CueList::addTrigger (CueTrigger* trigger)
{
    {
        const juce::ScopedLock hold (manager.getLock());

        if (trigger == nullptr || ! trigger->isActive())
            return;

        triggers.addIfNotAlreadyThere (trigger);
    }

    // An OSC trigger is heard on the port the Triggers page shows, from the
    // moment it is switched on.
    if (trigger->getType() == CueTrigger::oscType && ! oscActive && ! loadingState)
        connectOscInput (oscPort, true);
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

    ProjectDialogs::notify ("Duplicate Midi Trigger", warning);
    return true;
}
