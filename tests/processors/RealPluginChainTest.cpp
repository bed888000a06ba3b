#include "engine/AudioCore.h"
#include "processors/ChainManager.h"
#include "processors/PluginContainer.h"
#include "processors/ProcessorChain.h"
#include "project/DataModule.h"

#include <gtest/gtest.h>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 256;

juce::AudioProcessor::BusesLayout layoutOf (const juce::AudioChannelSet& in, const juce::AudioChannelSet& out)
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
        juce::AudioBuffer<float> buffer (numChannels, blockSize);
        buffer.clear();
        chain.processBlock (buffer, midi);
    }

    for (int block = 0; block < numBlocks; ++block)
    {
        juce::AudioBuffer<float> buffer (numChannels, blockSize);
        buffer.clear();

        if (block == 0)
            for (int c = 0; c < numChannels; ++c)
                buffer.setSample (c, 0, 1.0f);

        chain.processBlock (buffer, midi);

        for (int i = 0; i < blockSize; ++i)
            if (std::abs (buffer.getSample (0, i)) > 1.0e-4f)
                return block * blockSize + i;
    }

    return -1;
}
} // namespace

// Debian's x42 "nodelay" through the framework's LV2 hosting, in a chain: it
// delays by its parameter and reports that as its latency, which reaches the
// chain through the container.
TEST (RealPlugins, ADebianLv2PluginProcessesInAChainAndReportsItsLatency)
{
    juce::LV2PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> types;
    format.findAllTypesForFile (types, "http://gareus.org/oss/lv2/nodelay");

    if (types.isEmpty())
        GTEST_SKIP() << "x42-plugins (nodelay.lv2) is not installed";

    juce::String error;
    auto instance = format.createInstanceFromDescription (*types[0], sampleRate, blockSize, error);
    ASSERT_NE (instance, nullptr) << error;

    DataModule::Ptr data { new DataModule (false) };
    auto chain = data->getAudioCore()->getChainManager()->createChain ("LV2");
    chain->changeBusesLayout (layoutOf (juce::AudioChannelSet::mono(), juce::AudioChannelSet::mono()));
    chain->prepareToPlay (sampleRate, blockSize);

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
