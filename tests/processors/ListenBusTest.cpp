#include "FadingProcessor.h"

#include "engine/AudioCore.h"
#include "engine/graph/ListenProcessor.h"
#include "processors/chains/ChainManager.h"
#include "processors/chains/ProcessorChain.h"
#include "project/DataModule.h"
#include "project/KsProject.h"
#include "engine/graph/Router.h"
#include "support/TestEngine.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace
{
juce::AudioBuffer<float> blockOf (std::initializer_list<float> channelValues, int numSamples)
{
    juce::AudioBuffer<float> block ((int) channelValues.size(), numSamples);
    int ch = 0;

    for (auto value : channelValues)
        juce::FloatVectorOperations::fill (block.getWritePointer (ch++), value, numSamples);

    return block;
}

struct BusRig
{
    BusRig() { bus.prepareToPlay (48000.0, 64); }

    // One listen-bus block with `routed` on both inputs; returns the first
    // and the last sample of both outputs.
    std::array<float, 4> read (float routed = 0.0f, int numSamples = 64)
    {
        auto buffer = blockOf ({ routed, routed }, numSamples);
        juce::MidiBuffer midi;
        bus.processBlock (buffer, midi);
        return { buffer.getSample (0, 0), buffer.getSample (1, 0),
                 buffer.getSample (0, numSamples - 1), buffer.getSample (1, numSamples - 1) };
    }

    DataModule::Ptr data { new DataModule (false) };
    ListenProcessor bus { *data };
};
} // namespace

TEST (ListenBus, AddsTheListenedBlockToWhatIsRoutedIn)
{
    struct Case
    {
        const char* what;
        std::initializer_list<float> listened; // one value per channel; empty: nothing written
        int channelCount;
        int listenedSamples;
        std::array<float, 4> heard; // left, right at the first and the last sample
    };

    const Case cases[] = {
        { "nothing listened", {}, 0, 0, { 0.1f, 0.1f, 0.1f, 0.1f } },
        { "mono on both sides", { 0.5f }, 1, 64, { 0.6f, 0.6f, 0.6f, 0.6f } },
        { "stereo", { 0.5f, 0.25f }, 2, 64, { 0.6f, 0.35f, 0.6f, 0.35f } },
        { "six channels: the first two", { 0.5f, 0.25f, 9.0f, 9.0f, 9.0f, 9.0f }, 6, 64, { 0.6f, 0.35f, 0.6f, 0.35f } },
        { "a shorter listened block", { 0.5f }, 1, 32, { 0.6f, 0.6f, 0.1f, 0.1f } },
        { "a longer listened block", { 0.5f }, 1, 4096, { 0.6f, 0.6f, 0.6f, 0.6f } },
    };

    for (const auto& test : cases)
    {
        BusRig rig;

        if (test.listened.size() > 0)
            rig.bus.writeListenBuffer (blockOf (test.listened, test.listenedSamples), test.channelCount);

        const auto heard = rig.read (0.1f);

        for (size_t i = 0; i < 4; ++i)
            EXPECT_FLOAT_EQ (heard[i], test.heard[i]) << test.what << ", sample " << i;

        EXPECT_FALSE (rig.bus.hasListenData()) << test.what;
    }
}

TEST (ListenBus, TwoWritesBeforeOneReadLeaveOnlyTheSecondAndEachBlockIsHeardOnce)
{
    BusRig rig;
    rig.bus.writeListenBuffer (blockOf ({ 0.5f }, 64), 1);
    rig.bus.writeListenBuffer (blockOf ({ 0.25f }, 64), 1);
    EXPECT_TRUE (rig.bus.hasListenData());

    EXPECT_FLOAT_EQ (rig.read()[0], 0.25f);
    EXPECT_FALSE (rig.bus.hasListenData());
    EXPECT_FLOAT_EQ (rig.read()[0], 0.0f);

    // Writer and reader alternating keep handing over fresh blocks.
    for (int i = 1; i <= 5; ++i)
    {
        rig.bus.writeListenBuffer (blockOf ({ (float) i }, 64), 1);
        EXPECT_FLOAT_EQ (rig.read()[1], (float) i);
    }
}

// Two processors writing at once, as when PFL moves between processors on two
// workers within one block, while the bus reads on a third thread: every
// block the bus hears is one writer's block, whole. Under ThreadSanitizer
// this also shows that the writers never touch the same buffer or index.
TEST (ListenBus, TwoWritersAtOnceNeverTearABlock)
{
    BusRig rig;
    std::atomic<bool> stop { false };
    std::atomic<int> torn { 0 }, heard { 0 };

    auto writer = [&] (float value)
    {
        const auto block = blockOf ({ value, value }, 64);

        for (int i = 0; i < 20000; ++i)
            rig.bus.writeListenBuffer (block, 2);
    };

    std::thread reader ([&]
    {
        juce::AudioBuffer<float> buffer (2, 64);
        juce::MidiBuffer midi;

        while (! stop.load())
        {
            buffer.clear();
            rig.bus.processBlock (buffer, midi);
            const auto first = buffer.getSample (0, 0);

            if (first == 0.0f)
                continue;

            ++heard;

            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < 64; ++i)
                    if (buffer.getSample (ch, i) != first)
                    {
                        ++torn;
                        return;
                    }
        }
    });

    std::thread first (writer, 0.25f), second (writer, 0.5f);
    first.join();
    second.join();
    stop = true;
    reader.join();

    EXPECT_EQ (torn.load(), 0);
    EXPECT_TRUE (rig.bus.hasListenData() || heard.load() > 0);
}

TEST (ListenBus, TheBusAnswersAsASourceOnly)
{
    BusRig rig;
    EXPECT_EQ (rig.bus.getProcessorId(), 158);
    EXPECT_EQ (rig.bus.getName(), "Listen Bus");
    EXPECT_EQ (rig.bus.getTypeId(), "Listen-Bus-Processor");
    EXPECT_EQ (rig.bus.getParameterName (0x3001), "PFL");
    EXPECT_FALSE (rig.bus.hasAudioInputPins());
    EXPECT_TRUE (rig.bus.hasAudioOutputPins());
    EXPECT_FALSE (rig.bus.acceptsMidi());
}

TEST (PreFadeListen, TheListeningProcessorIsHeardBeforeItsOutputGainAndAloneInListening)
{
    DataModule::Ptr data { new DataModule (false) };
    auto& core = *data->getAudioCore();
    auto& bus = *core.getListenProcessor();
    bus.prepareToPlay (48000.0, 512);

    // Exclusive listening covers the processors of the router.
    auto firstPointer = std::make_shared<FadingProcessor> (*data);
    auto secondPointer = std::make_shared<FadingProcessor> (*data);
    core.getRouter()->addNode (firstPointer, 3001);
    core.getRouter()->addNode (secondPointer, 3002);
    auto& first = *firstPointer;
    auto& second = *secondPointer;
    first.prepareToPlay (48000.0, 512);
    first.setOutputGain (0.0f);

    first.setListening (true);
    EXPECT_TRUE (first.isListening());
    second.setListening (true);
    EXPECT_FALSE (first.isListening());
    EXPECT_TRUE (second.isListening());
    first.setListening (true);

    // The first block ramps from the old output gain; the second is silent at
    // the output, yet the listen bus hears the processed block.
    juce::MidiBuffer midi;

    for (int block = 0; block < 2; ++block)
    {
        auto buffer = blockOf ({ 0.5f, 0.5f }, 512);
        first.processBlock (buffer, midi);
    }

    auto output = blockOf ({ 0.5f, 0.5f }, 512);
    first.processBlock (output, midi);
    EXPECT_EQ (output.getMagnitude (0, 512), 0.0f);

    auto heard = blockOf ({ 0.0f, 0.0f }, 512);
    bus.processBlock (heard, midi);
    EXPECT_FLOAT_EQ (heard.getSample (0, 100), -0.5f);
    EXPECT_FLOAT_EQ (heard.getSample (1, 100), -0.5f);

    first.setListening (false);
    EXPECT_FALSE (first.isListening());
}

// Two chains run side by side on the graph's two workers while the message
// thread moves PFL between them block after block: in a cycle where the flag
// moves, the old and the new listener both write to the bus. Run under
// ThreadSanitizer, this shows the writers never share a buffer; in any build,
// the bus then hears the chain that listens last, and only that one.
TEST (PreFadeListen, MovingBetweenChainsOnTwoWorkersWhileAudioRuns)
{
    TestEngine engine (2);
    auto& core = engine.core();
    auto* device = engine.device;
    ASSERT_NE (device, nullptr);

    auto& router = *core.getRouter();
    juce::AudioProcessor::BusesLayout mono;
    mono.inputBuses.add (juce::AudioChannelSet::mono());
    mono.outputBuses.add (juce::AudioChannelSet::mono());

    // Chain c hears input c, (c + 1) / 8, and is silent at the output: the
    // listen bus alone reaches output 1.
    std::shared_ptr<ProcessorChain> chains[2];

    for (int c = 0; c < 2; ++c)
    {
        chains[c] = core.getChainManager()->createChain ("Chain " + juce::String (c));
        chains[c]->changeBusesLayout (mono);
        chains[c]->setOutputGain (0.0f);
        const auto id = (std::uint32_t) chains[c]->getProcessorId();
        ASSERT_TRUE (router.addConnection (AudioEngine::hardwareInputNodeId, id, c, 0, false));
        ASSERT_TRUE (router.addConnection (id, AudioEngine::hardwareOutputNodeId, 0, 0, false));
    }

    ASSERT_TRUE (router.addConnection (ListenProcessor::processorIdValue, AudioEngine::hardwareOutputNodeId, 0, 1, false));
    core.getListenProcessor()->prepareToPlay (48000.0, device->getCurrentBufferSizeSamples());
    core.resumeProcessing();
    device->setFreeRunning (true);

    // Waits until the device has run `blocks` more callbacks (or, as a guard
    // only, a minute has passed).
    auto waitForBlocks = [device] (int blocks)
    {
        const auto target = device->getNumCallbacks() + blocks;
        const auto guard = juce::Time::getMillisecondCounter() + 60000;

        while (device->getNumCallbacks() < target && juce::Time::getMillisecondCounter() < guard)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (1);

        return device->getNumCallbacks() >= target;
    };

    waitForBlocks (8);
    int switches = 0;

    for (; switches < 200; ++switches)
    {
        chains[switches % 2]->setListening (true);

        if (! waitForBlocks (1))
            break;
    }

    // Then only the last listener is heard. A block the workers finished too
    // late (ThreadSanitizer slows them down a lot) may be silent, so a few
    // hundred blocks are allowed to show it.
    chains[1]->setListening (true);
    waitForBlocks (8);
    auto heard = 0.0f;

    for (int block = 0; block < 400 && heard == 0.0f && waitForBlocks (1); ++block)
        heard = device->getLastOutputSample (1);

    device->setFreeRunning (false);
    core.suspendProcessing();

    EXPECT_EQ (switches, 200);
    EXPECT_FLOAT_EQ (heard, TestAudioDevice::inputValueFor (1));
}

TEST (SoloInPlace, SoloingAChainMutesTheOthersAndReleasingReleasesAll)
{
    DataModule::Ptr data { new DataModule (false) };
    data->getProject()->setUseSIPmode (true);
    auto& chains = *data->getAudioCore()->getChainManager();
    auto a = chains.createChain ("A");
    auto b = chains.createChain ("B");
    auto c = chains.createChain ("C");

    auto states = [&]
    {
        juce::String s;

        for (auto* chain : { a.get(), b.get(), c.get() })
            s << (chain->isSoloed() ? "S" : "-") << (chain->isMutedBySolo() ? "M" : "-") << " ";

        return s.trimEnd();
    };

    a->setListening (true);
    EXPECT_EQ (states(), "S- -M -M");
    EXPECT_TRUE (a->isListening());

    b->setListening (true);
    EXPECT_EQ (states(), "-M S- -M");
    EXPECT_FALSE (a->isListening());

    b->setListening (false);
    EXPECT_EQ (states(), "-- -- --");

    // A processor that is not a chain solos nothing and mutes every chain.
    FadingProcessor plugin (*data);
    plugin.setListening (true);
    EXPECT_EQ (states(), "-M -M -M");
    plugin.setListening (false);
    EXPECT_EQ (states(), "-- -- --");

    // A chain muted by solo is silent.
    b->setListening (true);
    a->prepareToPlay (48000.0, 64);
    auto buffer = blockOf ({ 0.5f, 0.5f }, 64);
    juce::MidiBuffer midi;
    a->processBlock (buffer, midi);
    EXPECT_EQ (buffer.getMagnitude (0, 64), 0.0f);
}
