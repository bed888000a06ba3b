#include "SineProbe.h"

#include "engine/AudioCore.h"
#include "processors/chains/ChainManager.h"
#include "processors/snapshots/GlobalSnapshot.h"
#include "processors/plugins/PluginContainer.h"
#include "processors/plugins/PluginManager.h"
#include "processors/chains/ProcessorChain.h"
#include "project/DataModule.h"
#include "support/TemporarySettings.h"
#include "support/TestPlugins.h"

#include <gtest/gtest.h>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int realBlockSize = 256;

juce::AudioProcessor::BusesLayout layoutOfSets (const juce::AudioChannelSet& in, const juce::AudioChannelSet& out)
{
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (in);
    layout.outputBuses.add (out);
    return layout;
}

// An impulse at sample 0 of the first block, then silence; returns the
// position of the first sample of channel 0 that is not silent, -1 for none.
int firstSoundAfterImpulse (ProcessorChain& chain, int numChannels, int numBlocks)
{
    juce::MidiBuffer midi;

    // Silence first, so that parameter changes have settled.
    for (int block = 0; block < 16; ++block)
    {
        juce::AudioBuffer<float> buffer (numChannels, realBlockSize);
        buffer.clear();
        chain.processBlock (buffer, midi);
    }

    for (int block = 0; block < numBlocks; ++block)
    {
        juce::AudioBuffer<float> buffer (numChannels, realBlockSize);
        buffer.clear();

        if (block == 0)
            for (int c = 0; c < numChannels; ++c)
                buffer.setSample (c, 0, 1.0f);

        chain.processBlock (buffer, midi);

        for (int i = 0; i < realBlockSize; ++i)
            if (std::abs (buffer.getSample (0, i)) > 1.0e-4f)
                return block * realBlockSize + i;
    }

    return -1;
}

struct GainChain
{
    GainChain()
    {
        chain = data->getAudioCore()->getChainManager()->createChain ("Gain");
        chain->changeBusesLayout (layoutOfSets (juce::AudioChannelSet::stereo(), juce::AudioChannelSet::stereo()));
        chain->prepareToPlay (sampleRate, realBlockSize);
        container = std::make_shared<PluginContainer> (testplugins::create (testplugins::Kind::gain, sampleRate, realBlockSize), *data);
        container->setProcessorId (9100);
        chain->insertPlugin (container, -1);
    }

    // A block of `value`; returns the last sample of channel 1.
    float process (float value)
    {
        juce::AudioBuffer<float> buffer (2, realBlockSize);
        juce::MidiBuffer midi;

        for (int c = 0; c < 2; ++c)
            juce::FloatVectorOperations::fill (buffer.getWritePointer (c), value, realBlockSize);

        chain->processBlock (buffer, midi);
        return buffer.getSample (1, realBlockSize - 1);
    }

    DataModule::Ptr data { new DataModule (false) };
    std::shared_ptr<ProcessorChain> chain;
    std::shared_ptr<PluginContainer> container;
};
} // namespace

TEST (RealPlugins, TheVst3GainPluginInAChainChangesTheLevelByItsParameter)
{
    GainChain rig;
    ASSERT_NE (rig.container->getPluginInstance(), nullptr);
    EXPECT_GE (rig.container->getPluginParameters().size(), 12); // with the wrapper's own
    EXPECT_EQ (rig.container->getParameterName (0), "Gain");
    EXPECT_FLOAT_EQ (rig.process (0.25f), 0.25f);

    // Through the controllable, as a controller moves it: 0.25 of 0..2.
    EXPECT_TRUE (rig.container->setParameterValue (0, 0.25f, nullptr, nullptr));
    rig.process (0.25f); // the plug-in's parameter smoothing, if any, settles
    EXPECT_NEAR (rig.process (0.25f), 0.125f, 1e-5f);
    EXPECT_TRUE (rig.container->getDescriptionText().startsWith ("Kestrum Test Gain by "));
}

TEST (RealPlugins, TheVst3PluginsStateAndBusLayoutSurviveSaveAndReload)
{
    GainChain rig;
    rig.container->setParameterValue (0, 0.75f, nullptr, nullptr);
    rig.container->setInputGain (0.5f);

    juce::ValueTree tree ("Plugin");
    rig.container->saveToValueTree (tree);
    EXPECT_TRUE (tree["pluginTypeId"].toString().startsWith ("VST3-Kestrum Test Gain-"));

    // Written out and read back as a project stream would, then recreated
    // the way a project load recreates it: found in the known list, under its
    // saved id, with its settings and state.
    juce::MemoryOutputStream stream;
    tree.writeToStream (stream);
    const auto reread = juce::ValueTree::readFromData (stream.getData(), stream.getDataSize());

    DataModule::Ptr other { new DataModule (false) };
    other->getPluginManager()->getKnownPlugins().addType (testplugins::describe (testplugins::Kind::gain));
    std::shared_ptr<PluginContainer> reloaded;
    other->loadPluginFromTree (reloaded, reread, true, true, false, nullptr, nullptr);
    ASSERT_NE (reloaded, nullptr);

    EXPECT_EQ (reloaded->getProcessorId(), 9100);
    EXPECT_NEAR (reloaded->getParameterValue (0), 0.75f, 1e-5f);
    EXPECT_FLOAT_EQ (reloaded->getInputGain(), 0.5f);
    EXPECT_EQ (reloaded->getTotalNumInputChannels(), 2);
    EXPECT_EQ (reloaded->getTotalNumOutputChannels(), 2);

    other->removePluginContainer (reloaded, false);
}

TEST (RealPlugins, DoubleInputGainFeedsTheVst3PluginFourTimesTheLevel)
{
    GainChain rig;
    rig.container->setInputGain (2.0f);
    rig.container->setDoubleInputGain (true);
    rig.process (0.1f); // the input gain ramps up over the first block
    EXPECT_NEAR (rig.process (0.1f), 0.4f, 1e-5f);

    rig.container->setDoubleInputGain (false);
    EXPECT_NEAR (rig.process (0.1f), 0.2f, 1e-5f);
}

// Debian's x42 "nodelay" through the framework's LV2 hosting, in a chain: it
// delays by its parameter and reports that as its latency, which reaches the
// chain through the container.
TEST (RealPlugins, ADebianLv2PluginProcessesInAChainAndReportsItsLatency)
{
    juce::LV2PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> types;
    format.findAllTypesForFile (types, "http://gareus.org/oss/lv2/nodelay");

    if (types.isEmpty())
        KS_MISSING_DEPENDENCY() << "x42-plugins (nodelay.lv2) is not installed";

    juce::String error;
    auto instance = format.createInstanceFromDescription (*types[0], sampleRate, realBlockSize, error);
    ASSERT_NE (instance, nullptr) << error;

    DataModule::Ptr data { new DataModule (false) };
    auto chain = data->getAudioCore()->getChainManager()->createChain ("LV2");
    chain->changeBusesLayout (layoutOfSets (juce::AudioChannelSet::mono(), juce::AudioChannelSet::mono()));
    chain->prepareToPlay (sampleRate, realBlockSize);

    auto container = std::make_shared<PluginContainer> (std::move (instance), *data);
    container->setProcessorId (9001);
    chain->insertPlugin (container, -1);
    EXPECT_TRUE (container->getTypeIdString().startsWithIgnoreCase ("LV2-"));

    // "Delay Time" in samples, 0 … 192000.
    auto* delayTime = container->getPluginParameters()[0];
    ASSERT_NE (delayTime, nullptr);
    delayTime->setValueNotifyingHost (100.0f / 192000.0f);

    const auto arrival = firstSoundAfterImpulse (*chain, 1, 8);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (100);

    EXPECT_EQ (arrival, 100);
    EXPECT_EQ (container->getPluginLatency(), 100);
    EXPECT_EQ (chain->getPluginLatency(), 100);
    EXPECT_EQ (chain->getLatencySamples(), 100);
}

// Debian's x42 "Stereo DJ X-Fade" has two stereo inputs, A and B, whose ports
// carry no group, only the designations left and right. Each port gets a
// channel of its own (four inputs), and every port is connected before the
// plug-in runs: in a stereo chain A takes the chain's two channels, and with
// the fader at A the chain plays them through.
TEST (RealPlugins, AnLv2PluginWithTwoUngroupedStereoInputsPlaysInAStereoChain)
{
    auto instance = testplugins::createLv2 ("http://gareus.org/oss/lv2/xfade", sampleRate, realBlockSize);

    if (instance == nullptr)
        KS_MISSING_DEPENDENCY() << "x42-plugins (xfade.lv2) is not installed";

    EXPECT_EQ (instance->getTotalNumInputChannels(), 4);
    EXPECT_EQ (instance->getTotalNumOutputChannels(), 2);

    DataModule::Ptr data { new DataModule (false) };
    auto chain = data->getAudioCore()->getChainManager()->createChain ("X-Fade");
    chain->changeBusesLayout (layoutOfSets (juce::AudioChannelSet::stereo(), juce::AudioChannelSet::stereo()));
    chain->prepareToPlay (sampleRate, realBlockSize);
    auto container = std::make_shared<PluginContainer> (std::move (instance), *data);
    container->setProcessorId (9002);
    chain->insertPlugin (container, -1);

    auto* fader = container->getPluginParameters()[0];
    ASSERT_NE (fader, nullptr);
    ASSERT_EQ (fader->getName (100), "Signal A/B");
    fader->setValueNotifyingHost (0.0f); // A alone

    juce::MidiBuffer midi;
    juce::AudioBuffer<float> buffer (2, realBlockSize);

    for (int block = 0; block < 64; ++block)
    {
        buffer.clear();
        juce::FloatVectorOperations::fill (buffer.getWritePointer (0), 0.5f, realBlockSize);
        juce::FloatVectorOperations::fill (buffer.getWritePointer (1), -0.25f, realBlockSize);
        chain->processBlock (buffer, midi);
    }

    EXPECT_NEAR (buffer.getSample (0, realBlockSize - 1), 0.5f, 0.01f);
    EXPECT_NEAR (buffer.getSample (1, realBlockSize - 1), -0.25f, 0.01f);
}

// A side-chain plug-in widens the chain's working buffer to four channels, so
// the stereo gain plug-in is handed a block wider than itself. Bypassing it
// must still cross-fade with its dry copy: the quadratic fade-out plus the
// linear dry fade-in never fall below three quarters of the level, while a
// fade without the dry copy would fall to silence.
TEST (RealPlugins, BypassingAPluginNarrowerThanItsChainCrossFades)
{
    GainChain rig;
    auto sidechain = std::make_shared<PluginContainer> (testplugins::create (testplugins::Kind::sidechain, sampleRate, realBlockSize), *rig.data);
    sidechain->setProcessorId (9101);
    rig.chain->insertPlugin (sidechain, -1);
    ASSERT_GT (rig.chain->getWorkingChannelCount(), rig.container->getTotalNumInputChannels());

    constexpr float amplitude = 0.5f;
    double phase = 0.0;
    float quietest = amplitude;

    for (int block = 0; block < 60; ++block)
    {
        if (block == 8)
            rig.container->setBypassed (true);

        juce::AudioBuffer<float> buffer (2, realBlockSize);
        juce::MidiBuffer midi;

        for (int i = 0; i < realBlockSize; ++i)
        {
            const auto sample = amplitude * (float) std::sin (phase);
            phase += juce::MathConstants<double>::twoPi * 997.0 / sampleRate;
            buffer.setSample (0, i, sample);
            buffer.setSample (1, i, sample);
        }

        rig.chain->processBlock (buffer, midi);

        if (block >= 4)
            for (int c = 0; c < 2; ++c)
                quietest = juce::jmin (quietest, buffer.getMagnitude (c, 0, realBlockSize));
    }

    EXPECT_FALSE (rig.container->getFade().isActive());
    EXPECT_GT (quietest, 0.7f * amplitude);
}

// A global snapshot recall on a running chain: the plug-in that joined the
// chain after the capture is switched off with "gsDoBypassWhenNoData", which
// bypasses and disables it in the same block. The chain goes from a fifth of
// the level to all of it without a step larger than the signal's own.
TEST (RealPlugins, AGlobalSnapshotRecallSwitchesAPluginOffWithoutAClick)
{
    TemporarySettings settings;
    DataModule::Ptr data { new DataModule (false) };
    auto chain = data->getAudioCore()->getChainManager()->createChain ("Recall");
    chain->changeBusesLayout (layoutOfSets (juce::AudioChannelSet::stereo(), juce::AudioChannelSet::stereo()));
    chain->prepareToPlay (sampleRate, realBlockSize);

    const auto gain = testplugins::describe (testplugins::Kind::gain);
    data->getPluginManager()->getKnownPlugins().addType (gain);

    auto insert = [&]
    {
        std::shared_ptr<PluginContainer> plugin;
        data->addPlugin (plugin, gain, 0, false, chain.get());

        if (plugin != nullptr)
            chain->insertPlugin (plugin, -1);

        return plugin;
    };

    ASSERT_NE (insert(), nullptr);
    GlobalSnapshot snapshot (data.get(), nullptr, nullptr);
    snapshot.capture();

    auto late = insert();
    ASSERT_NE (late, nullptr);
    late->setParameterValue (0, 0.1f, nullptr, nullptr); // a fifth of the level
    settings.get().setValue ("gsDoBypassWhenNoData", true);

    SineProbe probe;
    juce::MidiBuffer midi;

    for (int block = 0; block < 60; ++block)
    {
        if (block == 8)
            snapshot.recall();

        juce::AudioBuffer<float> buffer (2, realBlockSize);
        probe.fill (buffer);
        chain->processBlock (buffer, midi);

        if (block >= 4) // once the gain parameter has settled
            probe.measure (buffer);
    }

    EXPECT_TRUE (late->isBypassed());
    EXPECT_FALSE (late->isEnabled());
    EXPECT_NEAR (probe.peak, 1.0f, 1.0e-3f);
    EXPECT_LT (probe.largestStep, 3.0f * SineProbe::signalStep());

    for (auto& plugin : { chain->getPlugin (1), chain->getPlugin (0) })
        data->removePluginContainer (data->getPluginManager()->getSharedPlugin (plugin), false);
}
