#include "engine/AudioCore.h"
#include "engine/RealtimeThread.h"
#include "project/DataModule.h"
#include "support/AllocationCounter.h"
#include "support/TemporarySettings.h"
#include "support/TestAudioDeviceType.h"
#include "support/TestProcessors.h"
#include "engine/graph/ListenProcessor.h"
#include "processors/FadingProcessor.h"
#include "processors/midi/MidiProperties.h"
#include "engine/nodeplayer/Node.h"
#include "engine/nodeplayer/NodePlayer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>

using namespace AudioEngine;

// The counter must see every way onto the heap that JUCE and our code use,
// or a "no allocation" test passes while the audio thread takes the
// allocator's lock. Each call goes through a volatile pointer so that the
// compiler cannot drop a malloc/free pair it can see.
TEST (RealtimeThreads, TheCounterSeesEveryHeapEntryPointOnMarkedThreadsOnly)
{
    if (! allocationCounter::seesTheCAllocator())
        GTEST_SKIP() << "legitimate skip: a sanitizer build takes over the C allocator, so only operator new is counted";

    struct Case
    {
        const char* name;
        std::size_t allocations, frees;
        void (*run)();
    };

    static void* (*volatile mallocFn) (std::size_t) = std::malloc;
    static void* (*volatile callocFn) (std::size_t, std::size_t) = std::calloc;
    static void* (*volatile reallocFn) (void*, std::size_t) = std::realloc;
    static void (*volatile freeFn) (void*) = std::free;
    static void* (*volatile alignedAllocFn) (std::size_t, std::size_t) = std::aligned_alloc;
    static int (*volatile posixMemalignFn) (void**, std::size_t, std::size_t) = posix_memalign;
    using NewFn = void* (*) (std::size_t);
    using DeleteFn = void (*) (void*) noexcept;
    static volatile NewFn newFn = static_cast<NewFn> (&::operator new);
    static volatile DeleteFn deleteFn = static_cast<DeleteFn> (&::operator delete);

    const Case cases[] = {
        { "malloc/free", 1, 1, [] { freeFn (mallocFn (64)); } },
        { "calloc", 1, 1, [] { freeFn (callocFn (4, 16)); } },
        { "realloc grows", 2, 1, [] { freeFn (reallocFn (mallocFn (16), 4096)); } },
        { "realloc to zero frees", 1, 1, [] { reallocFn (mallocFn (16), 0); } },
        { "aligned_alloc", 1, 1, [] { freeFn (alignedAllocFn (64, 256)); } },
        { "posix_memalign", 1, 1, [] { void* p = nullptr; posixMemalignFn (&p, 64, 256); freeFn (p); } },
        { "operator new/delete", 1, 1, [] { deleteFn (newFn (64)); } },
        { "JUCE buffers", 2, 2, [] { juce::AudioBuffer<float> b (2, 64); juce::MidiBuffer m; m.addEvent (juce::MidiMessage::noteOn (1, 60, 1.0f), 0); } },
    };

    allocationCounter::setCounting (true);

    for (const auto& c : cases)
    {
        // Counted around the call only: the thread's own start and exit use
        // the heap as well.
        auto countCall = [&c]
        {
            const auto allocationsBefore = allocationCounter::getRealtimeAllocations();
            const auto freesBefore = allocationCounter::getRealtimeFrees();
            c.run();
            return std::make_pair (allocationCounter::getRealtimeAllocations() - allocationsBefore,
                                   allocationCounter::getRealtimeFrees() - freesBefore);
        };

        EXPECT_EQ (countCall(), std::make_pair (std::size_t (0), std::size_t (0))) << c.name << " on an unmarked thread";

        std::pair<std::size_t, std::size_t> counted;
        std::thread ([&] { realtime::markCurrentThreadRealtime(); counted = countCall(); }).join();
        EXPECT_EQ (counted, std::make_pair (c.allocations, c.frees)) << c.name;
    }

    allocationCounter::setCounting (false);
}

// A device may deliver a block shorter than the one the graph was prepared
// for, and the full length again after it. Re-laying the nodes' buffers for
// the full length must fit the storage they were made with, also when the
// prepared length is not a multiple of four samples (the buffers round each
// channel up to that when they re-lay).
TEST (RealtimeThreads, NoHeapTrafficWhenABlockIsShorterAndTheNextFullLengthAgain)
{
    class HalfGain : public nodeplayer::ConnectedNode
    {
    public:
        explicit HalfGain (int channelsToUse) : channels (channelsToUse) {}

        nodeplayer::NodeProperties getNodeProperties() override
        {
            auto props = ConnectedNode::getNodeProperties();
            props.numberOfChannels = channels;
            return props;
        }

        void process (nodeplayer::ProcessContext& context) override { context.audio.applyGain (0.5f); }

        const int channels;
    };

    for (int preparedLength : { 130, 131, 441, 512 })
        for (int channels : { 1, 2, 3 })
        {
            nodeplayer::LockFreeMultiThreadedNodePlayer player;
            player.prepareToPlay (48000.0, preparedLength);

            auto input = std::make_shared<HalfGain> (channels);
            auto root = std::make_unique<HalfGain> (channels);

            for (int ch = 0; ch < channels; ++ch)
                ASSERT_TRUE (root->addAudioConnection (input, { ch, ch }));

            player.setNode (std::move (root));

            std::size_t allocations = 0;
            std::thread ([&]
            {
                realtime::markCurrentThreadRealtime();
                juce::AudioBuffer<float> audio (channels, preparedLength);
                juce::MidiBuffer midi;
                midi.ensureSize ((size_t) nodeplayer::getMidiReserveBytes());

                auto play = [&] (int length)
                {
                    juce::AudioBuffer<float> block (audio.getArrayOfWritePointers(), channels, length);
                    nodeplayer::ProcessContext context { { 0, length }, block, midi };
                    player.process (context);
                };

                play (preparedLength); // adopts the tree
                allocationCounter::setCounting (true);

                for (int length : { 64, preparedLength, 1, preparedLength - 1, preparedLength })
                    play (length);

                allocations = allocationCounter::getRealtimeAllocations();
                allocationCounter::setCounting (false);
            }).join();

            EXPECT_EQ (allocations, 0u) << preparedLength << " samples, " << channels << " channels";
        }
}

// Steady processing on the real-time threads must not touch the heap, neither
// while blocks run serially nor while workers share them, nor while new trees
// are handed over from the message thread.
TEST (RealtimeThreads, NoHeapTrafficDuringSteadyProcessingAndHandOvers)
{
    TemporarySettings settings;
    settings.get().setValue ("NumberOfThreads", 3);

    DataModule::Ptr data { new DataModule (false) };
    auto& core = *data->getAudioCore();
    auto* device = openTestDevice (core);
    ASSERT_NE (device, nullptr);

    // The workers' side is what is checked here, whatever the player would
    // measure on a busy machine, and however few CPUs the process may use.
    core.getProcessingGraph()->getPlayer().setNumThreads (3);
    core.getProcessingGraph()->getPlayer().setParallelism (nodeplayer::LockFreeMultiThreadedNodePlayer::Parallelism::always);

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

// The processor base's fades, gains, MIDI filtering and the listen bus, while
// the message thread keeps changing states, MIDI settings and the listening
// processor: nothing on the real-time threads may touch the heap.
TEST (RealtimeThreads, NoHeapTrafficInFadesMidiFilteringAndTheListenBus)
{
    TemporarySettings settings;
    settings.get().setValue ("NumberOfThreads", 2);

    DataModule::Ptr data { new DataModule (false) };
    auto& core = *data->getAudioCore();
    auto* device = openTestDevice (core);
    ASSERT_NE (device, nullptr);
    core.getProcessingGraph()->getPlayer().setNumThreads (2); // however few CPUs the process may use

    auto& router = *core.getRouter();
    const auto rate = device->getCurrentSampleRate();
    const auto blockSize = device->getCurrentBufferSizeSamples();

    // Two processors listened in turn, each fed by the input and by a MIDI
    // source; the listen bus feeds the outputs.
    std::vector<std::shared_ptr<FadingProcessor>> processors;

    for (std::uint32_t id : { 3001u, 3002u })
    {
        auto p = std::make_shared<FadingProcessor> (*data);
        p->prepareToPlay (rate, blockSize);
        auto& midi = p->getMidiProperties();
        midi.selectMidiChannel (1, false, false);
        midi.getModifiers().setTranspose (12, false, false);
        midi.getModifiers().setEnabled (true, false, false);
        midi.getKeyZone().setEnabled (true, false);
        midi.getFilter().addRule ([] { MidiFilterRule r; r.messageType = 3; r.filterMode = 2; return r; }(), false);
        midi.getFilter().setEnabled (true, false);
        router.addNode (p, id);
        ASSERT_TRUE (router.addConnection (hardwareInputNodeId, id, 0, 0, false));
        ASSERT_TRUE (router.addConnection (id, hardwareOutputNodeId, 0, 0, false));
        processors.push_back (p);
    }

    auto midiSource = std::make_shared<TestProcessor>();
    midiSource->emitNoteAtSample = 3;
    router.addNode (midiSource, 2000);
    ASSERT_TRUE (router.addConnection (2000, 3001, midiChannelIndex, midiChannelIndex, false));
    ASSERT_TRUE (router.addConnection (2000, 3002, midiChannelIndex, midiChannelIndex, false));
    ASSERT_TRUE (router.addConnection (listenBusNodeId, hardwareOutputNodeId, 0, 1, false));
    core.getListenProcessor()->prepareToPlay (rate, blockSize);

    core.resumeProcessing();
    device->setFreeRunning (true);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (300);

    allocationCounter::setCounting (true);

    for (int step = 0; step < 120; ++step)
    {
        auto& p = *processors[(size_t) step % 2];

        switch (step % 6)
        {
            case 0: p.setBypassed (! p.isBypassed()); break;
            case 1: p.setProcessingEnabled (! p.isEnabled()); break;
            case 2: p.setAudioMute (! p.isAudioMuted()); break;
            case 3: p.setListening (true); break;
            case 4: p.setInputGain (step % 4 == 0 ? 0.5f : 1.0f); break;
            case 5: p.getMidiProperties().getModifiers().setTranspose (step % 12, true, false); break;
        }

        juce::MessageManager::getInstance()->runDispatchLoopUntil (15);
    }

    allocationCounter::setCounting (false);
    device->setFreeRunning (false);

    EXPECT_GT (device->getNumCallbacks(), 100);
    EXPECT_GT (processors[0]->getMidiLevel() + processors[1]->getMidiLevel(), 0.0f);
    EXPECT_EQ (allocationCounter::getRealtimeAllocations(), 0u);
    EXPECT_EQ (allocationCounter::getRealtimeFrees(), 0u);

    core.suspendProcessing();
}

// A panic with every note of every channel held: each one is released in the
// next block, without the processing step touching the heap.
TEST (RealtimeThreads, APanicReleasesEveryHeldNoteWithoutHeapTraffic)
{
    KsProcessorBase::MidiProperties props;
    juce::MidiBuffer block;
    block.ensureSize (64 * 1024);

    for (int channel = 1; channel <= 16; ++channel)
        for (int note = 0; note < 128; ++note)
            block.addEvent (juce::MidiMessage::noteOn (channel, note, (juce::uint8) 90), note);

    props.processMidi (block);
    int noteOffs = 0;

    std::thread ([&] {
        realtime::markCurrentThreadRealtime();
        allocationCounter::setCounting (true);
        block.clear();
        props.releaseAllNotes();
        props.processMidi (block);
        allocationCounter::setCounting (false);
    }).join();

    for (const auto metadata : block)
        if (metadata.getMessage().isNoteOff())
            ++noteOffs;

    EXPECT_EQ (noteOffs, 16 * 128);
    EXPECT_EQ (allocationCounter::getRealtimeAllocations(), 0u);
    EXPECT_EQ (allocationCounter::getRealtimeFrees(), 0u);

    block.clear();
    props.releaseAllNotes();
    props.processMidi (block);
    EXPECT_TRUE (block.isEmpty()) << "the released notes are no longer held";
}

// A panic in the graph writes into a node's block, which holds only what
// every node reserves. Every held note is released without heap traffic:
// in one block when the block has nothing else, and over the next blocks when
// the block's own messages leave too little room - never a note left held.
TEST (RealtimeThreads, APanicFitsTheBlockANodeReservesOrWaitsForTheNext)
{
    struct Case { const char* name; int otherEventsInBlock; int blocksAtMost; };

    for (const auto& c : { Case { "an empty block", 0, 1 }, Case { "a block nearly full of controllers", 3000, 4 } })
    {
        KsProcessorBase::MidiProperties props;
        juce::MidiBuffer played; // the notes came in over earlier blocks

        for (int channel = 1; channel <= 16; ++channel)
            for (int note = 0; note < 128; ++note)
                played.addEvent (juce::MidiMessage::noteOn (channel, note, (juce::uint8) 90), 0);

        props.processMidi (played);

        juce::MidiBuffer block;
        block.ensureSize ((size_t) nodeplayer::getMidiReserveBytes());

        int noteOffs = 0, blocks = 0;
        std::uint64_t allocations = 0;

        std::thread ([&] {
            realtime::markCurrentThreadRealtime();
            allocationCounter::setCounting (true);
            props.releaseAllNotes();

            for (; blocks < 8 && noteOffs < 16 * 128; ++blocks)
            {
                block.clear();

                for (int i = 0; i < c.otherEventsInBlock; ++i)
                    nodeplayer::addEventWithoutAllocating (block, juce::MidiMessage::controllerEvent (1, 1, i % 128).getRawData(), 3, 5);

                props.processMidi (block);

                for (const auto metadata : block)
                    if (metadata.numBytes == 3 && (metadata.data[0] & 0xf0) == 0x80)
                        ++noteOffs;
            }

            allocations = allocationCounter::getRealtimeAllocations();
            allocationCounter::setCounting (false);
        }).join();

        EXPECT_EQ (noteOffs, 16 * 128) << c.name;
        EXPECT_LE (blocks, c.blocksAtMost) << c.name;
        EXPECT_EQ (allocations, 0u) << c.name;
    }
}
