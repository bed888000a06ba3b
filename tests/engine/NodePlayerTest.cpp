#include "engine/nodeplayer/NodePlayer.h"
#include "support/ProcessThreads.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <pthread.h>
#include <sched.h>
#include <unistd.h>

using namespace nodeplayer;

namespace
{
// A node that adds a constant to every channel, counts its blocks and can burn
// time so that the player finds parallel work worth spreading.
class AddNode : public ConnectedNode
{
public:
    AddNode (int channelsToUse, float valueToAdd, std::atomic<int>* liveCounter = nullptr)
        : channels (channelsToUse), value (valueToAdd), live (liveCounter)
    {
        if (live != nullptr)
            ++*live;
    }

    ~AddNode() override
    {
        if (live != nullptr)
            --*live;
    }

    NodeProperties getNodeProperties() override
    {
        auto props = ConnectedNode::getNodeProperties();
        props.numberOfChannels = channels;
        return props;
    }

    void process (ProcessContext& context) override
    {
        for (int ch = 0; ch < context.audio.getNumChannels(); ++ch)
            for (int i = 0; i < context.audio.getNumSamples(); ++i)
                context.audio.getWritePointer (ch)[i] += value;

        if (burnMicros > 0)
        {
            const auto end = std::chrono::steady_clock::now() + std::chrono::microseconds (burnMicros);
            while (std::chrono::steady_clock::now() < end) {}
        }

        ++blocks;
    }

    const int channels;
    const float value;
    int burnMicros = 0;
    std::atomic<int> blocks { 0 };
    std::atomic<int>* live;
};

struct Block
{
    juce::AudioBuffer<float> audio { 2, 64 };
    juce::MidiBuffer midi;

    void run (LockFreeMultiThreadedNodePlayer& player)
    {
        ProcessContext context { { 0, 64 }, audio, midi };
        player.process (context);
    }
};

std::shared_ptr<AddNode> connect (std::shared_ptr<AddNode> node, std::shared_ptr<Node> input)
{
    for (int ch = 0; ch < 2; ++ch)
        EXPECT_TRUE (node->addAudioConnection (input, { ch, ch }));

    return node;
}

// The calling thread takes the scheduling a JACK client's process thread
// has (SCHED_FIFO 10); false where the system does not allow it.
bool becomeRealtimeAudioThread()
{
    sched_param param {};
    param.sched_priority = 10;
    return pthread_setschedparam (pthread_self(), SCHED_FIFO, &param) == 0;
}

// A root summing the first channels of `numNodes` nodes that each burn
// `burnMicros` a block: work the player can spread over its workers.
std::unique_ptr<AddNode> rootOverBusyNodes (int numNodes, int burnMicros)
{
    auto root = std::make_unique<AddNode> (2, 0.0f);

    for (int i = 0; i < numNodes; ++i)
    {
        auto node = std::make_shared<AddNode> (2, 1.0f);
        node->burnMicros = burnMicros;
        root->addAudioConnection (node, { 0, 0 });
    }

    return root;
}
} // namespace

TEST (NodePlayer, WithoutTreeOutputsSilence)
{
    LockFreeMultiThreadedNodePlayer player;
    Block block;
    block.audio.setSample (0, 0, 1.0f);
    block.run (player);
    EXPECT_EQ (block.audio.getMagnitude (0, 64), 0.0f);
}

TEST (NodePlayer, SerialChainAddsUpAndSummedInputsAdd)
{
    LockFreeMultiThreadedNodePlayer player;
    player.prepareToPlay (48000.0, 64);

    // a -> b -> root and c -> root: root channel = (1 + 2) + 4
    auto a = std::make_shared<AddNode> (2, 1.0f);
    auto b = connect (std::make_shared<AddNode> (2, 2.0f), a);
    auto c = std::make_shared<AddNode> (2, 4.0f);
    auto root = std::make_unique<AddNode> (2, 0.0f);
    root->addAudioConnection (b, { 0, 0 });
    root->addAudioConnection (b, { 1, 1 });
    root->addAudioConnection (c, { 0, 0 });
    root->addAudioConnection (c, { 1, 1 });

    player.setNode (std::move (root));
    Block block;
    block.run (player);

    EXPECT_FLOAT_EQ (block.audio.getSample (0, 10), 7.0f);
    EXPECT_FLOAT_EQ (block.audio.getSample (1, 63), 7.0f);
}

// Layers of nodes, each feeding every node of the next: the paths through it
// grow as width^layers while the nodes only grow as width x layers. A tree is
// handed over within a routing change on the message thread, so the hand-over
// must ask each node about itself a bounded number of times, not once per path.
TEST (NodePlayer, HandingOverADenselyLayeredTreeAsksEachNodeABoundedNumberOfTimes)
{
    class CountingNode : public AddNode
    {
    public:
        CountingNode() : AddNode (2, 1.0f) {}

        NodeProperties getNodeProperties() override
        {
            ++asked;
            return AddNode::getNodeProperties();
        }

        int asked = 0;
    };

    constexpr int layers = 8, width = 4; // 4^7 paths from each first-layer node
    std::vector<std::vector<std::shared_ptr<CountingNode>>> nodes (layers);
    auto root = std::make_unique<AddNode> (2, 0.0f);

    for (int layer = 0; layer < layers; ++layer)
    {
        for (int i = 0; i < width; ++i)
        {
            auto node = std::make_shared<CountingNode>();

            if (layer > 0)
                for (auto& input : nodes[(size_t) layer - 1])
                    connect (node, input);

            if (layer == layers - 1)
                for (int ch = 0; ch < 2; ++ch)
                    root->addAudioConnection (node, { ch, ch });

            nodes[(size_t) layer].push_back (node);
        }
    }

    LockFreeMultiThreadedNodePlayer player;
    player.prepareToPlay (48000.0, 64);
    player.setNode (std::move (root));
    Block block;
    block.run (player);

    int mostAsked = 0;

    for (auto& layer : nodes)
        for (auto& node : layer)
            mostAsked = std::max (mostAsked, node->asked);

    EXPECT_LE (mostAsked, 4);
    // Every node ran: the first layer adds 1, each later layer its inputs' sum plus 1.
    float expected = 1.0f;

    for (int layer = 1; layer < layers; ++layer)
        expected = width * expected + 1.0f;

    EXPECT_FLOAT_EQ (block.audio.getSample (0, 10), width * expected);
}

TEST (NodePlayer, ConnectionClosingACycleIsRefused)
{
    auto a = std::make_shared<AddNode> (2, 0.0f);
    auto b = std::make_shared<AddNode> (2, 0.0f);
    auto c = std::make_shared<AddNode> (2, 0.0f);

    ASSERT_TRUE (b->addAudioConnection (a, { 0, 0 }));
    ASSERT_TRUE (c->addMidiConnection (b));
    EXPECT_FALSE (a->addAudioConnection (c, { 0, 0 }));
    EXPECT_FALSE (a->addMidiConnection (b));
    EXPECT_FALSE (a->addAudioConnection (a, { 0, 1 }));
    EXPECT_TRUE (c->addAudioConnection (a, { 1, 0 })); // a diamond is fine
}

TEST (NodePlayer, ChannelsOutsideEitherNodeAreIgnored)
{
    LockFreeMultiThreadedNodePlayer player;
    player.prepareToPlay (48000.0, 64);

    auto a = std::make_shared<AddNode> (2, 1.0f);
    auto root = std::make_unique<AddNode> (2, 0.0f);
    root->addAudioConnection (a, { 5, 0 });
    root->addAudioConnection (a, { 0, 7 });
    root->addAudioConnection (a, { -1, 1 });
    root->addAudioConnection (a, { 1, 1 });
    player.setNode (std::move (root));

    Block block;
    block.run (player);
    EXPECT_FLOAT_EQ (block.audio.getSample (0, 0), 0.0f);
    EXPECT_FLOAT_EQ (block.audio.getSample (1, 0), 1.0f);
}

// JUCE's vector operations, which nearly every processor's gain and sum go
// through, take their aligned path only for channels that start on a 16-byte
// boundary; off it, a quarter of the loads and stores straddle cache lines.
class AlignmentProbeNode : public AddNode
{
public:
    using AddNode::AddNode;

    void process (ProcessContext& context) override
    {
        for (int ch = 0; ch < context.audio.getNumChannels(); ++ch)
            if (reinterpret_cast<std::uintptr_t> (context.audio.getReadPointer (ch)) % 16 != 0)
                ++misalignedChannels;

        AddNode::process (context);
    }

    int misalignedChannels = 0;
};

TEST (NodePlayer, EveryNodesChannelsStartOn16ByteBoundariesAtAnyBlockLength)
{
    LockFreeMultiThreadedNodePlayer player;
    player.prepareToPlay (48000.0, 64);

    // Every channel count, each node summed into a root of four channels.
    std::vector<std::shared_ptr<AlignmentProbeNode>> nodes;
    auto root = std::make_unique<AlignmentProbeNode> (4, 0.0f);
    auto* rootProbe = root.get();

    for (int channels = 1; channels <= 4; ++channels)
    {
        nodes.push_back (std::make_shared<AlignmentProbeNode> (channels, 1.0f));
        ASSERT_TRUE (root->addAudioConnection (nodes.back(), { 0, channels - 1 }));
    }

    player.setNode (std::move (root));

    for (int length : { 64, 37, 64 })
    {
        juce::AudioBuffer<float> audio (4, length);
        juce::MidiBuffer midi;
        ProcessContext context { { 0, length }, audio, midi };
        player.process (context);
        EXPECT_FLOAT_EQ (audio.getSample (3, length - 1), 1.0f);
    }

    for (auto& node : nodes)
        EXPECT_EQ (node->misalignedChannels, 0) << node->channels << " channels";

    EXPECT_EQ (rootProbe->misalignedChannels, 0);
}

// Every node runs exactly once a block after its inputs, whichever way the
// workers wait, when the blocks are spread over them.
class NodePlayerPools : public ::testing::TestWithParam<ThreadPoolKind> {};

TEST_P (NodePlayerPools, WideHeavyTreeRunsEveryNodeOncePerBlockInParallel)
{
    LockFreeMultiThreadedNodePlayer player (GetParam());
    player.setNumThreads (3);
    player.setParallelism (LockFreeMultiThreadedNodePlayer::Parallelism::always);
    player.prepareToPlay (48000.0, 64);

    std::vector<std::shared_ptr<AddNode>> all;
    auto input = std::make_shared<AddNode> (2, 1.0f);
    all.push_back (input);
    auto root = std::make_unique<AddNode> (2, 0.0f);

    for (int chain = 0; chain < 8; ++chain)
    {
        std::shared_ptr<Node> previous = input;

        for (int i = 0; i < 3; ++i)
        {
            auto node = connect (std::make_shared<AddNode> (2, 1.0f), previous);
            node->burnMicros = 10;
            all.push_back (node);
            previous = node;
        }

        root->addAudioConnection (previous, { 0, 0 });
        root->addAudioConnection (previous, { 1, 1 });
    }

    player.setNode (std::move (root));

    const int numBlocks = 50;
    Block block;

    for (int i = 0; i < numBlocks; ++i)
        block.run (player);

    EXPECT_TRUE (player.isRunningInParallel());

    for (auto& node : all)
        EXPECT_EQ (node->blocks.load(), numBlocks);

    // Each chain: input 1 + three nodes of 1 = 4; eight chains summed.
    EXPECT_FLOAT_EQ (block.audio.getSample (0, 0), 32.0f);
    EXPECT_FLOAT_EQ (block.audio.getSample (1, 63), 32.0f);
}

// A node with many inputs has most of them added by the threads that ran
// them, as soon as they ran; the sum is the same however the blocks run:
// serial or spread, full or short, with inputs that cross channels, one that
// another node reads too, and a channel no input reaches.
TEST_P (NodePlayerPools, ManyInputsSumTheSameWhicheverWayTheBlocksRun)
{
    LockFreeMultiThreadedNodePlayer player (GetParam());
    player.setNumThreads (3);
    player.prepareToPlay (48000.0, 64);

    auto input = std::make_shared<AddNode> (2, 1.0f);
    auto root = std::make_unique<AddNode> (3, 0.0f);

    // Four inputs straight across: 2 + 3 + 4 + 5 on channels 0 and 1.
    for (int k = 1; k <= 4; ++k)
    {
        auto source = connect (std::make_shared<AddNode> (2, (float) k), input);
        source->burnMicros = 20;
        root->addAudioConnection (source, { 0, 0 });
        root->addAudioConnection (source, { 1, 1 });
    }

    // Channel 0 of one input onto channel 1: + 101.
    auto crossing = connect (std::make_shared<AddNode> (2, 100.0f), input);
    root->addAudioConnection (crossing, { 0, 1 });

    // One read by the root and by another node, which the root reads too:
    // + 1001 twice on channel 0.
    auto shared = connect (std::make_shared<AddNode> (2, 1000.0f), input);
    auto reader = connect (std::make_shared<AddNode> (2, 0.0f), shared);
    root->addAudioConnection (shared, { 1, 0 });
    root->addAudioConnection (reader, { 0, 0 });

    player.setNode (std::move (root));

    for (int i = 0; i < 12; ++i)
    {
        player.setParallelism (i % 3 == 0 ? LockFreeMultiThreadedNodePlayer::Parallelism::never
                                          : LockFreeMultiThreadedNodePlayer::Parallelism::always);
        const int numSamples = (i / 2) % 2 == 0 ? 64 : 32;
        juce::AudioBuffer<float> audio (3, numSamples);
        juce::MidiBuffer midi;
        ProcessContext context { { 0, numSamples }, audio, midi };
        player.process (context);

        SCOPED_TRACE ("block " + std::to_string (i));
        EXPECT_FLOAT_EQ (audio.getSample (0, 0), 14.0f + 2002.0f);
        EXPECT_FLOAT_EQ (audio.getSample (1, numSamples - 1), 14.0f + 101.0f);
        EXPECT_FLOAT_EQ (audio.getSample (2, numSamples / 2), 0.0f);
    }
}

// A thread the program has no early-sum room for (a pool grown since the
// program was made) leaves its input to be read by the summing node itself;
// the sum is the same.
TEST (NodePlayer, InputsRunByAThreadWithoutRoomAreReadByTheSummingNode)
{
    auto input = std::make_shared<AddNode> (2, 1.0f);
    auto root = std::make_shared<AddNode> (2, 0.0f);

    for (int k = 1; k <= 4; ++k)
    {
        auto source = connect (std::make_shared<AddNode> (2, (float) k), input);
        root->addAudioConnection (source, { 0, 0 });
        root->addAudioConnection (source, { 1, 1 });
    }

    NodeProgram program (root, 48000.0, 64, 2);
    juce::MidiBuffer scratch;
    scratch.ensureSize ((size_t) getMidiReserveBytes());

    for (int block = 0; block < 3; ++block)
    {
        program.beginBlock();

        // The input first, then the four sources on threads 0, 1, 7 and 1,
        // the root last: (1 + 1) + (1 + 2) + (1 + 3) + (1 + 4) on both channels.
        const int threads[] = { 0, 1, 7, 1 };
        int source = 0;

        for (int i = 0; i < program.getNumSlots(); ++i)
        {
            const bool isSource = i != program.getRootSlot() && program.getSlot (i).feedsSlot >= 0;
            program.runSlot (i, { 0, 64 }, 64, scratch, isSource ? threads[source++ % 4] : 0);
        }

        const auto& out = *program.getSlot (program.getRootSlot()).audio;
        EXPECT_FLOAT_EQ (out.getSample (0, 0), 14.0f) << "block " << block;
        EXPECT_FLOAT_EQ (out.getSample (1, 63), 14.0f) << "block " << block;
    }
}

// Blocks that come at a steady pace, as a device delivers them, find hybrid
// workers already awake: they sleep only until shortly before the next block
// is due. Woken by the audio thread's post instead, they would start every
// block late and cold.
TEST (NodePlayer, HybridWorkersAreAwakeForSteadyBlocks)
{
    LockFreeMultiThreadedNodePlayer player (ThreadPoolKind::hybrid);
    player.setNumThreads (2);
    player.setParallelism (LockFreeMultiThreadedNodePlayer::Parallelism::always);
    player.prepareToPlay (48000.0, 64);

    auto input = std::make_shared<AddNode> (2, 1.0f);
    auto root = std::make_unique<AddNode> (2, 0.0f);

    for (int chain = 0; chain < 4; ++chain)
    {
        auto node = connect (std::make_shared<AddNode> (2, 1.0f), input);
        node->burnMicros = 50;
        root->addAudioConnection (node, { 0, 0 });
        root->addAudioConnection (node, { 1, 1 });
    }

    player.setNode (std::move (root));
    Block block;
    const auto period = std::chrono::milliseconds (4);
    auto next = std::chrono::steady_clock::now();
    LockFreeMultiThreadedNodePlayer::WorkerJoins before;

    for (int i = 0; i < 60; ++i)
    {
        if (i == 30)
            before = player.getWorkerJoins();

        next += period;
        std::this_thread::sleep_until (next);
        block.run (player);
    }

    const auto after = player.getWorkerJoins();
    EXPECT_GT (after.joined - before.joined, 0u);
    EXPECT_GT (after.awake - before.awake, 0u);
    EXPECT_FLOAT_EQ (block.audio.getSample (0, 0), 8.0f);
}

// Notes the scheduling of every worker thread that runs it (the thread that
// plays the blocks is left out).
class SchedulingProbeNode : public AddNode
{
public:
    static constexpr int maxThreads = 16;

    explicit SchedulingProbeNode (std::atomic<pid_t>& audioThread) : AddNode (2, 1.0f), audio (audioThread) {}

    void process (ProcessContext& context) override
    {
        AddNode::process (context);
        const auto self = gettid();

        if (self == audio.load())
            return;

        ++workerRuns;
        sched_param param {};
        const auto policy = sched_getscheduler (0);
        sched_getparam (0, &param);

        if (policy != SCHED_FIFO || param.sched_priority != 10)
            ++runsBelowAudioScheduling;

        for (auto& slot : workerThreads)
        {
            pid_t empty = 0;

            if (slot.load() == self || slot.compare_exchange_strong (empty, self))
                break;
        }
    }

    std::atomic<pid_t>& audio;
    std::atomic<int> workerRuns { 0 }, runsBelowAudioScheduling { 0 };
    static inline std::atomic<pid_t> workerThreads[maxThreads] {};
};

bool isAsleep (pid_t thread)
{
    std::ifstream stat ("/proc/self/task/" + std::to_string (thread) + "/stat");
    std::string text ((std::istreambuf_iterator<char> (stat)), std::istreambuf_iterator<char>());
    const auto afterName = text.rfind (')');
    return afterName != std::string::npos && afterName + 2 < text.size() && text[afterName + 2] != 'R';
}

// No worker that a probe node has seen keeps a core at real-time priority:
// each is back at normal priority or asleep.
bool noProbedWorkerSpinsAtRealtimePriority()
{
    for (auto& slot : SchedulingProbeNode::workerThreads)
        if (const auto tid = slot.load(); tid != 0 && sched_getscheduler (tid) != SCHED_OTHER && ! isAsleep (tid))
            return false;

    return true;
}

// A player that spreads every block over `numThreads` workers, none of them
// seen by a probe node yet.
void prepareProbedPlayer (LockFreeMultiThreadedNodePlayer& player, size_t numThreads)
{
    for (auto& slot : SchedulingProbeNode::workerThreads)
        slot = 0;

    player.setNumThreads (numThreads);
    player.setParallelism (LockFreeMultiThreadedNodePlayer::Parallelism::always);
    player.prepareToPlay (48000.0, 64);
}

// The test's audio thread, like a JACK client's process thread: created at
// normal priority after the pool, it raises itself, notes itself in
// `audioThread` and plays `blocks`. `gotRealtime` stays false where the
// system does not allow real-time scheduling.
std::thread startProbedAudioThread (std::atomic<pid_t>& audioThread, bool& gotRealtime, std::function<void (Block&)> blocks)
{
    return std::thread ([&audioThread, &gotRealtime, blocks = std::move (blocks)]
    {
        if (! becomeRealtimeAudioThread())
            return;

        gotRealtime = true;
        audioThread = gettid();
        Block block;
        blocks (block);
    });
}

// A worker preempted in the middle of a node holds up the real-time thread
// waiting for the block: while a block is open the workers run at its
// scheduling. Between blocks none may keep a core at real-time priority
// beyond its brief spins around each block: it sleeps (or, before it has
// the audio thread's priority, waits at normal priority).
TEST_P (NodePlayerPools, WorkersRunTheBlockAtTheAudioThreadsSchedulingAndDoNotSpinAtItBetweenBlocks)
{
    std::atomic<pid_t> audioThread { 0 };
    LockFreeMultiThreadedNodePlayer player (GetParam());
    prepareProbedPlayer (player, 3);

    std::vector<std::shared_ptr<SchedulingProbeNode>> probes;
    auto root = std::make_unique<AddNode> (2, 0.0f);

    for (int chain = 0; chain < 8; ++chain)
    {
        std::shared_ptr<Node> previous;

        for (int i = 0; i < 3; ++i)
        {
            auto node = std::make_shared<SchedulingProbeNode> (audioThread);
            node->burnMicros = 10;

            if (previous != nullptr)
                connect (node, previous);

            probes.push_back (node);
            previous = node;
        }

        root->addAudioConnection (previous, { 0, 0 });
    }

    player.setNode (std::move (root));

    bool gotRealtime = false, idleWithoutRealtimeSpin = false;

    auto audio = startProbedAudioThread (audioThread, gotRealtime, [&] (Block& block)
    {
        // On a busy machine a worker may take a while to see its first block.
        auto workerRuns = [&]
        {
            int n = 0;

            for (auto& probe : probes)
                n += probe->workerRuns;

            return n;
        };

        // Back to back first; where that leaves the workers no core (a loaded
        // two-core machine, the audio thread at real-time priority on one of
        // them), on with a moment between blocks until they have taken part.
        const auto warmUpEnd = std::chrono::steady_clock::now() + std::chrono::seconds (20);

        for (int i = 0; i < 100 || (workerRuns() < 100 && std::chrono::steady_clock::now() < warmUpEnd); ++i)
        {
            block.run (player);

            if (i >= 2000)
                std::this_thread::sleep_for (std::chrono::milliseconds (1));
        }

        // Blocks with a device's pause between them: the workers spin briefly
        // around each block and sleep in between.
        for (int attempt = 0; attempt < 500 && ! idleWithoutRealtimeSpin; ++attempt)
        {
            block.run (player);
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
            idleWithoutRealtimeSpin = noProbedWorkerSpinsAtRealtimePriority();
        }
    });

    audio.join();

    if (! gotRealtime)
        GTEST_SKIP() << "legitimate skip: this system allows this process no real-time scheduling (no rtprio limit, no CAP_SYS_NICE), which no package installs";

    int workerRuns = 0, below = 0;

    for (auto& probe : probes)
    {
        workerRuns += probe->workerRuns;
        below += probe->runsBelowAudioScheduling;
    }

    ASSERT_GT (workerRuns, 0) << "the workers never took part";
    EXPECT_EQ (below, 0) << "of " << workerRuns << " nodes run by workers";
    EXPECT_TRUE (idleWithoutRealtimeSpin);
}

// Realtime workers keep the audio thread's priority between blocks: when
// other programs keep every core busy, a worker asleep until shortly before
// each block is due is back on a core as soon as it wakes. Workers that
// waited at normal priority lost their cores for whole time slices there and
// missed blocks.
TEST (NodePlayer, RealtimeWorkersKeepJoiningWhileOtherProgramsTakeEveryCore)
{
    // Cores this process may use: the audio thread and the workers each need
    // one, or a worker waits for the audio thread's block to end.
    cpu_set_t allowed;
    CPU_ZERO (&allowed);
    const int cores = sched_getaffinity (0, sizeof (allowed), &allowed) == 0 ? CPU_COUNT (&allowed) : 2;
    const int workers = std::clamp (cores - 1, 1, 2);

    LockFreeMultiThreadedNodePlayer player (ThreadPoolKind::realtime);
    player.setNumThreads ((size_t) workers);
    player.setParallelism (LockFreeMultiThreadedNodePlayer::Parallelism::always);
    player.prepareToPlay (48000.0, 64);

    player.setNode (rootOverBusyNodes (4, 100));

    // The other programs: a thread per core that never sleeps.
    std::atomic<bool> stopHogs { false };
    std::vector<std::thread> hogs;

    for (int i = 0; i < std::max (2, cores); ++i)
        hogs.emplace_back ([&]
        {
            while (! stopHogs.load (std::memory_order_relaxed)) {}
        });

    bool gotRealtime = false;
    LockFreeMultiThreadedNodePlayer::WorkerJoins before, after;
    constexpr int measuredBlocks = 300;

    std::thread audio ([&]
    {
        if (! becomeRealtimeAudioThread())
            return;

        gotRealtime = true;
        Block block;
        auto next = std::chrono::steady_clock::now();

        // A device's pace: one block every 2 ms, asleep in between.
        for (int i = 0; i < 500 + measuredBlocks; ++i)
        {
            if (i == 500)
                before = player.getWorkerJoins();

            next += std::chrono::milliseconds (2);
            std::this_thread::sleep_until (next);
            block.run (player);
        }

        after = player.getWorkerJoins();
    });

    audio.join();
    stopHogs = true;

    for (auto& hog : hogs)
        hog.join();

    if (! gotRealtime)
        GTEST_SKIP() << "legitimate skip: this system allows this process no real-time scheduling (no rtprio limit, no CAP_SYS_NICE), which no package installs";

    // Spinning at normal priority beside the hogs all along, the workers
    // joined half to two thirds of the blocks here.
    EXPECT_GE (after.joined - before.joined, (std::uint64_t) (workers * measuredBlocks * 9 / 10))
        << "awake " << after.awake - before.awake << ", posts by the audio thread " << after.audioThreadWakeUps - before.audioThreadWakeUps;
}

// Workers keep the audio thread's priority from one block to the next
// instead of giving it back after each block and taking it again for the
// next, two system calls a block in which a busy machine can take their
// core. Once the blocks stop, none of them spins at that priority.
TEST_P (NodePlayerPools, WorkersKeepTheAudioThreadsPriorityBetweenBlocks)
{
    std::atomic<pid_t> audioThread { 0 };
    LockFreeMultiThreadedNodePlayer player (GetParam());
    prepareProbedPlayer (player, 2);

    auto root = std::make_unique<AddNode> (2, 0.0f);

    for (int i = 0; i < 8; ++i)
    {
        auto probe = std::make_shared<SchedulingProbeNode> (audioThread);
        probe->burnMicros = 20;
        root->addAudioConnection (probe, { 0, 0 });
    }

    player.setNode (std::move (root));

    bool gotRealtime = false;
    int looks = 0, atAudioPriority = 0;
    bool settled = false;

    auto audio = startProbedAudioThread (audioThread, gotRealtime, [&] (Block& block)
    {
        auto next = std::chrono::steady_clock::now();

        // A device's pace: a block every 2 ms; each worker is looked at
        // halfway between two blocks, once the pace has been learned.
        for (int i = 0; i < 600; ++i)
        {
            next += std::chrono::milliseconds (2);
            std::this_thread::sleep_until (next);
            block.run (player);

            if (i < 300)
                continue;

            std::this_thread::sleep_until (next + std::chrono::milliseconds (1));

            for (auto& slot : SchedulingProbeNode::workerThreads)
                if (const auto tid = slot.load(); tid != 0)
                {
                    ++looks;
                    atAudioPriority += sched_getscheduler (tid) == SCHED_FIFO ? 1 : 0;
                }
        }

        // No more blocks: every worker goes to sleep (at the audio thread's
        // priority, which costs nothing while it sleeps).
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (5);

        while (! settled && std::chrono::steady_clock::now() < deadline)
        {
            std::this_thread::sleep_for (std::chrono::milliseconds (5));
            settled = noProbedWorkerSpinsAtRealtimePriority();
        }
    });

    audio.join();

    if (! gotRealtime)
        GTEST_SKIP() << "legitimate skip: this system allows this process no real-time scheduling (no rtprio limit, no CAP_SYS_NICE), which no package installs";

    ASSERT_GT (looks, 0) << "the workers never took part";

    // Realtime workers that gave the priority back after every block were at
    // normal priority at every look.
    EXPECT_EQ (atAudioPriority, looks);
    EXPECT_TRUE (settled);
}

// Workers spin only in a block and briefly around it. Beside a device that
// delivers a block every 20 ms, and once it delivers none, they sleep: a
// worker that spun through the time between blocks kept a core busy for as
// long as the audio ran, and with as many workers as the process had cores
// the program froze.
TEST_P (NodePlayerPools, WorkersSleepBetweenPacedBlocksAndOnceTheAudioStops)
{
    constexpr int workers = 2;
    LockFreeMultiThreadedNodePlayer player (GetParam());
    player.setNumThreads (workers);
    player.setParallelism (LockFreeMultiThreadedNodePlayer::Parallelism::always);
    player.prepareToPlay (48000.0, 64);
    player.setNode (rootOverBusyNodes (4, 0));

    Block block;
    auto play = [&] (std::chrono::milliseconds length)
    {
        const auto end = std::chrono::steady_clock::now() + length;

        for (auto next = std::chrono::steady_clock::now(); next < end; next += std::chrono::milliseconds (20))
        {
            std::this_thread::sleep_until (next);
            block.run (player);
        }
    };

    auto workersCpuMillis = [] { return processthreads::cpuMillisOfThreadsNamed ("self", "GraphWorker"); };

    play (std::chrono::milliseconds (200)); // the workers learn the pace
    const auto joinedBefore = player.getWorkerJoins().joined;
    auto before = workersCpuMillis();
    play (std::chrono::milliseconds (1000));
    const auto whilePlaying = workersCpuMillis() - before;
    EXPECT_GT (player.getWorkerJoins().joined, joinedBefore) << "the workers took no part";

    before = workersCpuMillis();
    std::this_thread::sleep_for (std::chrono::milliseconds (1000));
    const auto whileStopped = workersCpuMillis() - before;

    // Each worker wakes shortly before a block is due and spins a moment
    // after it, well under a millisecond of 20.
    EXPECT_LT (whilePlaying, workers * 100.0) << "ms of CPU time in a second of blocks 20 ms apart";
    EXPECT_LT (whileStopped, workers * 20.0) << "ms of CPU time in a second without blocks";
}

// Waking a sleeping worker is a system call that can cost the caller its
// core for milliseconds on a busy machine; made on the audio thread before
// the block's first node, it starts the whole block that late. The audio
// thread wakes one sleeper at most; each worker that sees the block wakes
// the rest, so every worker still takes part in the blocks (none taking a
// post meant for another).
TEST_P (NodePlayerPools, TheAudioThreadWakesAtMostOneSleepingWorkerPerBlock)
{
    constexpr int workers = 4;
    LockFreeMultiThreadedNodePlayer player (GetParam());
    player.setNumThreads (workers);
    player.setParallelism (LockFreeMultiThreadedNodePlayer::Parallelism::always);
    player.prepareToPlay (48000.0, 64);
    player.setNode (rootOverBusyNodes (16, 20));

    // Blocks 5 ms apart with an irregular gap now and then, so that the
    // workers of every kind are asleep when many of them open.
    Block block;
    constexpr int blocks = 200;
    auto next = std::chrono::steady_clock::now();

    for (int i = 0; i < blocks; ++i)
    {
        next += std::chrono::milliseconds (i % 7 == 0 ? 9 : 5);
        std::this_thread::sleep_until (next);
        block.run (player);
        ASSERT_FLOAT_EQ (block.audio.getSample (0, 0), 16.0f) << "block " << i;
    }

    const auto joins = player.getWorkerJoins();
    EXPECT_LE (joins.audioThreadWakeUps, (std::uint64_t) blocks);

    // Woken only by the audio thread's single post, the sleepers would join
    // about one block in four each.
    EXPECT_GE (joins.joined, (std::uint64_t) (blocks * workers / 2)) << "joins of " << blocks << " blocks";
}

// A node that stalls its block (its thread waits for a page or a lock, or
// is off its core) leaves the other threads nothing to do. Idle workers
// leave such a block after about a block's time and sleep, instead of
// spinning at the audio thread's priority on cores the stalled thread may
// need; the audio thread takes over what they would have run.
TEST (NodePlayer, IdleWorkersLeaveAStalledBlockWhichStillRunsEveryNode)
{
    class StallingNode : public AddNode
    {
    public:
        StallingNode() : AddNode (2, 1.0f) {}

        void process (ProcessContext& context) override
        {
            std::this_thread::sleep_for (std::chrono::milliseconds (stallMillis.load()));
            AddNode::process (context);
        }

        std::atomic<int> stallMillis { 0 };
    };

    LockFreeMultiThreadedNodePlayer player (ThreadPoolKind::realtime);
    player.setNumThreads (2);
    player.setParallelism (LockFreeMultiThreadedNodePlayer::Parallelism::always);
    player.prepareToPlay (48000.0, 64);

    // Four chains of two nodes from one input; the first chain starts with
    // the node that stalls. Nodes after it become ready only once it ends,
    // when the workers have left.
    auto input = std::make_shared<AddNode> (2, 1.0f);
    auto staller = std::make_shared<StallingNode>();
    auto root = std::make_unique<AddNode> (2, 0.0f);

    for (int chain = 0; chain < 4; ++chain)
    {
        std::shared_ptr<AddNode> first = chain == 0 ? staller : std::make_shared<AddNode> (2, 1.0f);
        connect (first, input);
        auto second = connect (std::make_shared<AddNode> (2, 1.0f), first);
        second->burnMicros = 20;
        root->addAudioConnection (second, { 0, 0 });
        root->addAudioConnection (second, { 1, 1 });
    }

    player.setNode (std::move (root));
    Block block;

    // The nodes find their threads (homes) first. On a loaded machine the
    // workers may get a core only after the first blocks: play on, with a
    // moment between blocks, until they have taken part.
    const auto warmUpEnd = std::chrono::steady_clock::now() + std::chrono::seconds (20);

    for (int i = 0; i < 50 || (player.getWorkerJoins().joined == 0 && std::chrono::steady_clock::now() < warmUpEnd); ++i)
    {
        block.run (player);

        if (i >= 50)
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
    }

    const auto expected = block.audio.getSample (0, 0);
    ASSERT_FLOAT_EQ (expected, 12.0f);
    ASSERT_GT (player.getWorkerJoins().joined, 0u);

    staller->stallMillis = 300;
    const auto before = processthreads::cpuMillisOfThreadsNamed ("self", "GraphWorker");
    block.run (player);
    const auto spent = processthreads::cpuMillisOfThreadsNamed ("self", "GraphWorker") - before;

    EXPECT_FLOAT_EQ (block.audio.getSample (0, 0), expected);
    EXPECT_FLOAT_EQ (block.audio.getSample (1, 63), expected);
    EXPECT_LT (spent, 100.0) << "ms of the workers' CPU time in a block stalled for 300 ms";

    staller->stallMillis = 0;
    block.run (player);
    EXPECT_FLOAT_EQ (block.audio.getSample (0, 0), expected);
}

INSTANTIATE_TEST_SUITE_P (AllKinds, NodePlayerPools,
                          ::testing::Values (ThreadPoolKind::realtime, ThreadPoolKind::hybrid, ThreadPoolKind::semaphore));

TEST (NodePlayer, TreesHandedOverWhileRunningAreReleasedOnTheMessageThread)
{
    std::atomic<int> liveNodes { 0 };
    LockFreeMultiThreadedNodePlayer player;
    player.setNumThreads (2);
    player.prepareToPlay (48000.0, 64);

    std::atomic<bool> stop { false };
    std::thread audio ([&]
    {
        Block block;

        while (! stop)
            block.run (player);
    });

    for (int i = 0; i < 200; ++i)
    {
        auto a = std::make_shared<AddNode> (2, 1.0f, &liveNodes);
        auto root = std::make_unique<AddNode> (2, 0.0f, &liveNodes);
        root->addAudioConnection (a, { 0, 0 });
        player.setNode (std::move (root));
    }

    stop = true;
    audio.join();

    // Everything but the tree in use (and possibly one not yet adopted) is gone
    // once the retired trees are collected.
    player.releaseRetiredTrees();
    EXPECT_LE (liveNodes.load(), 4);

    Block block;
    block.run (player);
    EXPECT_FLOAT_EQ (block.audio.getSample (0, 0), 1.0f);
}

TEST (NodePlayer, ChangingTheWorkerCountWhileRunningIsSafe)
{
    LockFreeMultiThreadedNodePlayer player (ThreadPoolKind::hybrid);
    player.prepareToPlay (48000.0, 64);
    player.setNode (rootOverBusyNodes (6, 20));

    std::atomic<bool> stop { false };
    std::thread audio ([&]
    {
        Block block;

        while (! stop)
            block.run (player);
    });

    for (size_t n : { 1u, 4u, 0u, 2u, 2u, 5u })
    {
        player.setNumThreads (n);
        EXPECT_EQ (player.getNumThreads(), n);
        std::this_thread::sleep_for (std::chrono::milliseconds (5));
    }

    stop = true;
    audio.join();
}
