/*
 * Checks a cue's run states, its time arithmetic, its stored form and the way a plugin cue finds
 * its target, with cues that sit in no cue list. No timer thread runs here: the run-state tests
 * call the timed step themselves and then pump the message loop, because the action step travels
 * to the message thread as a posted message. RecordingCue counts what arrives, so the tests can
 * tell a step that ran from one that was dropped. The storage tests pass state through saveState,
 * a ValueTree and loadState, and the round trips load into a second cue so that the values must
 * come from the tree.
 */
#include "CueTestSupport.h"
#include "cues/CueAction.h"
#include "cues/CueGroup.h"
#include "engine/AudioCore.h"
#include "processors/chains/ChainManager.h"
#include "processors/chains/ProcessorChain.h"
#include "project/DataModule.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <set>
#include <vector>

using namespace cuetest;

// Drives one timed step on the message thread and delivers the action step it
// handed over, as the timer thread and the message loop would.
static void step (Cue& cue)
{
    // Null will do for both arguments, since RecordingCue's beginAction and tick ignore the
    // pointers they are given.
    cue.process (nullptr, nullptr);
    pumpMessages();
}

TEST (CueRunStates, AnInstantCueRunsForTwoTimedSteps)
{
    RecordingCue cue ("A");
    cue.start (nullptr);

    // Fired but not yet stepped: the run flag is up, the row does not show it running.
    EXPECT_TRUE (cue.getRunningFlag());
    EXPECT_FALSE (cue.isRunning());

    // The first step both begins the action and ticks it once. RecordingCue needs one tick by
    // default, so the action is finished here while the run flag is still up.
    step (cue);
    EXPECT_TRUE (cue.isRunning());
    EXPECT_EQ (cue.begins, 1);
    EXPECT_TRUE (cue.isActionFinished());

    // The second step finds the action finished and ends the run without ticking again, which is
    // why ticks stays at 1.
    step (cue);
    EXPECT_FALSE (cue.getRunningFlag());
    EXPECT_EQ (cue.ticks, 1);
}

TEST (CueRunStates, APreWaitHoldsTheActionAndTheCueKeepsRunning)
{
    RecordingCue cue ("A");
    cue.setPreWait (60000);
    cue.start (nullptr);

    // Each step pumps messages for about 10 ms, so five steps use up some 50 ms of the 60000 ms
    // wait. The progress is therefore above zero, but the action is still far from its turn.
    for (int i = 0; i < 5; ++i)
        step (cue);

    EXPECT_EQ (cue.begins, 0);
    EXPECT_TRUE (cue.isRunning());
    EXPECT_GT (cue.getPreWaitProgress(), 0.0f);
}

TEST (CueRunStates, AShortPreWaitEndsAndTheActionBegins)
{
    // Before a fix the wait measured 0 at the step that began it and so began
    // it again at every step: a pre-wait never ended.
    RecordingCue cue ("A");
    cue.setPreWait (20);
    cue.start (nullptr);

    // The condition does the work: pumpUntil evaluates it again and again, and each evaluation
    // drives the cue by one step. A wait that never ends shows up as false once the 10 second
    // bound has passed.
    EXPECT_TRUE (pumpUntil ([&] { step (cue); return ! cue.getRunningFlag(); }));
    EXPECT_EQ (cue.begins, 1);
}

TEST (CueRunStates, FiringARunningCueAgainStartsOverWithANewPreWait)
{
    RecordingCue cue ("A");
    cue.setPreWait (20);
    cue.start (nullptr);
    ASSERT_TRUE (pumpUntil ([&] { step (cue); return cue.begins == 1; }));

    // The cue is fired again without stopping it first. The restart clears the begun state, while
    // begins counts over the cue's whole life and so stays at 1 until the new pre-wait has run
    // out.
    cue.start (nullptr);
    EXPECT_FALSE (cue.isActionBegun());
    step (cue); // the first step of the new run only begins the pre-wait
    EXPECT_EQ (cue.begins, 1);

    EXPECT_TRUE (pumpUntil ([&] { step (cue); return ! cue.getRunningFlag(); }));
    EXPECT_EQ (cue.begins, 2);
}

TEST (CueRunStates, MarkStoppedSkipsFurtherActionSteps)
{
    // With 1000 ticks to go the action cannot finish by itself within this test, so a count that
    // stands still can only come from markStopped.
    RecordingCue fading ("Fade", nullptr, 1000);
    fading.start (nullptr);
    step (fading);
    ASSERT_EQ (fading.ticks, 1);

    fading.markStopped();
    step (fading);
    EXPECT_EQ (fading.ticks, 1);
    EXPECT_FALSE (fading.getRunningFlag());

    // A step already handed to the message thread when the cue is taken over
    // does not move anything either.
    RecordingCue pending ("Pending", nullptr, 1000);
    pending.start (nullptr);
    // Calls process alone instead of step(), which would also deliver the message. The order
    // matters: the step has to be waiting in the queue before markStopped is called.
    pending.process (nullptr, nullptr);
    pending.markStopped();
    pumpMessages();
    EXPECT_EQ (pending.ticks, 0);
}

TEST (CueRunStates, StopEndsTheRunAtOnceAndAPostWaitKeepsTheCueRunning)
{
    RecordingCue cue ("A");
    cue.setPostWait (60000);
    cue.start (nullptr);
    // Without a post-wait these two steps would end the run, as they do for the instant cue above.
    // Here the second one leaves the run flag up because 60000 ms of post-wait remain.
    step (cue);
    step (cue);
    EXPECT_TRUE (cue.getRunningFlag());
    EXPECT_TRUE (cue.isPostWaitRunning());

    cue.stop();
    EXPECT_FALSE (cue.getRunningFlag());
    EXPECT_FALSE (cue.isRunning());
}

//==============================================================================
TEST (CueTime, FormatsMinutesSecondsAndHundredthsAndHoursFromOneHourOn)
{
    // The last field is hundredths, not milliseconds: 65432 ms is 1 min, 5 s and 432 ms, which
    // gives 01:05:43. The hours field appears only from 3600000 ms on and is not padded to two
    // digits.
    const struct
    {
        juce::int64 ms;
        const char* text;
    } cases[] = {
        { 0, "00:00:00" },
        { 10, "00:00:01" },
        { 19, "00:00:01" }, // truncated, not rounded
        { 1290, "00:01:29" },
        { 65432, "01:05:43" },
        { 599990, "09:59:99" },
        { 3599999, "59:59:99" },
        { 3600000, "1:00:00:00" },
        { 3600000 + 65432, "1:01:05:43" },
        { 36000000, "10:00:00:00" },
    };

    for (auto& c : cases)
        EXPECT_EQ (formatCueTime (c.ms), c.text) << c.ms;
}

TEST (CueTime, FadeStepsCoverTheDistanceInFiveMillisecondSteps)
{
    // A fade is divided into whole 5 ms steps and the distance is shared among them: 100 ms makes
    // 20 steps, so going from 0 to 10 takes 0.5 a step, and 12 ms makes 2 steps of 5. A downward
    // fade gives a negative step.
    const struct
    {
        juce::int64 fadeTime;
        double target, current, step;
    } cases[] = {
        { 100, 10, 0, 0.5 },
        { 12, 10, 0, 5 }, // two steps
        { 0, 10, 0, 10 },
        { 100, 3, 3, 0 },
        { 3, 10, 0, 10 }, // shorter than one step: one step, not an endless one
        { 0, 0, 10, -10 }, // no fade down to 0 gets there
        { 100, 0, 1, -0.05f },
    };

    for (auto& c : cases)
    {
        CueAction action (Cue::genericTypeId);
        action.setFadeTime (c.fadeTime);
        // EXPECT_DOUBLE_EQ allows only a few units in the last place of a double. The expected
        // -0.05f is a float widened to double and lies further than that from -0.05, so the result
        // has to carry float rounding to match.
        EXPECT_DOUBLE_EQ (action.getFadeStep (c.target, c.current), c.step) << c.fadeTime << " " << c.target << " " << c.current;
    }
}

TEST (CueTime, StepTowardsStopsAtTheTarget)
{
    // The sign of the step gives the direction, and an overshoot is cut to the target: 9 + 3 would
    // be 12 but gives 10, and 2 - 4 would be -2 but gives 0. The infinite step must land on the
    // target too and not leave an infinite value behind.
    const struct
    {
        float current, target, step, result;
    } cases[] = {
        { 0, 10, 3, 3 },
        { 9, 10, 3, 10 },
        { 10, 0, -4, 6 },
        { 2, 0, -4, 0 },
        { 5, 5, 0, 5 },
        { 0, 10, std::numeric_limits<float>::infinity(), 10 },
    };

    for (auto& c : cases)
        EXPECT_FLOAT_EQ (CueAction::stepTowards (c.current, c.target, c.step), c.result);
}

TEST (CueTime, ProgressIsTheFadeConsumedStrictlyInsideTheFade)
{
    // A minimal fade that only uses up time: each tick adds stepMs and the action is finished once
    // the elapsed time reaches the fade time. Calling runActionStep directly needs neither the
    // timed step nor the message loop.
    struct Fading : public CueAction
    {
        Fading() : CueAction (genericTypeId) {}
        bool tick (CueListManager*, DataModule*) override
        {
            addToFadeElapsed (stepMs);
            return getFadeElapsed() >= getFadeTime();
        }
    } fade;

    fade.setFadeTime (20);
    fade.start (nullptr);
    EXPECT_EQ (fade.getProgress(), 0.0f);

    // Two steps of 5 ms make 10 of 20 ms, hence 0.5. After four steps the fade is complete and the
    // progress falls back to 0 instead of staying at 1.
    fade.runActionStep (nullptr, nullptr);
    fade.runActionStep (nullptr, nullptr);
    EXPECT_FLOAT_EQ (fade.getProgress(), 0.5f);

    fade.runActionStep (nullptr, nullptr);
    fade.runActionStep (nullptr, nullptr);
    EXPECT_TRUE (fade.isActionFinished());
    EXPECT_EQ (fade.getProgress(), 0.0f);
}

//==============================================================================
TEST (CueStoredForm, TheKSCueTreeRoundTripsEveryCommonProperty)
{
    CueAction original (Cue::genericTypeId);
    original.setName ("Intro");
    original.setCueNumber ("2.3");
    original.setPreWait (1500);
    original.setPostWait (2500);
    original.setFadeTime (3000);
    original.updateDefaultName();
    original.getMidiTrigger().setMessage (controller (3, 20, 127));
    original.getMidiTrigger().setActive (true);
    original.getOscTrigger().setAddress ("/intro");

    juce::ValueTree tree ("KSCue");
    original.saveState (tree);

    // The stored types belong to the format.
    EXPECT_TRUE (tree["CueUid"].isInt());
    EXPECT_TRUE (tree["CueTypeId"].isInt());
    // juce::var treats int and int64 as different types, and the binary stream keeps the
    // difference. A time stored as a plain int would compare equal to 1500 and still fail here.
    EXPECT_TRUE (tree["CuePreWait"].isInt64());
    EXPECT_TRUE (tree["CueFadeTime"].isInt64());
    // The position of the two trigger children is checked as well as their names: MIDI first, then
    // OSC.
    EXPECT_EQ (tree.getChild (0).getType().toString(), "MidiTrigger");
    EXPECT_EQ (tree.getChild (1).getType().toString(), "OscTrigger");

    // Through the binary stream a project is saved in.
    juce::MemoryOutputStream out;
    tree.writeToStream (out);
    const auto reloaded = juce::ValueTree::readFromData (out.getData(), out.getDataSize());

    CueAction copy (Cue::genericTypeId);
    copy.loadState (reloaded, false);

    EXPECT_EQ (copy.getUid(), original.getUid());
    EXPECT_EQ (copy.getName(), "Intro");
    EXPECT_EQ (copy.getCueNumber(), "2.3");
    EXPECT_EQ (copy.getPreWait(), 1500);
    EXPECT_EQ (copy.getPostWait(), 2500);
    EXPECT_EQ (copy.getFadeTime(), 3000);
    EXPECT_EQ (copy.getDefaultName(), "Empty Cue Action");
    EXPECT_TRUE (copy.getMidiTrigger().isActive());
    // Loading gives the copy the stored uid in place of its own, and the trigger has to refer to
    // that same uid afterwards.
    EXPECT_EQ (copy.getMidiTrigger().getCueId(), original.getUid());
    EXPECT_TRUE (copy.getMidiTrigger().matches (controller (3, 20, 127)));
    EXPECT_EQ (copy.getOscTrigger().getAddressText(), "/intro");
}

TEST (CueStoredForm, MissingPropertiesKeepWhatTheCueHadButTheUidIsZero)
{
    Cue cue;
    cue.setName ("Kept");
    cue.getOscTrigger().setAddress ("/somewhere");

    // The tree holds nothing but a cue number, so each other value shows what loadState does with
    // an absent property: the name survives, while the uid becomes 0 instead of keeping the one
    // the cue had.
    juce::ValueTree tree ("KSCue");
    tree.setProperty ("CueNumber", "7", nullptr);
    cue.loadState (tree, false);

    EXPECT_EQ (cue.getUid(), 0);
    EXPECT_EQ (cue.getName(), "Kept");
    EXPECT_EQ (cue.getCueNumber(), "7");
    EXPECT_EQ (cue.getDisplayName(), "Kept");
    EXPECT_EQ (cue.getOscTrigger().getAddressText(), "/"); // a missing trigger child resets the address

    Cue unnamed;
    EXPECT_EQ (unnamed.getDisplayName(), "");
}

TEST (CueStoredForm, AStoredTriggerMessageShorterThanTwoBytesFiresOnNothing)
{
    Cue cue;
    juce::ValueTree tree ("KSCue");
    juce::ValueTree midi ("MidiTrigger");
    midi.setProperty ("active", true, nullptr);
    const juce::uint8 oneByte[] = { 0x90 };
    midi.setProperty ("triggerMessage", juce::var (oneByte, 1), nullptr);
    tree.appendChild (midi, nullptr);

    cue.loadState (tree, false);
    // The lone byte is not kept. The trigger ends up with a two-byte message, the F0 F7 that
    // CueTriggerTest expects for the same input, and a note-on on the channel of that byte does
    // not match it.
    EXPECT_EQ (cue.getMidiTrigger().getMessage().getRawDataSize(), 2);
    EXPECT_FALSE (cue.getMidiTrigger().matches (juce::MidiMessage::noteOn (1, 0x10, (juce::uint8) 100)));
}

TEST (CueStoredForm, AProcessorIdIsStoredAsItsUnsignedPattern)
{
    const struct
    {
        juce::int32 id;
        juce::int64 stored;
    } cases[] = {
        { 1234, 1234 },
        { -5, 4294967296LL - 5 },
        { 0, 0 },
    };

    for (auto& c : cases)
    {
        juce::ValueTree tree ("KSCue");
        PluginCueAction action (20);
        // The cast through uint32 avoids sign extension: -5 becomes 4294967291 and not the int64
        // value -5. Loading has to turn that number back into -5, which the reload below confirms.
        action.loadState (juce::ValueTree ("KSCue").setProperty ("PluginId", (juce::int64) (juce::uint32) c.id, nullptr), false);
        action.saveState (tree);

        EXPECT_TRUE (tree["PluginId"].isInt64());
        EXPECT_EQ ((juce::int64) tree["PluginId"], c.stored);

        PluginCueAction reloaded (20);
        reloaded.loadState (tree, false);
        EXPECT_EQ (reloaded.getPluginId(), c.id);
        EXPECT_EQ (reloaded.getTargetProcessor (nullptr), nullptr);
        EXPECT_EQ (reloaded.getPluginId(), c.id); // kept for a processor restored under the id
    }
}

TEST (CueStoredForm, AClonePutsTheStateUnderAFreshUid)
{
    CueAction original (Cue::genericTypeId);
    original.setName ("Verse");
    original.setPostWait (300);
    original.getOscTrigger().setAddress ("/verse");
    original.getOscTrigger().setActive (true);

    // clone hands back a raw pointer that the caller owns, hence the unique_ptr. The dynamic_cast
    // checks that the copy has the derived type and is not a plain Cue.
    std::unique_ptr<Cue> copy (original.clone());
    EXPECT_NE (dynamic_cast<CueAction*> (copy.get()), nullptr);
    EXPECT_NE (copy->getUid(), original.getUid());
    EXPECT_EQ (copy->getName(), "Verse");
    EXPECT_EQ (copy->getPostWait(), 300);
    EXPECT_TRUE (copy->getOscTrigger().isActive());
    // The copied trigger must name the copy as its cue, by uid and by pointer; state carried over
    // unchanged would make it refer to the original.
    EXPECT_EQ (copy->getOscTrigger().getCueId(), copy->getUid());
    EXPECT_EQ (copy->getOscTrigger().getCue(), copy.get());
}

// Copies made in one go (a dragged selection, a duplicated group) draw their
// uids within the same milliseconds; stop and fade cues would act on the wrong
// cue if two of them met. A uid read from a stored show stays as stored.
TEST (CueStoredForm, NewUidsNeverRepeatOneThatExistsAndStoredOnesAreKept)
{
    CueGroup original;
    // Holds the copies until the end of the test, so that every new uid is drawn while all the
    // earlier ones are still in use.
    std::vector<std::unique_ptr<Cue>> copies;
    std::set<juce::int32> uids { original.getUid() };

    for (int n = 0; n < 3000; ++n)
    {
        copies.emplace_back (original.clone());
        uids.insert (copies.back()->getUid());
    }

    // The set drops duplicates, so a single repeat among the 3000 copies and the original would
    // leave fewer than 3001 entries. Zero is excluded because a cue loaded without a stored uid
    // ends up with it.
    EXPECT_EQ (uids.size(), copies.size() + 1);
    EXPECT_EQ (uids.count (0), 0u);

    juce::ValueTree stored ("KSCue");
    original.saveState (stored);
    // The original still exists with this uid, and loading keeps the stored value even so; only
    // newly drawn uids avoid the ones in use.
    Cue reloaded;
    reloaded.loadState (stored, false);
    EXPECT_EQ (reloaded.getUid(), original.getUid());
}

// Stored times come from files that may be damaged or written elsewhere: each
// is read as the time editor could have given it, and the cue says once what
// it mended.
TEST (CueStoredForm, StoredTimesAreReadWithinTheEditorsRange)
{
    constexpr auto max = Cue::maxTimeMs;
    const auto nan = std::numeric_limits<double>::quiet_NaN();
    const auto inf = std::numeric_limits<double>::infinity();

    // Fractions are cut (2.7 gives 2) and numeric text is read without a message. The values of
    // 1.0e19 in either direction lie outside the int64 range, so they must be limited before they
    // are converted, while 1 << 62 fits an int64 but exceeds the maximum. Infinity counts as
    // unusable and is not limited to the maximum.
    struct Case
    {
        juce::var stored;
        juce::int64 expected;
        bool said;
    } cases[] = {
        { 1500, 1500, false },
        { (juce::int64) 250, 250, false },
        { 2.7, 2, false },
        { "3000", 3000, false },
        { -5, 0, true },
        { -1.0e19, 0, true },
        { (juce::int64) 1 << 62, max, true },
        { 1.0e19, max, true },
        { nan, 700, true }, // not a number: the time the cue had
        { inf, 700, true },
        { "soon", 700, true },
    };

    cuetest::CapturedLog log;

    for (auto& c : cases)
    {
        CueAction cue (Cue::genericTypeId);
        // 700 differs from every value the numeric cases expect, so finding it after the load
        // proves that the earlier time was kept.
        cue.setPreWait (700);
        cue.setPostWait (700);
        cue.setFadeTime (700);
        juce::ValueTree stored ("KSCue");

        for (auto* key : { "CuePreWait", "CuePostWait", "CueFadeTime" })
            stored.setProperty (key, c.stored, nullptr);

        // Cleared just before the load, so that only messages from loadState are counted. All
        // three keys carry the same value, and a bad one must still give a single line that covers
        // them together.
        log.lines.clear();
        cue.loadState (stored, false);
        EXPECT_EQ (cue.getPreWait(), c.expected) << c.stored.toString();
        EXPECT_EQ (cue.getPostWait(), c.expected) << c.stored.toString();
        EXPECT_EQ (cue.getFadeTime(), c.expected) << c.stored.toString();
        EXPECT_EQ (log.lines.size(), c.said ? 1 : 0) << c.stored.toString();

        if (c.said && ! log.lines.isEmpty())
        {
            EXPECT_TRUE (log.lines[0].contains ("CuePreWait") && log.lines[0].contains ("CueFadeTime")) << log.lines[0];
        }
    }
}

//==============================================================================
TEST (PluginCueTarget, AChainIsFoundByItsIdAndAGoneOneLeavesTheIdInPlace)
{
    DataModule::Ptr data { new DataModule (false) };
    auto& chains = *data->getAudioCore()->getChainManager();
    auto chain = chains.createChain ("Vocals");

    PluginCueAction cue (20);
    cue.setTargetProcessor (chain.get());
    // The id is taken while the chain exists, because the last check needs it after the chain is
    // gone.
    const auto id = chain->getProcessorId();
    EXPECT_EQ (cue.getPluginId(), id);

    PluginCueAction loaded (20);
    juce::ValueTree tree ("KSCue");
    cue.saveState (tree);
    loaded.loadState (tree, false);
    EXPECT_EQ (loaded.getTargetProcessor (data.get()), chain.get());

    // The manager lets go of its chains first, then the test releases its own handle. The cue has
    // already resolved this chain once, so the next lookup must give null and not a pointer
    // remembered from before.
    chains.removeAllChains();
    chain.reset();
    EXPECT_EQ (loaded.getTargetProcessor (data.get()), nullptr);
    EXPECT_EQ (loaded.getPluginId(), id);
}
