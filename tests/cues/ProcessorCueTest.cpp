/*
 * Drives processor, routing and tempo cues by hand against a data module that needs no audio
 * device. A test builds chains, aims a cue at one, starts it and calls tick until it reports its
 * end; then it reads the result from the chain, the router or the graph. No cue list or timer is
 * involved, so a fade is measured in ticks and not in real time. Several cues are first saved and
 * loaded into a new object, so the run shows that the stored form is enough. Start comes before
 * the ticks, also when a cue is run again.
 */
#include "cues/audio/AudioRouteCue.h"
#include "cues/CueFactory.h"
#include "cues/midi/MidiRouteCue.h"
#include "cues/processors/ProcessorStateCues.h"
#include "cues/TempoChangeCue.h"
#include "engine/AudioCore.h"
#include "engine/graph/GraphProcessor.h"
#include "engine/graph/Router.h"
#include "processors/chains/ChainManager.h"
#include "processors/chains/ProcessorChain.h"
#include "project/DataModule.h"

#include <gtest/gtest.h>

namespace
{
// A data module with project chains to aim cues at.
struct ProcessorCueTest : public ::testing::Test
{
    std::shared_ptr<ProcessorChain> addChain (const juce::String& name)
    {
        juce::AudioProcessor::BusesLayout stereo;
        stereo.inputBuses.add (juce::AudioChannelSet::stereo());
        stereo.outputBuses.add (juce::AudioChannelSet::stereo());
        auto chain = data->getAudioCore()->getChainManager()->createChain (name, stereo);
        chain->changeBusesLayout (stereo);
        // The fixture keeps a share in each chain, so a chain stays alive to the end of the test
        // even if the caller drops its own pointer.
        chains.push_back (chain);
        return chain;
    }

    AudioEngine::Router& router() { return *data->getAudioCore()->getRouter(); }

    // Every connection that starts or ends at the processor, MIDI included,
    // as "source:channel>destination:channel", sorted.
    juce::StringArray connectionsOf (const KsProcessorBase& processor)
    {
        const auto id = (std::uint32_t) processor.getProcessorId();
        juce::StringArray result;

        for (auto& c : router().getConnections())
            if (c.sourceNodeId == id || c.destinationNodeId == id)
                result.add (juce::String (c.sourceNodeId) + ":" + juce::String (c.sourceChannel) + ">"
                            + juce::String (c.destinationNodeId) + ":" + juce::String (c.destinationChannel));

        // The order in which the router lists its connections says nothing, so the list is sorted
        // and two calls can be compared directly.
        result.sort (false);
        return result;
    }

    GraphProcessor& graph() { return *data->getAudioCore()->getGraphProcessor(); }

    // Ticks until the cue finishes; the number of ticks it took.
    int runToEnd (Cue& cue, int bound = 10000)
    {
        // Counts from 1, so a cue that finishes at its first tick gives 1. A cue that never
        // finishes gives -1 after the bound instead of hanging the test.
        for (int step = 1; step <= bound; ++step)
            if (cue.tick (nullptr, data.get()))
                return step;

        return -1;
    }

    // Declared before the chains, so the chains are released first and the data module goes last.
    DataModule::Ptr data { new DataModule (false) };
    std::vector<std::shared_ptr<ProcessorChain>> chains;
};

// Makes a fresh cue that knows nothing but the tree, so a value found in it was stored or is the
// default for a missing key.
template <typename CueType>
std::unique_ptr<CueType> loadedFrom (const juce::ValueTree& tree)
{
    auto cue = std::make_unique<CueType>();
    cue->loadState (tree, true);
    return cue;
}

struct ChangeCounter : public juce::ChangeListener
{
    void changeListenerCallback (juce::ChangeBroadcaster*) override { ++count; }
    int count = 0;
};
} // namespace

//==============================================================================
TEST_F (ProcessorCueTest, AGainFadeMovesInEqualStepsThenSetsTheGainsAndTheMute)
{
    auto chain = addChain ("Vox");
    GainChangeCue cue;
    cue.setTargetProcessor (chain.get());
    cue.setInputGain (0.5f, false);
    cue.setOutputGain (1.0f, false);
    cue.setAudioMute (true, false);
    cue.setFadeTime (100);
    cue.start (data.get());

    // The fade of 100 ms takes 20 ticks, 5 ms each. The gain falls from 1.0 to 0.5, so a step is
    // 0.5 / 20 = 0.025: after tick 10 it is 0.75, after tick 20 it is 0.5. The cue still reports
    // itself as running there, and tick 21 ends it.
    for (int step = 1; step <= 20; ++step)
    {
        ASSERT_FALSE (cue.tick (nullptr, data.get())) << step;
        EXPECT_NEAR (chain->getInputGain(), 1.0f - 0.025f * (float) step, 1e-5f) << step;
        EXPECT_FALSE (chain->isAudioMuted()) << "the mute waits for the end";
    }

    EXPECT_TRUE (cue.tick (nullptr, data.get()));
    // Compared exactly, unlike the steps: the last tick sets the stored gain itself, so the
    // rounding of 20 additions does not remain.
    EXPECT_EQ (chain->getInputGain(), 0.5f);
    EXPECT_EQ (chain->getOutputGain(), 1.0f);
    EXPECT_TRUE (chain->isAudioMuted());

    // Without a fade time everything is set at the first step.
    chain->setInputGain (1.0f);
    chain->setAudioMute (false);
    cue.setFadeTime (0);
    cue.start (data.get());
    EXPECT_EQ (runToEnd (cue), 1);
    EXPECT_EQ (chain->getInputGain(), 0.5f);
    EXPECT_TRUE (chain->isAudioMuted());
}

TEST_F (ProcessorCueTest, AGainFadeStopsWhereItIsWhenItsTargetIsIsolatedOrRemoved)
{
    auto chain = addChain ("Vox");
    GainChangeCue cue;
    cue.setTargetProcessor (chain.get());
    cue.setInputGain (0.0f, false);
    cue.setFadeTime (100);
    cue.start (data.get());

    // Ten of the 20 steps, each 1.0 / 20 = 0.05, bring the gain from 1.0 to 0.5, where the
    // isolation must hold it.
    for (int step = 0; step < 10; ++step)
        cue.tick (nullptr, data.get());

    chain->setIsolated (true);
    // The cue looks at the isolation at each tick and not only at its start. It finishes without
    // the final jump to the stored gain of 0.
    EXPECT_TRUE (cue.tick (nullptr, data.get()));
    EXPECT_NEAR (chain->getInputGain(), 0.5f, 1e-5f);

    GainChangeCue unbound; // no PluginId: finishes at once
    unbound.start (data.get());
    EXPECT_EQ (runToEnd (unbound), 1);
}

TEST_F (ProcessorCueTest, StoredGainsAreRangeCheckedAndMissingOnesAreUnity)
{
    struct Case { juce::var stored; float expected; };
    // Finite numbers outside the range are moved to the nearest end, while a value that is no
    // usable number reads as unity. Thus -2 gives 0 but "loud" gives 1, although a plain
    // conversion of that text to a number would give 0 and silence the processor.
    const Case cases[] {
        { juce::var(), 1.0f },
        { 0.25, 0.25f },
        { -2.0, 0.0f },
        { 1.0e9, GainChangeCue::maxGain },
        { std::numeric_limits<double>::quiet_NaN(), 1.0f },
        { std::numeric_limits<double>::infinity(), 1.0f },
        { "0.5", 0.5f }, // texts, as XML brings them back
        { "loud", 1.0f },
    };

    for (auto& c : cases)
    {
        juce::ValueTree tree ("Cue");
        // A void value stands for a missing key, so the property is not set at all.
        if (! c.stored.isVoid())
        {
            tree.setProperty ("inputGain", c.stored, nullptr);
            tree.setProperty ("outputGain", c.stored, nullptr);
        }

        auto cue = loadedFrom<GainChangeCue> (tree);
        EXPECT_EQ (cue->getInputGain(), c.expected) << c.stored.toString();
        EXPECT_EQ (cue->getOutputGain(), c.expected) << c.stored.toString();
    }
}

//==============================================================================
TEST_F (ProcessorCueTest, AStateCueSetsTheFourSwitchesUnlessTheTargetIsIsolated)
{
    auto chain = addChain ("Keys");
    // The chain starts with the opposite of what the cue recalls, enabled and not bypassed, so
    // each switch that is set can be seen to change.
    chain->setProcessingEnabled (true);
    chain->setBypassed (false);

    juce::ValueTree tree ("Cue");
    tree.setProperty ("PluginId", chain->getProcessorId(), nullptr);
    tree.setProperty ("enableProcessing", false, nullptr);
    auto cue = loadedFrom<PluginStateCue> (tree); // the other switches read as true

    // With the target isolated the cue must still finish at its first tick, or a cue list would
    // wait for it. It only leaves the switches alone.
    chain->setIsolated (true);
    cue->start (data.get());
    EXPECT_EQ (runToEnd (*cue), 1);
    EXPECT_TRUE (chain->isEnabled());
    EXPECT_FALSE (chain->isBypassed());
    EXPECT_FALSE (chain->isAudioMuted());

    chain->setIsolated (false);
    cue->start (data.get());
    EXPECT_EQ (runToEnd (*cue), 1);
    EXPECT_FALSE (chain->isEnabled());
    EXPECT_TRUE (chain->isBypassed());
    EXPECT_TRUE (chain->isAudioMuted());
    EXPECT_TRUE (chain->isMidiMuted());
}

TEST_F (ProcessorCueTest, AMidiMuteCueSetsOnlyItsEntriesAndKeepsThemThroughSaveAndLoad)
{
    auto muted = addChain ("A"), unmuted = addChain ("B"), untouched = addChain ("C"), isolated = addChain ("D");
    unmuted->setMidiMute (true);
    untouched->setMidiMute (true);
    isolated->setIsolated (true);

    MidiMuteCue cue;
    cue.setMuteState (muted->getProcessorId(), true, false);
    // An entry with the value false actively unmutes, which is different from having no entry.
    // After the load isProcessorMuted is true for this one, as it tells whether there is an entry,
    // and getMuteState gives its value.
    cue.setMuteState (unmuted->getProcessorId(), false, false);
    cue.setMuteState (isolated->getProcessorId(), true, false);
    // An entry for an unknown processor survives save and load, and the run passes over it without
    // stopping at it.
    cue.setMuteState (987654, true, false); // no such processor

    juce::ValueTree tree ("Cue");
    cue.saveState (tree);
    auto loaded = loadedFrom<MidiMuteCue> (tree);
    EXPECT_TRUE (loaded->isProcessorMuted (987654));
    EXPECT_TRUE (loaded->isProcessorMuted (unmuted->getProcessorId()));
    EXPECT_FALSE (loaded->getMuteState (unmuted->getProcessorId()));
    EXPECT_FALSE (loaded->isProcessorMuted (untouched->getProcessorId()));

    loaded->start (data.get());
    EXPECT_EQ (runToEnd (*loaded), 1);
    EXPECT_TRUE (muted->isMidiMuted());
    EXPECT_FALSE (unmuted->isMidiMuted());
    // This chain was muted by the test and has no entry, so it must still be muted: the cue does
    // not reset what it does not list.
    EXPECT_TRUE (untouched->isMidiMuted());
    EXPECT_FALSE (isolated->isMidiMuted());
}

//==============================================================================
TEST_F (ProcessorCueTest, AnAudioRouteCueLeavesItsTargetWithExactlyTheStoredConnections)
{
    using namespace AudioEngine;
    ASSERT_TRUE (router().setHardwareChannelCounts (8, 8));
    auto target = addChain ("Vox"), other = addChain ("Bus"), isolated = addChain ("Iso");
    const auto t = (std::uint32_t) target->getProcessorId(), o = (std::uint32_t) other->getProcessorId(),
               iso = (std::uint32_t) isolated->getProcessorId();
    // These connections, one audio and one MIDI, are not in the patch of the cue. Both must be
    // gone after the run, as the final comparison lists MIDI connections too.
    ASSERT_TRUE (router().addConnection (t, o, 0, 0, false));
    ASSERT_TRUE (router().addConnection (t, o, midiChannelIndex, midiChannelIndex, false));
    isolated->setIsolated (true);

    AudioRouteCue cue;
    cue.setTargetProcessor (target.get());
    cue.setAudioMute (true);
    cue.getAudioPatch().addConnection (hardwareInputNodeId, 0, t, 0);
    cue.getAudioPatch().addConnection (t, 1, hardwareOutputNodeId, 1);
    cue.getAudioPatch().addConnection (t, 0, iso, 0); // an isolated peer is left out

    // Through save and load, as a project holds it.
    juce::ValueTree tree ("Cue");
    cue.saveState (tree);
    auto loaded = loadedFrom<AudioRouteCue> (tree);
    loaded->loadState (tree, false); // loading again does not double the patch

    const auto before = connectionsOf (*target);
    // The same cue object runs twice, first against the isolated target and then against the free
    // one, so the first run must not use up its patch.
    target->setIsolated (true);
    loaded->start (data.get());
    EXPECT_EQ (runToEnd (*loaded), 1);
    EXPECT_EQ (connectionsOf (*target), before) << "an isolated target is untouched";
    EXPECT_FALSE (target->isAudioMuted());

    target->setIsolated (false);
    loaded->start (data.get());
    EXPECT_EQ (runToEnd (*loaded), 1);
    // Node 1 is the hardware input and node 2 the hardware output, so these are input 0 into
    // channel 0 and channel 1 to output 1. The third stored connection is missing because its
    // other end is isolated.
    juce::StringArray expected { "1:0>" + juce::String (t) + ":0", juce::String (t) + ":1>2:1" };
    expected.sort (false); // processor ids are random, so the order is too
    EXPECT_EQ (connectionsOf (*target).joinIntoString (" "), expected.joinIntoString (" "));
    EXPECT_TRUE (target->isAudioMuted());
    loaded->updateDefaultName();
    EXPECT_EQ (loaded->getDefaultName(), "Change routing on Vox");
}

TEST_F (ProcessorCueTest, AMidiRouteCueAppliesOnlyThePartsItsSwitchesChoose)
{
    using namespace AudioEngine;
    auto target = addChain ("Synth"), other = addChain ("Keys");
    const auto t = (std::uint32_t) target->getProcessorId(), o = (std::uint32_t) other->getProcessorId();
    ASSERT_TRUE (router().addConnection (o, t, midiChannelIndex, midiChannelIndex, false));
    target->getMidiProperties().setMidiThru (true);

    MidiRouteCue cue;
    cue.setTargetProcessor (target.get());
    // Only the lower note differs from the defaults, which is enough to see that the zones are
    // recalled. Mute on and thru off are the opposite of the target, so each would show if it were
    // applied by mistake.
    cue.getMidiProperties().getKeyZone().setLowerNote (36, false);
    cue.getMidiProperties().setMidiMute (true);
    cue.getMidiProperties().setMidiThru (false);

    // A tree without recall keys recalls everything.
    juce::ValueTree tree ("Cue");
    cue.saveState (tree);
    // Removing the keys gives the tree of a cue that stored no switches. They must read as true,
    // so that such a cue recalls everything.
    for (auto key : { "recallPatch", "recallMute", "recallModifiers", "recallFilters", "recallZones" })
        tree.removeProperty (key, nullptr);
    auto all = loadedFrom<MidiRouteCue> (tree);
    EXPECT_TRUE (all->getRecallPatch() && all->getRecallMute() && all->getRecallModifiers()
                 && all->getRecallFilters() && all->getRecallZones());

    // Zones only: the connection, the thru and the mute stay.
    cue.setRecallPatch (false);
    // Only the patch and the mute are switched off. The thru stays as well, although the stored
    // properties have it off, so it does not come along with the zones.
    cue.setRecallMute (false);
    cue.start (data.get());
    EXPECT_EQ (runToEnd (cue), 1);
    EXPECT_EQ (target->getMidiProperties().getKeyZone().getLowerNote(), 36);
    EXPECT_EQ (connectionsOf (*target).size(), 1);
    EXPECT_TRUE (target->getMidiProperties().isMidiThru());
    EXPECT_FALSE (target->isMidiMuted());

    // The whole recall: the empty stored patch disconnects the MIDI, thru off
    // asks for the notes sent through to be released.
    all->start (data.get());
    EXPECT_EQ (runToEnd (*all), 1);
    EXPECT_TRUE (connectionsOf (*target).isEmpty());
    EXPECT_FALSE (target->getMidiProperties().isMidiThru());
    // Turning thru off only marks the release as pending here. No block runs in this test, so the
    // mark is still there to be read.
    EXPECT_TRUE (target->getMidiProperties().isThruReleasePending());
    EXPECT_TRUE (target->isMidiMuted());
}

//==============================================================================
TEST_F (ProcessorCueTest, ATempoRampEndsExactlyAtItsTempoWithoutOvershoot)
{
    // The moving steps are the fade time divided by 5 ms and rounded up: 1000 ms give 200, 12 ms
    // give 2.4 and so 3, and 3 ms give 1. One more tick then sets the tempo exactly and finishes.
    struct Case { double from; float to; juce::int64 fadeMs; int movingSteps; };
    const Case cases[] {
        { 120.0, 140.0f, 1000, 200 },
        { 120.0, 130.0f, 12, 3 },   // not a whole number of steps
        { 120.0, 130.0f, 3, 1 },    // shorter than one step
        { 140.0, 60.0f, 500, 100 }, // downwards
    };

    for (auto& c : cases)
    {
        graph().setTempoAndTimeSignature (c.from, 4, 4);
        TempoChangeCue cue;
        cue.setTempo (c.to);
        cue.setTimeSigUpper (7);
        cue.setTimeSigLower (8);
        cue.setFadeTime (c.fadeMs);
        cue.start (data.get());

        // The first moving step is taken here, outside the loop, because it also carries the time
        // signature. The loop goes on from step 2 and does not run for a fade of one step.
        ASSERT_FALSE (cue.tick (nullptr, data.get()));
        EXPECT_EQ (graph().getTimeSignatureNumerator(), 7) << "the time signature comes with the first step";
        EXPECT_EQ (graph().getTimeSignatureDenominator(), 8);

        double previous = graph().getTempo();
        for (int step = 2; step <= c.movingSteps; ++step)
        {
            ASSERT_FALSE (cue.tick (nullptr, data.get())) << c.fadeMs << " ms, step " << step;
            const auto now = graph().getTempo();
            EXPECT_TRUE (std::isfinite (now));
            // Distances from the start are compared, so one check serves ramps in both directions.
            // The small margin allows for rounding.
            EXPECT_LE (std::abs (now - c.from), std::abs ((double) c.to - c.from) + 1e-4) << "never past the target";
            // The product is negative only if the step went against the direction of the ramp.
            // From 140 to 60 a step of -0.8 times -80 is 64, so going down passes as well.
            EXPECT_GE ((now - previous) * ((double) c.to - c.from), 0.0) << "never back";
            previous = now;
        }

        EXPECT_TRUE (cue.tick (nullptr, data.get())) << c.fadeMs << " ms";
        EXPECT_EQ (graph().getTempo(), (double) c.to) << c.fadeMs << " ms";
    }

    // 0.1 bpm per step on the long ramp.
    graph().setTempoAndTimeSignature (120.0, 4, 4);
    TempoChangeCue cue;
    cue.setTempo (140.0f);
    cue.setFadeTime (1000);
    cue.start (data.get());
    cue.tick (nullptr, data.get());
    // 20 bpm over 200 steps make 0.1 for each, so the first tick must show 120.1 and not jump
    // ahead.
    EXPECT_NEAR (graph().getTempo(), 120.1, 1e-4);
}

TEST_F (ProcessorCueTest, ATempoCueWithoutFadeSetsEverythingAtItsFirstStep)
{
    TempoChangeCue cue;
    cue.setTempo (90.0f);
    cue.setTimeSigUpper (3);
    cue.start (data.get());
    EXPECT_EQ (runToEnd (cue), 1);
    EXPECT_EQ (graph().getTempo(), 90.0);
    EXPECT_EQ (graph().getTimeSignatureNumerator(), 3);
    // The lower number was never set on the cue, so its default of 4 is what the run writes.
    EXPECT_EQ (graph().getTimeSignatureDenominator(), 4);
}

TEST_F (ProcessorCueTest, TempoValuesOutOfRangeAreRefusedByTheSettersAndOnLoad)
{
    TempoChangeCue cue;
    ChangeCounter changes;
    cue.addChangeListener (&changes);
    cue.setTempo (0.5f);
    cue.setTempo (1000.0f);
    cue.setTimeSigUpper (0);
    cue.setTimeSigLower (-4);
    // Change messages are delivered later through the message loop. Without delivering them here
    // the count would be 0 even if a setter had taken its value.
    cue.dispatchPendingMessages();
    EXPECT_EQ (changes.count, 0);
    // The counter is declared after the cue and so is destroyed before it. It is taken off the
    // list while both still exist.
    cue.removeChangeListener (&changes);

    struct Case { juce::var tempo, upper, lower; float expectedTempo; int expectedUpper, expectedLower; };
    // The three values are checked one by one: a tempo of 0.5 falls back to 120 while its 3/4 is
    // kept. A value out of range takes the default and is not moved to the limit, so 999.5 gives
    // 120 while 999.0 is still taken.
    const Case cases[] {
        { juce::var(), juce::var(), juce::var(), 120.0f, 4, 4 },
        { 96.5, 6, 8, 96.5f, 6, 8 },
        { 0.0, 0, -8, 120.0f, 4, 4 },
        { -30.0, -1, 0, 120.0f, 4, 4 },
        { 0.5, 3, 4, 120.0f, 3, 4 },
        { 1.0e9, 3, 4, 120.0f, 3, 4 },
        { 999.5, 3, 4, 120.0f, 3, 4 },
        { 999.0, 3, 4, 999.0f, 3, 4 },
    };

    for (auto& c : cases)
    {
        juce::ValueTree tree ("Cue");
        for (auto [key, value] : { std::pair { "Tempo", c.tempo }, { "TimeSigUpper", c.upper }, { "TimeSigLower", c.lower } })
            if (! value.isVoid())
                tree.setProperty (key, value, nullptr);

        auto loaded = loadedFrom<TempoChangeCue> (tree);
        EXPECT_EQ (loaded->getTempo(), c.expectedTempo) << c.tempo.toString();
        EXPECT_EQ (loaded->getTimeSigUpper(), c.expectedUpper) << c.upper.toString();
        EXPECT_EQ (loaded->getTimeSigLower(), c.expectedLower) << c.lower.toString();
    }
}

TEST_F (ProcessorCueTest, TheFactoryMakesTheProcessorAndTempoCuesWithTheirNames)
{
    struct Case { int typeId; const char* name; };
    // The cues have no target yet, so these are the names shown for a cue fresh from the factory.
    // The type ids are written out as numbers, so a changed id makes the test fail.
    for (auto c : { Case { 20, "Change Plugin Gain" }, Case { 21, "Change Bypass & On/Off state of plugin" },
                    Case { 25, "Midi Mute Cue" }, Case { 22, "Empty Cue Action" }, Case { 19, "Re-Route Audio" },
                    Case { 24, "Change Midi Routing" } })
    {
        std::unique_ptr<Cue> cue (CueFactory::createCue (c.typeId));
        ASSERT_NE (cue, nullptr) << c.typeId;
        cue->updateDefaultName();
        EXPECT_EQ (cue->getDefaultName(), c.name);
        std::unique_ptr<Cue> copy (cue->clone());
        // The clone must be of the same type but have its own uid, so that both can be told apart.
        EXPECT_EQ (copy->getTypeId(), c.typeId);
        EXPECT_NE (copy->getUid(), cue->getUid());
    }
}
