#include "engine/AudioCore.h"
#include "project/DataModule.h"
#include "support/AllocationCounter.h"
#include "support/TemporarySettings.h"
#include "support/TestAudioDeviceType.h"
#include "support/TestProcessors.h"

#include <gtest/gtest.h>

using namespace AudioEngine;

// Steady processing on the real-time threads must not touch the heap, neither
// while blocks run serially nor while workers share them, nor while new trees
// are handed over from the message thread.
TEST (RealtimeThreads, NoHeapTrafficDuringSteadyProcessingAndHandOvers)
{
    TemporarySettings settings;
    settings.get().setValue ("NumberOfThreads", 3);

    DataModule::Ptr data { new DataModule (false) };
    auto& core = *data->getAudioCore();
    core.addAudioDeviceType (std::make_unique<TestAudioDeviceType> (2, 2));
    ASSERT_TRUE (core.initialise (2, 2, nullptr, false, "Test Device").isEmpty());
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    auto* device = TestAudioDevice::getLastOpened();
    ASSERT_NE (device, nullptr);

    // Eight chains of three heavy processors: wide and heavy enough for the
    // workers to join in. One more processor emits MIDI into the first chain.
    auto& router = *core.getRouter();
    std::vector<std::shared_ptr<TestProcessor>> processors;
    std::uint32_t id = 1000;

    for (int chain = 0; chain < 8; ++chain)
    {
        std::uint32_t previous = hardwareInputNodeId;

        for (int i = 0; i < 3; ++i)
        {
            auto p = std::make_shared<TestProcessor> (2, 0.5f);
            p->burnMicroseconds = 15;
            router.addNode (p, ++id);
            ASSERT_TRUE (router.addConnection (previous, id, 0, 0, false));
            previous = id;
            processors.push_back (p);
        }

        ASSERT_TRUE (router.addConnection (previous, hardwareOutputNodeId, 0, chain % 2, false));
    }

    auto midiSource = std::make_shared<TestProcessor>();
    midiSource->emitNoteAtSample = 3;
    router.addNode (midiSource, 2000);
    ASSERT_TRUE (router.addConnection (2000, 1001, midiChannelIndex, midiChannelIndex, false));

    core.resumeProcessing();
    device->setFreeRunning (true);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (300); // let the first trees settle

    allocationCounter::setCounting (true);

    const auto end = juce::Time::getMillisecondCounter() + 2000;
    int handOvers = 0;

    while (juce::Time::getMillisecondCounter() < end || handOvers < 100)
    {
        if (handOvers < 100)
        {
            // Connect and disconnect a side branch: each is a new tree.
            if (handOvers % 2 == 0)
                router.addConnection (1003, 2000, 0, 0, false);
            else
                router.removeConnection ({ 1003, 0 }, { 2000, 0 }, false);

            core.getProcessingGraph()->graphStructureChanged();
            ++handOvers;
        }

        juce::MessageManager::getInstance()->runDispatchLoopUntil (15);
    }

    allocationCounter::setCounting (false);
    device->setFreeRunning (false);

    EXPECT_TRUE (core.getProcessingGraph()->getPlayer().isRunningInParallel());
    EXPECT_GT (device->getNumCallbacks(), 200);
    EXPECT_EQ (allocationCounter::getRealtimeAllocations(), 0u);
    EXPECT_EQ (allocationCounter::getRealtimeFrees(), 0u);

    core.suspendProcessing();
}
