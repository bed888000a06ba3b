#include "engine/AudioCore.h"
#include "processors/chains/ChainManager.h"
#include "processors/plugins/PluginContainer.h"
#include "processors/chains/ProcessorChain.h"
#include "project/DataModule.h"
#include "support/TestAudioDeviceType.h"
#include "support/TestPlugins.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace
{
juce::AudioProcessor::BusesLayout stereo()
{
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (juce::AudioChannelSet::stereo());
    layout.outputBuses.add (juce::AudioChannelSet::stereo());
    return layout;
}

bool pumpMessagesUntil (std::function<bool()> condition)
{
    for (int i = 0; i < 200 && ! condition(); ++i)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);

    return condition();
}

// A 0.4-peak 300 Hz tone at 48 kHz, sample for sample.
namespace tone
{
    constexpr double rate = 48000.0, frequency = 300.0, peak = 0.4;

    float at (std::int64_t sample)
    {
        return sample < 0 ? 0.0f : (float) (peak * std::sin (juce::MathConstants<double>::twoPi * frequency * (double) sample / rate));
    }

    // The steepest step of the tone from one sample to the next.
    float steepestStep() { return (float) (2.0 * peak * std::sin (juce::MathConstants<double>::pi * frequency / rate)); }

    // What the tone may step by after a delay changed: a cross-fade between the
    // tone at two delays steepens it by a few hundredths of a percent, single
    // precision adds its rounding; a click is many times the tone's own step.
    float stepLimit() { return steepestStep() * 1.01f; }
} // namespace tone

// A chain holding the project's VST3 latency plug-in, set to a given latency.
struct LatencyChain
{
    LatencyChain (DataModule& data, int latency, int id)
    {
        chain = data.getAudioCore()->getChainManager()->createChain ("Chain " + juce::String (id));
        chain->changeBusesLayout (stereo());
        plugin = std::make_shared<PluginContainer> (testplugins::create (testplugins::Kind::latency), data);
        plugin->setProcessorId (id);
        chain->insertPlugin (plugin, -1);
        setLatency (latency);
    }

    void setLatency (int latency)
    {
        plugin->getPluginParameters()[0]->setValueNotifyingHost ((float) latency / 4096.0f);
        EXPECT_TRUE (pumpMessagesUntil ([&] { return chain->getPluginLatency() == latency; }))
            << "the chain sees " << chain->getPluginLatency() << " samples";
    }

    std::shared_ptr<ProcessorChain> chain;
    std::shared_ptr<PluginContainer> plugin;
};

// Counts the samples that pass before the first one that is not silent.
class OnsetRecorder : public juce::AudioProcessor
{
public:
    OnsetRecorder()
        : juce::AudioProcessor (BusesProperties().withInput ("In", juce::AudioChannelSet::stereo(), true)
                                                 .withOutput ("Out", juce::AudioChannelSet::stereo(), true))
    {
    }

    std::atomic<int> onset { -1 };

    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&) override
    {
        for (int i = 0; i < buffer.getNumSamples() && onset.load() < 0; ++i, ++samplesSeen)
            if (buffer.getSample (0, i) != 0.0f)
                onset = samplesSeen;
    }

    using juce::AudioProcessor::processBlock;
    const juce::String getName() const override { return "Onset"; }
    void prepareToPlay (double, int) override {}
    void releaseResources() override {}
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}

private:
    int samplesSeen = 0;
};
} // namespace

TEST (DelayLine, DelaysByWholeSamplesAndLeavesHigherChannelsAlone)
{
    struct Case
    {
        int delay;
        int expectedFirstNonZero;
    };

    for (const auto& test : { Case { 0, 0 }, Case { 1, 1 }, Case { 37, 37 }, Case { 100, 100 } })
    {
        DelayLine line;
        line.setup (48000, 0, 1.0f);
        line.setNumChannels (1);
        line.setDelay (test.delay);

        // An impulse at sample 0 of the first of three 64-sample blocks.
        int firstNonZero = -1;

        for (int block = 0; block < 3; ++block)
        {
            juce::AudioBuffer<float> buffer (2, 64);
            buffer.clear();

            if (block == 0)
            {
                buffer.setSample (0, 0, 1.0f);
                buffer.setSample (1, 0, 1.0f);
            }

            line.process (buffer);

            for (int i = 0; i < 64 && firstNonZero < 0; ++i)
                if (buffer.getSample (0, i) != 0.0f)
                    firstNonZero = block * 64 + i;

            if (block == 0)
            {
                EXPECT_FLOAT_EQ (buffer.getSample (1, 0), 1.0f) << "the second channel passes undelayed";
            }
        }

        EXPECT_EQ (firstNonZero, test.expectedFirstNonZero) << "delay " << test.delay;
    }

    DelayLine line;
    line.setup (48000.0, 0, 1.0f);
    line.setDelay (-3);
    EXPECT_EQ (line.getDelay(), 0);
    line.setDelay (100000);
    EXPECT_EQ (line.getDelay(), 48000);

    // A delay carried over from a higher rate stays inside the line.
    line.setup (22050, line.getDelay(), 1.0f);
    EXPECT_EQ (line.getDelay(), 22050);
}

// The tone through a line whose delay changes while it plays: no step is
// steeper than the tone's own, and once the cross-fades have ended the line
// plays the last delay asked for exactly. A change asked for while a
// cross-fade runs follows when that one has ended.
TEST (DelayLine, AChangeOfDelayIsCrossFadedAndEndsExactlyOnTheNewDelay)
{
    struct Change
    {
        int atSample, delay;
    };

    struct Case
    {
        const char* what;
        int firstDelay;
        std::vector<Change> changes;
    };

    // Past the first second the whole line holds the tone.
    constexpr int start = 60000;

    const Case cases[] = { { "longer", 0, { { start, 64 } } },
                           { "shorter", 64, { { start, 0 } } },
                           { "by a second", 0, { { start, 48000 } } },
                           { "a long delay, 64 samples shorter", 1856, { { start + 100, 1792 } } },
                           { "while a cross-fade runs", 0, { { start, 500 }, { start + 300, 200 }, { start + 400, 37 } } } };

    constexpr int blockSize = 256;

    for (const auto& test : cases)
    {
        SCOPED_TRACE (test.what);
        DelayLine line;
        line.setup (48000, test.firstDelay, 1.0f);

        // Settled once every change has had a cross-fade of its own.
        const auto settled = test.changes.back().atSample + (int) (test.changes.size() + 1) * line.getCrossFadeLength();
        auto next = test.changes.begin();
        float previous = 0.0f, steepest = 0.0f, offTheTone = 0.0f;
        juce::AudioBuffer<float> block (1, blockSize);

        for (int blockStart = 0; blockStart < settled + 4 * blockSize; blockStart += blockSize)
        {
            // A change is asked for between blocks, as the message thread does.
            if (next != test.changes.end() && blockStart >= next->atSample - blockSize + 1)
                line.setDelay ((next++)->delay);

            for (int i = 0; i < blockSize; ++i)
                block.setSample (0, i, tone::at (blockStart + i));

            line.process (block);

            for (int i = 0; i < blockSize; ++i)
            {
                const auto sample = block.getSample (0, i);
                steepest = juce::jmax (steepest, std::abs (sample - previous));
                previous = sample;

                if (blockStart + i >= settled)
                    offTheTone = juce::jmax (offTheTone, std::abs (sample - tone::at (blockStart + i - test.changes.back().delay)));
            }
        }

        EXPECT_LE (steepest, tone::stepLimit()) << "the tone steps by " << tone::steepestStep();
        EXPECT_EQ (offTheTone, 0.0f);
    }
}

TEST (DelayCompensation, AGroupIsAlignedToItsLargestLatency)
{
    DataModule::Ptr data { new DataModule (false) };
    LatencyChain a (*data, 0, 7001), b (*data, 128, 7002), c (*data, 512, 7003);
    std::vector<LatencyChain*> group { &a, &b, &c };

    for (auto* member : group)
    {
        member->chain->setAdcGroup (1);
        member->chain->setDelayMode (ProcessorChain::delayAutomatic);
    }

    auto delays = [&]
    {
        std::vector<int> result;

        for (auto* member : group)
            result.push_back (member->chain->getDelayLine().getDelay());

        return result;
    };

    EXPECT_EQ (delays(), (std::vector<int> { 512, 384, 0 }));

    for (auto* member : group)
        EXPECT_EQ (member->chain->getLatencySamples(), 512);

    // Bypassing the largest plug-in re-aligns the group to the next one.
    c.plugin->setBypassed (true);
    EXPECT_EQ (c.chain->getPluginLatency(), 0);
    EXPECT_EQ (delays(), (std::vector<int> { 128, 0, 128 }));
    EXPECT_EQ (a.chain->getLatencySamples(), 128);

    c.plugin->setBypassed (false);
    EXPECT_EQ (delays(), (std::vector<int> { 512, 384, 0 }));

    // A chain leaving automatic mode leaves the group; the others follow.
    c.chain->setDelayMode (ProcessorChain::delayOff);
    EXPECT_EQ (c.chain->getLatencySamples(), 512);
    EXPECT_EQ (a.chain->getDelayLine().getDelay(), 128);
    EXPECT_EQ (b.chain->getDelayLine().getDelay(), 0);

    // Moving a chain to another group recomputes both.
    b.chain->setAdcGroup (2);
    EXPECT_EQ (a.chain->getDelayLine().getDelay(), 0);
    EXPECT_EQ (b.chain->getDelayLine().getDelay(), 0);
    EXPECT_EQ (b.chain->getLatencySamples(), 128);

    // A plug-in's own latency change reaches its chain and the group.
    c.chain->setDelayMode (ProcessorChain::delayAutomatic);
    c.chain->setAdcGroup (2);
    EXPECT_EQ (b.chain->getDelayLine().getDelay(), 384);
    c.setLatency (1024);
    EXPECT_EQ (b.chain->getDelayLine().getDelay(), 896);
    EXPECT_EQ (b.chain->getLatencySamples(), 1024);
}

TEST (DelayCompensation, ManualDelayIsConvertedAtTheChainsRateAndLimitedToOneSecond)
{
    DataModule::Ptr data { new DataModule (false) };
    auto chain = data->getAudioCore()->getChainManager()->createChain ("Manual");
    chain->changeBusesLayout (stereo());
    chain->prepareToPlay (48000.0, 256);
    chain->setDelayMode (ProcessorChain::delayManual);

    struct Case
    {
        float ms;
        int samples;
    };

    for (const auto& test : { Case { 10.0f, 480 }, Case { 1500.0f, 48000 }, Case { -5.0f, 0 }, Case { 0.0f, 0 } })
    {
        chain->setManualDelayMs (test.ms);
        EXPECT_EQ (chain->getDelayLine().getDelay(), test.samples) << test.ms << " ms";
        EXPECT_EQ (chain->getLatencySamples(), test.samples) << test.ms << " ms";
    }

    chain->setManualDelayMs (10.0f);
    EXPECT_NEAR (chain->getLatencyMs(), 10.0f, 1e-4f);
}

TEST (DelayCompensation, AnImpulseThroughAlignedChainsArrivesAtTheSameSampleInTheGraph)
{
    DataModule::Ptr data { new DataModule (false) };
    auto& core = *data->getAudioCore();
    auto* device = openTestDevice (core);
    ASSERT_NE (device, nullptr);

    LatencyChain a (*data, 0, 7001), b (*data, 128, 7002), c (*data, 512, 7003);
    auto& router = *core.getRouter();
    std::vector<std::shared_ptr<OnsetRecorder>> recorders;
    std::uint32_t recorderId = 7100;

    for (auto* member : { &a, &b, &c })
    {
        member->chain->setAdcGroup (1);
        member->chain->setDelayMode (ProcessorChain::delayAutomatic);

        const auto chainId = (std::uint32_t) member->chain->getProcessorId();
        auto recorder = std::make_shared<OnsetRecorder>();
        router.addNode (recorder, ++recorderId);
        ASSERT_TRUE (router.addConnection (AudioEngine::hardwareInputNodeId, chainId, 0, 0, false));
        ASSERT_TRUE (router.addConnection (chainId, recorderId, 0, 0, false));
        recorders.push_back (recorder);
    }

    // The input steps from silence to its constant with the first block.
    core.resumeProcessing();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    device->runBlocks (8);
    core.suspendProcessing();

    for (auto& recorder : recorders)
        EXPECT_EQ (recorder->onset.load(), 512);
}

namespace
{
// Debian's x42 "Digital Peak Limiter Mono" (a look-ahead limiter) in chain A,
// nothing in chain D, both mono from input 1 in automatic group 0; A plays on
// output 1, D on output 2, through the graph of a test device whose blocks the
// test runs one by one.
struct LimiterGroup
{
    // Fails the test when anything of the rig cannot be made.
    void build (std::unique_ptr<juce::AudioPluginInstance> limiterInstance)
    {
        auto& core = *data->getAudioCore();
        device = openTestDevice (core, 2, 2, &behaviour);
        ASSERT_NE (device, nullptr);

        auto* chains = core.getChainManager();
        a = chains->createChain ("A");
        d = chains->createChain ("D");
        limiter = std::make_shared<PluginContainer> (std::move (limiterInstance), *data);
        limiter->setProcessorId (7201);

        for (auto* chain : { a.get(), d.get() })
        {
            juce::AudioProcessor::BusesLayout mono;
            mono.inputBuses.add (juce::AudioChannelSet::mono());
            mono.outputBuses.add (juce::AudioChannelSet::mono());
            chain->changeBusesLayout (mono);
            chain->setDelayMode (ProcessorChain::delayAutomatic);
        }

        a->insertPlugin (limiter, -1);
        auto& router = *core.getRouter();
        ASSERT_TRUE (router.addConnection (AudioEngine::hardwareInputNodeId, (std::uint32_t) a->getProcessorId(), 0, 0, false));
        ASSERT_TRUE (router.addConnection (AudioEngine::hardwareInputNodeId, (std::uint32_t) d->getProcessorId(), 0, 0, false));
        ASSERT_TRUE (router.addConnection ((std::uint32_t) a->getProcessorId(), AudioEngine::hardwareOutputNodeId, 0, 0, false));
        ASSERT_TRUE (router.addConnection ((std::uint32_t) d->getProcessorId(), AudioEngine::hardwareOutputNodeId, 0, 1, false));
    }

    // Starts the graph and waits until the limiter tells its latency, which
    // it does once it runs.
    void start()
    {
        data->getAudioCore()->resumeProcessing();

        ASSERT_TRUE (pumpMessagesUntil ([&] {
            device->runBlocks (4);
            return a->getPluginLatency() > 0;
        }));
    }

    // Lets the state changes reach the graph, then runs the blocks.
    void run (int blocks)
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
        device->runBlocks (blocks);
    }

    ~LimiterGroup()
    {
        if (device != nullptr)
            data->getAudioCore()->suspendProcessing();
    }

    DataModule::Ptr data { new DataModule (false) };
    TestDeviceBehaviour* behaviour = nullptr;
    TestAudioDevice* device = nullptr;
    std::shared_ptr<ProcessorChain> a, d;
    std::shared_ptr<PluginContainer> limiter;
};

// The tone on the first input from the device's first block on, and what
// both outputs play. Device thread, except
// where the test reads between the blocks it runs.
struct ToneThroughGroup
{
    explicit ToneThroughGroup (TestDeviceBehaviour& behaviour)
    {
        behaviour.fillInputs = [this] (juce::AudioBuffer<float>& inputs)
        {
            inputs.clear();

            if (sounding)
                for (int i = 0; i < inputs.getNumSamples(); ++i)
                    inputs.setSample (0, i, tone::at (samplesIn + i));

            samplesIn += inputs.getNumSamples();
        };

        behaviour.watchOutputs = [this] (const juce::AudioBuffer<float>& outputs)
        {
            for (int i = 0; i < outputs.getNumSamples(); ++i)
            {
                const auto sample = outputs.getSample (1, i);
                const auto step = std::abs (sample - lastOfD);

                if (step > steepestOfD)
                {
                    steepestOfD = step;
                    steepestAt = samplesOut + i;
                }

                lastOfD = sample;
                loudestOfA = juce::jmax (loudestOfA, std::abs (outputs.getSample (0, i)));
            }

            lastBlock.makeCopyOf (outputs);
            lastBlockStart = samplesOut;
            samplesOut += outputs.getNumSamples();
        };
    }

    // How far D of the last block is from the tone as late as D says it is,
    // and A from D.
    float dOffTheTone (int latency) const
    {
        float worst = 0.0f;

        for (int i = 0; i < lastBlock.getNumSamples(); ++i)
            worst = juce::jmax (worst, std::abs (lastBlock.getSample (1, i) - tone::at (lastBlockStart + i - latency)));

        return worst;
    }

    float aOffD() const
    {
        float worst = 0.0f;

        for (int i = 0; i < lastBlock.getNumSamples(); ++i)
            worst = juce::jmax (worst, std::abs (lastBlock.getSample (0, i) - lastBlock.getSample (1, i)));

        return worst;
    }

    bool sounding = true;
    std::int64_t samplesIn = 0, samplesOut = 0;
    float lastOfD = 0.0f, steepestOfD = 0.0f, loudestOfA = 0.0f;
    std::int64_t steepestAt = -1;
    juce::AudioBuffer<float> lastBlock;
    std::int64_t lastBlockStart = 0;
};

} // namespace

// The limiter's own bypass keeps its latency, and a bypassed chain is heard
// as its input. In every state a step on the input reaches both outputs at
// the same sample, the one each chain reports as its latency (what its
// header shows).
TEST (DelayCompensation, ABypassedPluginOrChainKeepsItsTimeAlignedGroupInTime)
{
    auto limiterInstance = testplugins::createLv2 ("http://gareus.org/oss/lv2/dpl#mono");

    if (limiterInstance == nullptr)
        KS_MISSING_DEPENDENCY() << "x42-plugins (dpl.lv2) is not installed";

    LimiterGroup rig;
    ASSERT_NO_FATAL_FAILURE (rig.build (std::move (limiterInstance)));
    auto& a = rig.a;
    auto& d = rig.d;
    auto& limiter = rig.limiter;
    auto* device = rig.device;

    // Silence on the input until the step, a level the limiter leaves alone
    // from then on; the outputs' first sounds counted from the step.
    std::atomic<bool> stepped { false };
    std::atomic<int> onsets[2] { { -1 }, { -1 } };
    int samplesSinceStep = 0; // device thread

    rig.behaviour->fillInputs = [&] (juce::AudioBuffer<float>& inputs)
    {
        for (int c = 0; c < inputs.getNumChannels(); ++c)
            juce::FloatVectorOperations::fill (inputs.getWritePointer (c), c == 0 && stepped ? 0.125f : 0.0f, inputs.getNumSamples());
    };

    rig.behaviour->watchOutputs = [&] (const juce::AudioBuffer<float>& outputs)
    {
        if (! stepped)
            return;

        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < outputs.getNumSamples() && onsets[c] < 0; ++i)
                if (std::abs (outputs.getSample (c, i)) > 1.0e-6f)
                    onsets[c] = samplesSinceStep + i;

        samplesSinceStep += outputs.getNumSamples();
    };

    ASSERT_NO_FATAL_FAILURE (rig.start());
    const auto limiterLatency = a->getPluginLatency();

    struct Case
    {
        const char* state;
        bool limiterBypassed, chainBypassed;
    };

    for (const auto& c : { Case { "nothing bypassed", false, false }, Case { "the limiter bypassed", true, false },
                           Case { "chain A bypassed", false, true }, Case { "both bypassed", true, true },
                           Case { "both back in", false, false } })
    {
        SCOPED_TRACE (c.state);
        limiter->setBypassed (c.limiterBypassed);
        a->setBypassed (c.chainBypassed);

        // Silence long enough for the bypass fades and the delay lines to end.
        stepped = false;
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
        device->runBlocks (120);
        onsets[0] = onsets[1] = -1;
        samplesSinceStep = 0;
        stepped = true;
        device->runBlocks (8);

        EXPECT_EQ (onsets[0].load(), a->getLatencySamples()) << "chain A";
        EXPECT_EQ (onsets[1].load(), d->getLatencySamples()) << "chain D";
        EXPECT_EQ (a->getLatencySamples(), d->getLatencySamples());

        if (! c.limiterBypassed && ! c.chainBypassed)
        {
            EXPECT_EQ (a->getLatencySamples(), limiterLatency);
        }
    }
}

// Each bypass of the limiter or of chain A moves the group's latency by the
// limiter's, and the delay of chain D, which nobody touched, with it. D plays
// the tone on through ten such switches with no step steeper than the tone's
// own (a delay that jumps gives steps of 0.2 and more, where the tone's
// steepest is 0.016), whether each switch waits for the fades to end or the
// next comes before them; once the fades have ended, D is the tone exactly as
// late as it says, and A plays with it.
TEST (DelayCompensation, ABypassInATimeAlignedGroupDoesNotClickOnItsOtherChains)
{
    auto limiterInstance = testplugins::createLv2 ("http://gareus.org/oss/lv2/dpl#mono");

    if (limiterInstance == nullptr)
        KS_MISSING_DEPENDENCY() << "x42-plugins (dpl.lv2) is not installed";

    LimiterGroup rig;
    ASSERT_NO_FATAL_FAILURE (rig.build (std::move (limiterInstance)));
    ToneThroughGroup heard (*rig.behaviour);
    ASSERT_NO_FATAL_FAILURE (rig.start());
    rig.run (120);

    // Long enough for a bypass's fade (two halves of 6000 samples) and then
    // a cross-fade of the delay.
    constexpr int blocksForTheFades = 80;

    struct Case
    {
        const char* what;
        KsProcessorBase& switched;
        int blocksBetween;
    };

    for (const auto& c : { Case { "the limiter's bypass, after the fades", *rig.limiter, blocksForTheFades },
                           Case { "chain A's bypass, after the fades", *rig.a, blocksForTheFades },
                           Case { "the limiter's bypass, faster than the fades", *rig.limiter, 3 },
                           Case { "chain A's bypass, faster than the fades", *rig.a, 3 } })
    {
        SCOPED_TRACE (c.what);
        heard.steepestOfD = 0.0f;

        for (int n = 0; n < 10; ++n)
        {
            c.switched.setBypassed (! c.switched.isBypassed());
            rig.run (c.blocksBetween);

            if (c.blocksBetween >= blocksForTheFades)
            {
                EXPECT_EQ (rig.a->getLatencySamples(), rig.d->getLatencySamples()) << "switch " << n;
                EXPECT_LT (heard.dOffTheTone (rig.d->getLatencySamples()), 1.0e-6f) << "switch " << n;
                EXPECT_LT (heard.aOffD(), 1.0e-4f) << "switch " << n;
            }
        }

        rig.run (blocksForTheFades);
        EXPECT_LE (heard.steepestOfD, tone::stepLimit())
            << "D steps by " << heard.steepestOfD << " at sample " << heard.steepestAt << "; the tone by " << tone::steepestStep();
        EXPECT_EQ (rig.d->getLatencySamples(), rig.a->getLatencySamples());
        EXPECT_LT (heard.dOffTheTone (rig.d->getLatencySamples()), 1.0e-6f);
        EXPECT_LT (heard.aOffD(), 1.0e-4f);
    }
}

// Chain A plays the tone, is bypassed, the input falls silent and A comes
// back. Nothing of the tone comes out of A: its limiter kept running on what
// the chain heard while bypassed, where a limiter that sat the bypass out
// would give back the look-ahead it held from before.
TEST (DelayCompensation, AChainBackFromBypassDoesNotReplayWhatItsPluginsHeldBefore)
{
    auto limiterInstance = testplugins::createLv2 ("http://gareus.org/oss/lv2/dpl#mono");

    if (limiterInstance == nullptr)
        KS_MISSING_DEPENDENCY() << "x42-plugins (dpl.lv2) is not installed";

    LimiterGroup rig;
    ASSERT_NO_FATAL_FAILURE (rig.build (std::move (limiterInstance)));
    ToneThroughGroup heard (*rig.behaviour);
    ASSERT_NO_FATAL_FAILURE (rig.start());
    rig.run (40);

    rig.a->setBypassed (true);
    rig.run (80);
    heard.sounding = false;
    rig.run (20);
    ASSERT_EQ (heard.lastBlock.getMagnitude (0, 0, heard.lastBlock.getNumSamples()), 0.0f) << "the bypassed chain follows its input";

    heard.loudestOfA = 0.0f;
    rig.a->setBypassed (false);
    rig.run (80);
    EXPECT_EQ (heard.loudestOfA, 0.0f);
}
