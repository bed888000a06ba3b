#include "engine/AudioCore.h"
#include "processors/chains/ChainManager.h"
#include "processors/plugins/PluginContainer.h"
#include "processors/chains/ProcessorChain.h"
#include "project/DataModule.h"
#include "support/TestAudioDeviceType.h"
#include "support/TestPlugins.h"

#include <gtest/gtest.h>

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

// Debian's x42 "Digital Peak Limiter Mono" (a look-ahead limiter) in chain A,
// nothing in chain D, both from input 1 in one automatic group; A plays on
// output 1, D on output 2. The limiter's own bypass keeps its latency, and a
// bypassed chain runs none of its plug-ins. In every state a step on the
// input reaches both outputs at the same sample, the one each chain reports
// as its latency (what its header shows).
TEST (DelayCompensation, ABypassedPluginOrChainKeepsItsTimeAlignedGroupInTime)
{
    auto limiterInstance = testplugins::createLv2 ("http://gareus.org/oss/lv2/dpl#mono");

    if (limiterInstance == nullptr)
        KS_MISSING_DEPENDENCY() << "x42-plugins (dpl.lv2) is not installed";

    DataModule::Ptr data { new DataModule (false) };
    auto& core = *data->getAudioCore();
    TestDeviceBehaviour* behaviour = nullptr;
    auto* device = openTestDevice (core, 2, 2, &behaviour);
    ASSERT_NE (device, nullptr);

    auto* chains = core.getChainManager();
    auto a = chains->createChain ("A");
    auto d = chains->createChain ("D");
    auto limiter = std::make_shared<PluginContainer> (std::move (limiterInstance), *data);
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

    // Silence on the input until the step, a level the limiter leaves alone
    // from then on; the outputs' first sounds counted from the step.
    std::atomic<bool> stepped { false };
    std::atomic<int> onsets[2] { { -1 }, { -1 } };
    int samplesSinceStep = 0; // device thread

    behaviour->fillInputs = [&] (juce::AudioBuffer<float>& inputs)
    {
        for (int c = 0; c < inputs.getNumChannels(); ++c)
            juce::FloatVectorOperations::fill (inputs.getWritePointer (c), c == 0 && stepped ? 0.125f : 0.0f, inputs.getNumSamples());
    };

    behaviour->watchOutputs = [&] (const juce::AudioBuffer<float>& outputs)
    {
        if (! stepped)
            return;

        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < outputs.getNumSamples() && onsets[c] < 0; ++i)
                if (std::abs (outputs.getSample (c, i)) > 1.0e-6f)
                    onsets[c] = samplesSinceStep + i;

        samplesSinceStep += outputs.getNumSamples();
    };

    core.resumeProcessing();

    // The limiter tells its latency once it runs.
    ASSERT_TRUE (pumpMessagesUntil ([&] {
        device->runBlocks (4);
        return a->getPluginLatency() > 0;
    }));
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

    core.suspendProcessing();
}
