#include "cues/Cue.h"
#include "cues/CueGroup.h"
#include "cues/lists/CueList.h"
#include "cues/CueTrigger.h"
#include "cues/CueUids.h"
#include "storage/StoredValues.h"
#include "project/DataModule.h"
#include "project/KsProject.h"

namespace
{
    double now() noexcept
    {
        return juce::Time::getMillisecondCounterHiRes();
    }

    // A wait that has not begun in this run keeps its start time negative:
    // an elapsed time of 0 cannot mark it, since the step that begins a wait
    // also measures it, and measures 0.
    constexpr double notBegun = -1.0;
}

//==============================================================================
// Hands the cue's action steps from the timer thread to the message thread.
// A change message already pending is not posted again, so a busy message
// thread receives fewer action steps instead of a growing queue.
class Cue::MessageThreadProxy : public juce::ChangeBroadcaster,
                                private juce::ChangeListener
{
public:
    explicit MessageThreadProxy (Cue& cueToRun) : cue (cueToRun) { addChangeListener (this); }
    ~MessageThreadProxy() override { removeChangeListener (this); }

    // Timer thread (or the message thread inside a group's action).
    void triggerAction (CueListManager* managerToUse, DataModule* dataModuleToUse)
    {
        manager.store (managerToUse);
        dataModule.store (dataModuleToUse);
        sendChangeMessage();
    }

private:
    void changeListenerCallback (juce::ChangeBroadcaster*) override
    {
        cue.runActionStep (manager.load(), dataModule.load());
    }

    Cue& cue;
    std::atomic<CueListManager*> manager { nullptr }; // written by the timed step, read on the message thread
    std::atomic<DataModule*> dataModule { nullptr };
};

//==============================================================================
// A stored wait or fade time as the editor could have given it: whole milliseconds from 0
// to maxTimeMs. A number outside is limited to that range and one that is not
// a number (NaN, infinite, text) keeps the current time; either is noted in
// `mended`, which the load reports once for the cue.
juce::int64 Cue::readStoredWait (const juce::ValueTree& tree, const juce::Identifier& key, juce::int64 current, juce::StringArray& mended)
{
    const auto& stored = tree.getProperty (key);

    if (stored.isVoid())
        return current;

    juce::int64 value = 0;
    double number = 0.0;

    if (! storedValues::readInteger (stored, value))
    {
        if (! storedValues::readNumber (stored, number))
        {
            mended.add (key.toString() + " \"" + stored.toString() + "\" is not a time, kept " + juce::String (current));
            return current;
        }

        value = number < 0.0 ? -1 : maxTimeMs + 1; // a whole number too large for 64 bits
    }

    const auto limited = juce::jlimit ((juce::int64) 0, maxTimeMs, value);

    if (limited != value)
        mended.add (key.toString() + " " + stored.toString() + " is outside 0 to " + juce::String (maxTimeMs) + ", read as " + juce::String (limited));

    return limited;
}

Cue::Cue (int type)
    : uid (cueUids::claimFresh()),
      typeId (type),
      midiTrigger (std::make_unique<CueMidiTrigger>()),
      oscTrigger (std::make_unique<CueOscTrigger>()),
      proxy (std::make_unique<MessageThreadProxy> (*this))
{
    preWaitStart.store (notBegun);
    postWaitStart.store (notBegun);
    bindTriggers();
}

Cue::~Cue()
{
    masterReference.clear();
    cueUids::release (uid.load());
}

void Cue::bindTriggers()
{
    midiTrigger->bindTo (this);
    oscTrigger->bindTo (this);
}

//==============================================================================
bool Cue::needsRepaint()
{
    if (isNextCue())
        return true;

    if (repaintCountdown.load() >= 1)
    {
        --repaintCountdown;
        return true;
    }

    return false;
}

float Cue::getProgress() const
{
    const auto duration = getDurationMs();
    const auto elapsed = fadeElapsed.load();

    if (duration > 0 && elapsed > 0 && elapsed < duration)
        return (float) elapsed / (float) duration;

    return 0.0f;
}

Cue* Cue::clone() const
{
    auto* copy = new Cue (getTypeId());
    copyStateInto (*copy);
    return copy;
}

void Cue::copyStateInto (Cue& other) const
{
    juce::ValueTree temp ("tempTree");
    saveState (temp);
    other.loadState (temp, true);
}

void Cue::saveState (juce::ValueTree tree) const
{
    tree.setProperty ("CueName", getName(), nullptr);
    tree.setProperty ("CueNumber", getCueNumber(), nullptr);
    tree.setProperty ("CueTypeId", getTypeId(), nullptr);
    tree.setProperty ("CueUid", getUid(), nullptr);
    tree.setProperty ("CuePostWait", getPostWait(), nullptr);
    tree.setProperty ("CuePreWait", getPreWait(), nullptr);
    tree.setProperty ("CueFadeTime", getFadeTime(), nullptr);
    tree.setProperty ("DefaultName", getDefaultName(), nullptr);

    juce::ValueTree midi ("MidiTrigger");
    midiTrigger->saveState (midi);
    tree.appendChild (midi, nullptr);

    juce::ValueTree osc ("OscTrigger");
    oscTrigger->saveState (osc);
    tree.appendChild (osc, nullptr);
}

void Cue::loadState (juce::ValueTree tree, bool makeNewId)
{
    name.set (tree.getProperty ("CueName", getName()).toString());
    number.set (tree.getProperty ("CueNumber", getCueNumber()).toString());
    typeId.store ((int) tree.getProperty ("CueTypeId", getTypeId()));

    juce::StringArray mended;
    postWait.store (readStoredWait (tree, "CuePostWait", getPostWait(), mended));
    preWait.store (readStoredWait (tree, "CuePreWait", getPreWait(), mended));
    fadeTime.store (readStoredWait (tree, "CueFadeTime", getFadeTime(), mended));

    if (! mended.isEmpty())
        juce::Logger::writeToLog ("Cue \"" + getDisplayName() + "\": " + mended.joinIntoString ("; "));

    // A stored uid is kept as it is: other stored objects refer to it.
    cueUids::release (uid.load());

    if (makeNewId)
    {
        uid.store (cueUids::claimFresh());
    }
    else
    {
        uid.store ((juce::int32) (int) tree["CueUid"]);
        cueUids::claim (uid.load());
    }

    defaultName.set (tree["DefaultName"].toString());

    // A trigger stored as active registers with the cue's list while it loads,
    // which it can only do once the cue is inside one.
    midiTrigger->loadState (tree.getChildWithName ("MidiTrigger"));
    oscTrigger->loadState (tree.getChildWithName ("OscTrigger"));
    bindTriggers();
}

void Cue::start (DataModule*)
{
    resetRunState();
    running.store (true);
}

void Cue::stop()
{
    actionFinished.store (true);
    preWaitElapsed.store (0.0);
    postWaitElapsed.store (0.0);
    preWaitStart.store (notBegun);
    postWaitStart.store (notBegun);
    fadeElapsed.store (0);
    started.store (false);
    running.store (false);
    actionBegun.store (false);
    stopRequested.store (false);
    repaintCountdown.store (1);
}

bool Cue::tick (CueListManager*, DataModule*)
{
    ++repaintCountdown;
    return true;
}

void Cue::updateDefaultName()
{
    defaultName.set ("Generic Cue");
}

void Cue::resetRunState()
{
    started.store (false);
    running.store (true);
    actionFinished.store (false);
    actionBegun.store (false);
    stopRequested.store (false);
    preWaitElapsed.store (0.0);
    postWaitElapsed.store (0.0);
    preWaitStart.store (notBegun);
    postWaitStart.store (notBegun);
    fadeElapsed.store (0);
    repaintCountdown.store (1);
    fireChain.reset();
    firedByList = false;
}

void Cue::setFireChain (FireChainPtr chain)
{
    fireChain = std::move (chain);
    firedByList = true;
}

Cue::FireChainPtr Cue::getFireChain() const
{
    for (const Cue* c = this; c != nullptr; c = c->parentGroup)
        if (c->firedByList)
            return c->fireChain;

    return {};
}

//==============================================================================
void Cue::setName (const juce::String& newName)
{
    name.set (newName);
    sendChangeMessage();
}

void Cue::setCueNumber (const juce::String& newNumber)
{
    number.set (newNumber);
    sendChangeMessage();
}

void Cue::setPreWait (juce::int64 ms)
{
    preWait.store (ms);
    sendChangeMessage();
}

void Cue::setPostWait (juce::int64 ms)
{
    postWait.store (ms);
    sendChangeMessage();
}

juce::String Cue::getDisplayName() const
{
    auto text = getName();
    return text.isNotEmpty() ? text : getDefaultName();
}

CueList* Cue::getParentCueList() const
{
    const Cue* top = this;

    while (top->parentGroup != nullptr)
        top = top->parentGroup;

    return dynamic_cast<CueList*> (const_cast<Cue*> (top));
}

bool Cue::isInside (const Cue* cue, const CueGroup* group)
{
    if (cue == nullptr || group == nullptr || ! group->hasParent())
        return false;

    for (const Cue* ancestor = cue->parentGroup; ancestor != nullptr; ancestor = ancestor->parentGroup)
        if (ancestor == group)
            return true;

    return false;
}

void Cue::setNextCueMarker (bool isNextCue)
{
    isNext.store (isNextCue);
    repaintCountdown.store (1);
    sendChangeMessage();
}

void Cue::setLastFiredMarker (bool isLastFiredCue)
{
    lastFired.store (isLastFiredCue);
    sendChangeMessage();
}

void Cue::markStopped() noexcept
{
    stopRequested.store (true);
    actionFinished.store (true);
}

void Cue::setMidiTriggerActive (bool shouldBeActive)
{
    midiTrigger->setActive (shouldBeActive);
    sendChangeMessage();
}

void Cue::setOscTriggerActive (bool shouldBeActive)
{
    oscTrigger->setActive (shouldBeActive);
    sendChangeMessage();
}

bool Cue::isPostWaitRunning() const noexcept
{
    const auto wait = getPostWait();
    return wait >= 1 && (double) wait > postWaitElapsed.load();
}

namespace
{
    float waitProgress (juce::int64 wait, double elapsed) noexcept
    {
        if (wait > 0 && elapsed > 0.0 && elapsed < (double) wait)
            return (float) (elapsed / (double) wait);

        return 0.0f;
    }
}

float Cue::getPreWaitProgress() const noexcept
{
    return waitProgress (getPreWait(), preWaitElapsed.load());
}

float Cue::getPostWaitProgress() const noexcept
{
    return waitProgress (getPostWait(), postWaitElapsed.load());
}

//==============================================================================
bool Cue::stepWait (juce::int64 wait, std::atomic<double>& waitStart, std::atomic<double>& waitElapsed)
{
    if (wait <= 0)
        return true;

    const auto time = now();

    if (waitStart.load() < 0.0)
        waitStart.store (time);

    // Compared with the time measured at the previous step, so a wait ends at
    // the first step after it has fully elapsed.
    if ((double) wait > waitElapsed.load())
    {
        waitElapsed.store (time - waitStart.load());
        running.store (true);
        repaintCountdown.store (5);
        return false;
    }

    return true;
}

bool Cue::stepPreWait()
{
    return stepWait (getPreWait(), preWaitStart, preWaitElapsed);
}

bool Cue::stepPostWait()
{
    return stepWait (getPostWait(), postWaitStart, postWaitElapsed);
}

void Cue::process (CueListManager* manager, DataModule* dataModule)
{
    if (actionBusy.load())
        return;

    if (stopRequested.load())
    {
        running.store (false);
        repaintCountdown.store (5);
    }

    started.store (true);

    if (! stepPreWait())
        return;

    if (! actionFinished.load())
    {
        proxy->triggerAction (manager, dataModule);
        return;
    }

    if (stepPostWait())
        running.store (false);

    repaintCountdown.store (5);
}

bool Cue::runActionStep (CueListManager* manager, DataModule* dataModule)
{
    // A step handed over before the cue was stopped or taken over arrives
    // late: the action must not move anything any more.
    if (actionFinished.load())
        return true;

    actionBusy.store (true);

    // What a fired cue switches is the show playing, not an edit of it.
    const KsProject::Playing playing (dataModule);

    if (! actionBegun.exchange (true))
        beginAction (dataModule);

    const bool finished = tick (manager, dataModule);

    if (! stopRequested.load())
        actionFinished.store (finished);

    actionBusy.store (false);
    return finished;
}

//==============================================================================
juce::String formatCueTime (juce::int64 ms)
{
    if (ms < 0)
        ms = 0;

    const auto twoDigits = [] (juce::int64 value) {
        return (value <= 9 ? "0" : "") + juce::String (value);
    };

    const auto hours = ms / 3600000;
    const auto text = twoDigits ((ms / 60000) % 60) + ":" + twoDigits ((ms / 1000) % 60) + ":" + twoDigits ((ms / 10) % 100);

    return hours > 0 ? juce::String (hours) + ":" + text : text;
}
