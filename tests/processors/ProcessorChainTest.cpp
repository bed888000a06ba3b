/*
 * Feeds a ProcessorChain blocks of one constant value and checks the samples that come out against
 * what the test plug-ins recorded about their input. ChainRig holds the project data, the chain
 * and the buffers; a test adds plug-ins, changes the chain's state, lets fades run out with settle
 * and then measures a single block. The rig's MIDI buffer carries over from block to block, so
 * tests that look at MIDI clear it themselves. The raw TestPluginInstance pointers are only
 * borrowed: the container owns the instance, so they are good only while the container lives.
 */
#include "TestPluginInstance.h"

#include "engine/AudioCore.h"
#include "engine/graph/ListenProcessor.h"
#include "processors/chains/ChainManager.h"
#include "processors/midi/MidiProperties.h"
#include "processors/plugins/PluginContainer.h"
#include "processors/chains/ProcessorChain.h"
#include "project/DataModule.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace
{
// The size the chain is prepared with; a shorter block still reaches the plug-ins at this length.
constexpr int blockSize = 64;

// One main bus in each direction; the canonical set is mono for 1 channel and stereo for 2.
juce::AudioProcessor::BusesLayout layoutOf (int inputs, int outputs)
{
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (juce::AudioChannelSet::canonicalChannelSet (inputs));
    layout.outputBuses.add (juce::AudioChannelSet::canonicalChannelSet (outputs));
    return layout;
}

struct ChainRig
{
    ChainRig (int inputs = 2, int outputs = 2)
    {
        chain = data->getAudioCore()->getChainManager()->createChain ("Chain");
        // The layout is set before prepareToPlay so that the chain is prepared for the channel
        // counts the test asked for.
        chain->changeBusesLayout (layoutOf (inputs, outputs));
        chain->prepareToPlay (48000.0, blockSize);
    }

    // Runs blocks until every fade a state change started is over.
    void settle (float value = 0.5f)
    {
        // Covers two fade lengths; the integer division rounds down and the four extra blocks make
        // up for it. With a fade of 480 samples, for example, 960 / 64 gives 15, and 19 blocks
        // make 1216 samples.
        for (int i = 0; i < 2 * ProcessorFade::fadeLength / blockSize + 4; ++i)
            process (value);
    }

    // Builds a container that is not yet in the chain, for tests that insert it themselves or need
    // a plug-in the chain doesn't know.
    std::shared_ptr<PluginContainer> makePlugin (float gain = 1.0f, TestPluginInstance** instance = nullptr)
    {
        auto plugin = std::make_unique<TestPluginInstance>();
        plugin->gain = gain;

        // Must be read before the move below, which leaves the unique_ptr empty.
        if (instance != nullptr)
            *instance = plugin.get();

        auto container = std::make_shared<PluginContainer> (std::move (plugin), *data);
        // Counts up from 5001, so no two plug-ins of a rig share an id.
        container->setProcessorId (++nextId);
        return container;
    }

    std::shared_ptr<PluginContainer> addPlugin (float gain = 1.0f, TestPluginInstance** instance = nullptr)
    {
        auto container = makePlugin (gain, instance);
        // An index of -1 appends, so plug-ins run in the order they were added.
        chain->insertPlugin (container, -1);
        return container;
    }

    // One block of `value` on every channel; returns channel 0's first sample.
    float process (float value = 0.5f, int numSamples = blockSize)
    {
        // Two channels whatever the chain's layout. Old contents are not kept, as the fill below
        // overwrites them, and the memory is reused where it is big enough.
        buffer.setSize (2, numSamples, false, false, true);

        for (int c = 0; c < 2; ++c)
            juce::FloatVectorOperations::fill (buffer.getWritePointer (c), value, numSamples);

        chain->processBlock (buffer, midi);
        return buffer.getSample (0, 0);
    }

    // Declared first so that it is destroyed last: the chain comes from this module's chain
    // manager and has to go before it.
    DataModule::Ptr data { new DataModule (false) };
    std::shared_ptr<ProcessorChain> chain;
    juce::AudioBuffer<float> buffer;
    juce::MidiBuffer midi;
    int nextId = 5000;
};
} // namespace

TEST (ProcessorChain, AnEmptyChainPassesItsInputWithBothGains)
{
    ChainRig rig;
    rig.chain->setInputGain (0.5f);
    rig.chain->setOutputGain (3.0f);
    // With the last gains already at the new values there is no change to glide over, so even
    // sample 0 has the full result: 0.2 * 0.5 * 3 = 0.3.
    rig.chain->getProcessingState().lastInputGain = 0.5f;
    rig.chain->getProcessingState().lastOutputGain = 3.0f;
    EXPECT_FLOAT_EQ (rig.process (0.2f), 0.3f);
    EXPECT_FLOAT_EQ (rig.buffer.getSample (1, blockSize - 1), 0.3f);
}

TEST (ProcessorChain, PluginsRunInSeriesInListOrder)
{
    ChainRig rig;
    TestPluginInstance *first = nullptr, *second = nullptr;
    auto a = rig.addPlugin (0.5f, &first);
    auto b = rig.addPlugin (3.0f, &second);

    EXPECT_FLOAT_EQ (rig.process (0.2f), 0.3f);
    // The output alone can't show the order, since 0.5 * 3 and 3 * 0.5 give the same. The second
    // plug-in hears 0.2 * 0.5 = 0.1 only if the first ran before it; otherwise it would hear 0.2.
    EXPECT_NEAR (second->lastInputPeak.load(), 0.1f, 1e-6f);
    EXPECT_EQ (rig.chain->indexOfPlugin (b.get()), 1);
    EXPECT_TRUE (a->isInsideChain());
    EXPECT_EQ (a->getOwnerChain(), rig.chain.get());
    // Inside a chain the audio comes from the chain, so the plug-in shows no audio input pins of
    // its own.
    EXPECT_FALSE (a->hasAudioInputPins());
    EXPECT_EQ (a->getDisplayName(), "Chain - Test Instance");

    // Inserting one that is already there does nothing.
    rig.chain->insertPlugin (a, 1);
    EXPECT_EQ (rig.chain->getNumPlugins(), 2);
}

TEST (ProcessorChain, ABlockDuringAnInsertionIsSilentAndTheNextIncludesThePlugin)
{
    ChainRig rig;
    TestPluginInstance* instance = nullptr;
    auto plugin = rig.makePlugin (0.5f, &instance);

    // The audio thread's block arrives while insertPlugin holds configLock
    // (the plug-in is being prepared).
    float duringInsertion = -1.0f;
    // Runs inside insertPlugin, while the plug-in is being prepared.
    instance->onPrepare = [&]
    {
        // The block is sent only on the first prepare. A magnitude can't be negative, so -1 means
        // not yet run, and a hook that never ran would fail the check for 0 below.
        if (duringInsertion >= 0.0f)
            return;

        std::thread audio ([&]
        {
            juce::AudioBuffer<float> block (2, blockSize);
            juce::MidiBuffer midi;
            block.clear();
            juce::FloatVectorOperations::fill (block.getWritePointer (0), 0.4f, blockSize);
            rig.chain->processBlock (block, midi);
            duringInsertion = block.getMagnitude (0, 0, blockSize);
        });
        // Waiting here means processBlock must not wait for configLock: insertPlugin can't release
        // it before this hook returns, so the two threads would block each other for good.
        audio.join();
    };

    rig.chain->insertPlugin (plugin, -1);
    EXPECT_FLOAT_EQ (duringInsertion, 0.0f);
    EXPECT_FLOAT_EQ (rig.process (0.4f), 0.2f);
}

// A chain that is suspended while one of its blocks runs: suspend returns
// only after that block, and the chain stays silent until it is resumed.
TEST (ProcessorChain, SuspendWaitsForTheBlockInProgress)
{
    ChainRig rig;
    TestPluginInstance* instance = nullptr;
    rig.addPlugin (0.5f, &instance);
    EXPECT_FLOAT_EQ (rig.process (0.4f), 0.2f);

    // The block in progress gets its own buffers, apart from the ones rig.process refills.
    juce::AudioBuffer<float> block (2, blockSize);
    juce::MidiBuffer midi;
    block.clear();
    EXPECT_TRUE (suspendWaitsForTheBlockInProgress (
        *instance, [&] { rig.chain->processBlock (block, midi); }, [&] { rig.chain->suspend (true); }));

    EXPECT_FLOAT_EQ (rig.process (0.4f), 0.0f);
    // Sound returns with the very next block, which is at 0.2 from its first sample, without a
    // fade.
    rig.chain->suspend (false);
    EXPECT_FLOAT_EQ (rig.process (0.4f), 0.2f);
}

TEST (ProcessorChain, DisabledAndMutedChainsFollowMuteAffectsInput)
{
    // With the plug-in running and nothing muted the output would be 0.5 * 2 * 3 = 3.0. Disabled,
    // the plug-in's factor drops out and 0.5 * 3 = 1.5 is left. The last row is silent although
    // muted is false: being disabled is enough when mute affects the input.
    struct Case
    {
        const char* what;
        bool disabled, muted, affectsInput;
        float output;
        bool pluginRuns;
        bool pluginHearsInput;
    };

    // Input 0.5, plug-in gain 2, output gain 3.
    const Case cases[] = {
        { "muted, plug-ins keep running", false, true, false, 0.0f, true, true },
        { "muted, plug-ins hear silence", false, true, true, 0.0f, true, false },
        { "disabled passes the input with both gains", true, false, false, 1.5f, false, false },
        { "disabled with mute affecting the input", true, false, true, 0.0f, false, false },
    };

    for (const auto& test : cases)
    {
        ChainRig rig;
        TestPluginInstance* instance = nullptr;
        rig.addPlugin (2.0f, &instance);
        rig.chain->setOutputGain (3.0f);
        rig.chain->getProcessingState().lastOutputGain = 3.0f;
        rig.chain->setMuteAffectsInput (test.affectsInput);
        rig.chain->setProcessingEnabled (! test.disabled);
        rig.chain->setAudioMute (test.muted);
        // Switching the chain off and muting it both start fades, so the block measured next must
        // come after them.
        rig.settle();

        // Read after settling, so that only the one measured block can raise the count.
        const auto before = instance->blocksProcessed.load();
        rig.process (0.5f);
        EXPECT_FLOAT_EQ (rig.buffer.getSample (0, 10), test.output) << test.what;
        EXPECT_EQ (instance->blocksProcessed.load() > before, test.pluginRuns) << test.what;

        // A plug-in that did not run still holds the peak of an earlier block, which says nothing
        // about this one.
        if (test.pluginRuns)
        {
            EXPECT_EQ (instance->lastInputPeak.load() > 0.0f, test.pluginHearsInput) << test.what;
        }
    }
}

TEST (ProcessorChain, AShortBlockReachesThePluginsAsAFullBlockWithASilentTail)
{
    ChainRig rig;
    TestPluginInstance* instance = nullptr;
    rig.addPlugin (1.0f, &instance);

    rig.process (0.5f, 16);
    // The 16 samples are filled up to 64: the first 16 carry 0.5 and the rest are silent.
    EXPECT_EQ (instance->lastBlockSize.load(), blockSize);
    EXPECT_FLOAT_EQ (instance->lastInputPeak.load(), 0.5f);
    EXPECT_FLOAT_EQ (instance->lastInputTailPeak.load(), 0.0f);
    // The caller's buffer keeps its 16 samples; the filling up happens inside the chain.
    EXPECT_EQ (rig.buffer.getNumSamples(), 16);
    EXPECT_FLOAT_EQ (rig.buffer.getSample (1, 15), 0.5f);
}

TEST (ProcessorChain, BlocksOfAnyWidthKeepTheChainsChannelsAndSilenceTheRest)
{
    // Blocks as wide as the chain or wider are worked on where they lie,
    // narrower ones through the chain's own buffer: both give the same. The
    // test plug-in is stereo, so a chain holding it works on two channels.
    struct Case
    {
        int inputs, outputs, blockChannels;
        bool withPlugin; // doubling
        // One value for each channel of the block, not of the chain. In a stereo block the mono
        // chain passes 0.5 on channel 0 and clears channel 1; a mono block on the stereo chain
        // gets back only channel 0, doubled to 1.0.
        std::vector<float> expected;
    };

    const Case cases[] = {
        { 2, 2, 2, true, { 1.0f, 1.0f } },
        { 1, 1, 2, false, { 0.5f, 0.0f } },
        { 2, 2, 3, true, { 1.0f, 1.0f, 0.0f } },
        { 2, 2, 1, true, { 1.0f } },
    };

    for (const auto& c : cases)
    {
        ChainRig rig (c.inputs, c.outputs);

        if (c.withPlugin)
            rig.addPlugin (2.0f);

        juce::AudioBuffer<float> block (c.blockChannels, blockSize);

        // Only the second round is checked, so anything the chain kept from the first would show
        // in the result.
        for (int round = 0; round < 2; ++round)
        {
            for (int ch = 0; ch < c.blockChannels; ++ch)
                juce::FloatVectorOperations::fill (block.getWritePointer (ch), 0.5f, blockSize);

            rig.chain->processBlock (block, rig.midi);
        }

        for (int ch = 0; ch < c.blockChannels; ++ch)
        {
            EXPECT_FLOAT_EQ (block.getSample (ch, 0), c.expected[(size_t) ch]) << c.inputs << " in, block of " << c.blockChannels << ", channel " << ch;
            EXPECT_FLOAT_EQ (block.getSample (ch, blockSize - 1), c.expected[(size_t) ch]);
        }
    }
}

TEST (ProcessorChain, MovingAPluginThatIsNotInTheChainDoesNothing)
{
    ChainRig rig;
    auto a = rig.addPlugin();
    auto b = rig.addPlugin();
    auto c = rig.addPlugin();
    auto stranger = rig.makePlugin();

    rig.chain->movePlugin (2, stranger.get(), false);
    EXPECT_EQ (rig.chain->getPlugin (0), a.get());
    EXPECT_EQ (rig.chain->getPlugin (2), c.get());
    // A plug-in the chain doesn't hold also gets index 0, so this result alone can't tell it from
    // the first plug-in.
    EXPECT_EQ (rig.chain->indexOfPlugin (stranger.get()), 0);

    // An index of -1 moves to the end: a, b, c becomes b, c, a. The move to 0 that follows
    // restores a, b, c.
    rig.chain->movePlugin (-1, a.get(), false);
    EXPECT_EQ (rig.chain->getPlugin (0), b.get());
    EXPECT_EQ (rig.chain->getPlugin (2), a.get());

    rig.chain->movePlugin (0, a.get(), false);
    EXPECT_EQ (rig.chain->getPlugin (0), a.get());
    EXPECT_EQ (rig.chain->getPlugin (1), b.get());
    // An index past the last plug-in gives a null pointer, so callers have to check it.
    EXPECT_EQ (rig.chain->getPlugin (5), nullptr);
}

TEST (ProcessorChain, TransferMovesAPluginIntoAnotherChain)
{
    ChainRig rig;
    auto plugin = rig.addPlugin (2.0f);
    auto target = rig.data->getAudioCore()->getChainManager()->createChain ("Target");
    target->changeBusesLayout (layoutOf (2, 2));

    rig.chain->transferPlugin (plugin.get(), *target, false, 0);
    EXPECT_EQ (rig.chain->getNumPlugins(), 0);
    ASSERT_EQ (target->getNumPlugins(), 1);
    // The same container object goes over, and its owner changes with it.
    EXPECT_EQ (plugin->getOwnerChain(), target.get());
}

TEST (ProcessorChain, ABypassedChainIsStillHeardOnTheListenBus)
{
    ChainRig rig;
    rig.addPlugin (2.0f);
    auto& bus = *rig.data->getAudioCore()->getListenProcessor();
    // The rig prepares only its chain, so the listen bus is prepared here before any block is sent
    // to it.
    bus.prepareToPlay (48000.0, blockSize);
    rig.chain->setListenFlag (true);
    rig.chain->setBypassed (true);
    rig.settle (0.25f);

    EXPECT_FLOAT_EQ (rig.process (0.25f), 0.25f);
    ASSERT_TRUE (bus.hasListenData());

    juce::AudioBuffer<float> heard (2, blockSize);
    heard.clear();
    juce::MidiBuffer midi;
    bus.processBlock (heard, midi);
    // The bus carries the bypassed sound at 0.25, not the 0.5 the doubling plug-in would give.
    EXPECT_FLOAT_EQ (heard.getSample (0, 10), 0.25f);
}

// A bypassed chain is heard as its input, its MIDI as it came in, while its
// plug-ins go on running unheard on the same input and MIDI, so that they
// come back with what they hear now rather than what they held before.
TEST (ProcessorChain, ABypassedChainIsHeardAsItsInputWhileItsPluginsRunUnheard)
{
    ChainRig rig;
    TestPluginInstance* instance = nullptr;
    rig.addPlugin (2.0f, &instance);
    // Differs from the input's note 60, so the note number tells which of the two came out.
    instance->emitNote = 80;
    rig.chain->setBypassed (true);
    rig.settle (0.25f);

    // Both counts are taken after settling, so the differences below belong to the one measured
    // block.
    const auto blocksBefore = instance->blocksProcessed.load();
    const auto seenBefore = instance->midiEventsSeen.load();
    rig.midi.clear();
    rig.midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);

    EXPECT_FLOAT_EQ (rig.process (0.25f), 0.25f);
    EXPECT_FLOAT_EQ (rig.buffer.getSample (1, blockSize - 1), 0.25f);
    ASSERT_EQ (rig.midi.getNumEvents(), 1);
    EXPECT_EQ ((*rig.midi.begin()).getMessage().getNoteNumber(), 60) << "the input's note, not the plug-in's";

    EXPECT_EQ (instance->blocksProcessed.load() - blocksBefore, 1);
    EXPECT_FLOAT_EQ (instance->lastInputPeak.load(), 0.25f);
    EXPECT_EQ (instance->midiEventsSeen.load() - seenBefore, 1);
}

TEST (ProcessorChain, SwitchingMidiThruOffGivesOneEmptyBlockAndReleasesHeldNotes)
{
    ChainRig rig;
    TestPluginInstance* instance = nullptr;
    rig.addPlugin (1.0f, &instance);
    instance->emitNote = 80;
    // With thru on, the output carries the chain's incoming MIDI in place of what the plug-ins
    // emit.
    rig.chain->getMidiProperties().setMidiThru (true);

    rig.midi.clear();
    rig.midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
    rig.process();
    ASSERT_EQ (rig.midi.getNumEvents(), 1);
    EXPECT_EQ ((*rig.midi.begin()).getMessage().getNoteNumber(), 60) << "the input goes thru, not the plug-in's note";

    rig.chain->getMidiProperties().setMidiThru (false);
    // The buffer still holds the note that went thru; left in, it would enter the chain as a new
    // note. Note 60 has had no note-off, so the chain has to treat it as held.
    rig.midi.clear();
    rig.process();
    EXPECT_EQ (rig.midi.getNumEvents(), 0);

    // The next block carries the release of the held note into the plug-ins.
    const auto seenBefore = instance->midiEventsSeen.load();
    rig.midi.clear();
    rig.process();
    // The input was empty, so the one event the plug-in sees must come from the chain itself.
    EXPECT_EQ (instance->midiEventsSeen.load() - seenBefore, 1);
    ASSERT_EQ (rig.midi.getNumEvents(), 1);
    // With thru off and the empty block past, the plug-in's own note 80 comes out.
    EXPECT_EQ ((*rig.midi.begin()).getMessage().getNoteNumber(), 80);
}

TEST (ProcessorChain, LaterPluginsOfAMonoToStereoChainGetStereoInputs)
{
    ChainRig rig (1, 2);
    auto first = rig.addPlugin();
    auto second = rig.addPlugin();

    EXPECT_EQ (first->getTotalNumInputChannels(), 1);
    EXPECT_EQ (first->getTotalNumOutputChannels(), 2);
    // The first plug-in is fed by the chain's mono input, the second by the stereo output of the
    // first.
    EXPECT_EQ (second->getTotalNumInputChannels(), 2);
    EXPECT_EQ (second->getTotalNumOutputChannels(), 2);

    // A second input bus is the side chain.
    auto layout = layoutOf (1, 2);
    layout.inputBuses.add (juce::AudioChannelSet::mono());
    rig.chain->changeBusesLayout (layout);
    ASSERT_EQ (rig.chain->getBusCount (true), 2);
    EXPECT_EQ (rig.chain->getBus (true, 1)->getName(), "Side Chain");
    // The chain accepts the new layout even though this plug-in does not; the refusal shows as a
    // flag on the plug-in.
    EXPECT_TRUE (first->isLayoutRefused());
}

TEST (ProcessorChain, SettingsRoundTripAndPflParameter)
{
    ChainRig rig;
    // Starts from the chain's current settings, so the fields not set below keep their values;
    // that is why the input is still 2 channels at the end.
    ChainSettingsValues values = rig.chain->captureSettings();
    values.name = "Vocals";
    values.colour = 0xff00ff00;
    values.muteAffectsInput = true;
    values.outputBuses = { juce::AudioChannelSet::quadraphonic() };
    rig.chain->applySettings (values, true, true);

    const auto captured = rig.chain->captureSettings();
    EXPECT_EQ (captured.name, "Vocals");
    EXPECT_EQ (captured.colour, 0xff00ff00u);
    EXPECT_TRUE (captured.muteAffectsInput);
    EXPECT_EQ (captured.getNumMainOutputChannels(), 4);
    EXPECT_EQ (captured.getNumMainInputChannels(), 2);

    juce::ValueTree parent ("Root");
    // The parameter groups are added as children of the tree passed in, each found by its
    // ctrl_ParameterName.
    rig.chain->buildParameterTree (parent);
    const auto group = parent.getChildWithProperty ("ctrl_ParameterName", "Processing State");
    ASSERT_TRUE (group.isValid());
    EXPECT_TRUE (group.getChildWithProperty ("ctrl_ParameterName", "PFL/Solo").isValid());

    EXPECT_TRUE (rig.chain->setParameterValue (KsProcessorBase::listenParameter, 1.0f, nullptr, nullptr));
    EXPECT_TRUE (rig.chain->getListenFlag());
    // An id the chain doesn't know is turned down with false, while the listen parameter above
    // returns true and sets the flag.
    EXPECT_FALSE (rig.chain->setParameterValue (0x4000, 1.0f, nullptr, nullptr));
}
