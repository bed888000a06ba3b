#include "engine/AudioCore.h"
#include "engine/graph/ListenProcessor.h"
#include "processors/chains/ChainManager.h"
#include "processors/midi/MidiProperties.h"
#include "processors/plugins/PluginContainer.h"
#include "processors/chains/ProcessorChain.h"
#include "project/DataModule.h"
#include "support/AllocationCounter.h"
#include "support/TemporarySettings.h"
#include "support/TestAudioDeviceType.h"
#include "support/TestProcessors.h"

#include "TestPluginInstance.h"

#include <gtest/gtest.h>

using namespace AudioEngine;

// Chains of plug-in containers in the graph, with MIDI thru, fades, the delay
// line's cross-fades, bypassed chains running their plug-ins aside and the
// listen bus at work while the message thread keeps changing
// states: nothing on the real-time threads may touch the heap. The hosted
// plug-in is the test suite's own: the framework's VST3 client wrapper inside
// a JUCE-built VST3 plug-in allocates and frees heap memory inside its own
// processing call, which would hide what the host does.
TEST (RealtimeThreads, NoHeapTrafficInChainsAndPluginContainers)
{
    TemporarySettings settings;
    settings.get().setValue ("NumberOfThreads", 2);

    DataModule::Ptr data { new DataModule (false) };
    auto& core = *data->getAudioCore();
    auto* device = openTestDevice (core);
    ASSERT_NE (device, nullptr);
    core.getProcessingGraph()->getPlayer().setNumThreads (2); // however few CPUs the process may use

    auto& router = *core.getRouter();
    juce::AudioProcessor::BusesLayout stereo;
    stereo.inputBuses.add (juce::AudioChannelSet::stereo());
    stereo.outputBuses.add (juce::AudioChannelSet::stereo());

    std::vector<std::shared_ptr<ProcessorChain>> chains;
    std::vector<std::shared_ptr<PluginContainer>> plugins;

    for (int c = 0; c < 4; ++c)
    {
        auto chain = core.getChainManager()->createChain ("Chain " + juce::String (c));
        chain->changeBusesLayout (stereo);

        for (int p = 0; p < 2; ++p)
        {
            auto plugin = std::make_shared<PluginContainer> (std::make_unique<TestPluginInstance>(), *data);
            plugin->setProcessorId (8000 + c * 10 + p);
            chain->insertPlugin (plugin, -1);
            plugins.push_back (plugin);
        }

        chain->getMidiProperties().setMidiThru (c % 2 == 0);
        plugins.back()->getMidiProperties().setMidiThru (true);
        chain->setDelayMode (ProcessorChain::delayManual);
        chain->setManualDelayMs (1.0f + (float) c);

        const auto id = (std::uint32_t) chain->getProcessorId();
        ASSERT_TRUE (router.addConnection (hardwareInputNodeId, id, 0, 0, false));
        ASSERT_TRUE (router.addConnection (id, hardwareOutputNodeId, 0, c % 2, false));
        chains.push_back (chain);
    }

    auto midiSource = std::make_shared<TestProcessor>();
    midiSource->emitNoteAtSample = 3;
    router.addNode (midiSource, 2000);

    for (auto& chain : chains)
        ASSERT_TRUE (router.addConnection (2000, (std::uint32_t) chain->getProcessorId(), midiChannelIndex, midiChannelIndex, false));

    core.getListenProcessor()->prepareToPlay (48000.0, device->getCurrentBufferSizeSamples());
    core.resumeProcessing();
    device->setFreeRunning (true);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (300);

    allocationCounter::setCounting (true);

    for (int step = 0; step < 120; ++step)
    {
        auto& chain = *chains[(size_t) step % chains.size()];
        auto& plugin = *plugins[(size_t) step % plugins.size()];

        switch (step % 7)
        {
            case 0: chain.setBypassed (! chain.isBypassed()); break;
            case 1: plugin.setBypassed (! plugin.isBypassed()); break;
            case 2: chain.setAudioMute (! chain.isAudioMuted()); break;
            case 3: chain.setListenFlag (step % 12 == 3); break;
            case 4: plugin.setInputGain (step % 4 == 0 ? 0.5f : 1.0f); break;
            case 5: chain.getMidiProperties().setMidiThru (! chain.getMidiProperties().isMidiThru()); break;
            case 6: chain.setManualDelayMs (chain.getManualDelayMs() > 2.5f ? 1.0f : 4.0f); break;
        }

        juce::MessageManager::getInstance()->runDispatchLoopUntil (15);
    }

    allocationCounter::setCounting (false);
    device->setFreeRunning (false);

    EXPECT_GT (device->getNumCallbacks(), 100);
    EXPECT_TRUE (plugins.front()->hasProcessedBlock());
    EXPECT_EQ (allocationCounter::getRealtimeAllocations(), 0u);
    EXPECT_EQ (allocationCounter::getRealtimeFrees(), 0u);

    core.suspendProcessing();
}
