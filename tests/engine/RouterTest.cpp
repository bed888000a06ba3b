#include "engine/AudioCore.h"
#include "project/DataModule.h"
#include "support/TestProcessors.h"

#include <gtest/gtest.h>

using namespace AudioEngine;

namespace
{
class AudioOnlyProcessor : public TestProcessor
{
public:
    using TestProcessor::TestProcessor;
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
};

struct RouterRig
{
    RouterRig()
    {
        router().setHardwareChannelCounts (2, 2);

        for (auto id : { 5u, 6u, 7u, 8u })
            router().addNode (std::make_shared<TestProcessor> (2), id);

        router().addNode (std::make_shared<AudioOnlyProcessor> (2), 9);
    }

    Router& router() { return *data->getAudioCore()->getRouter(); }

    DataModule::Ptr data { new DataModule (false) };
};
} // namespace

TEST (Router, LegalityRules)
{
    RouterRig rig;
    auto& r = rig.router();
    ASSERT_TRUE (r.addConnection (5, 7, 0, 0, false));

    struct { std::uint32_t src, dst; int srcCh, dstCh; bool accepted; const char* why; } cases[] = {
        { 5, 7, 0, 0, false, "duplicate" },
        { 5, 5, 0, 1, false, "self-connection" },
        { 5, 6, midiChannelIndex, 0, false, "MIDI into an audio channel" },
        { 5, 6, 0, midiChannelIndex, false, "audio into the MIDI pin" },
        { 5, 6, 2, 0, false, "source channel beyond the outputs" },
        { 5, 6, 0, 2, false, "destination channel beyond the inputs" },
        { 5, 6, -1, 0, false, "negative channel" },
        { 9, 6, midiChannelIndex, midiChannelIndex, false, "MIDI from a node that produces none" },
        { 6, 9, midiChannelIndex, midiChannelIndex, false, "MIDI into a node that accepts none" },
        { 5, 99, 0, 0, false, "absent destination" },
        { hardwareOutputNodeId, 6, 0, 0, false, "the hardware outputs have no outputs" },
        { 5, 6, midiChannelIndex, midiChannelIndex, true, "MIDI pin to MIDI pin" },
        { hardwareInputNodeId, 6, 1, 1, true, "hardware input into a processor" },
        { 6, hardwareOutputNodeId, 1, 1, true, "processor into the hardware outputs" },
    };

    for (auto& c : cases)
        EXPECT_EQ (r.addConnection (c.src, c.dst, c.srcCh, c.dstCh, false), c.accepted) << c.why;
}

TEST (Router, ConnectionsThatWouldCloseALoopAreRefused)
{
    RouterRig rig;
    auto& r = rig.router();
    ASSERT_TRUE (r.addConnection (5, 6, 0, 0, false)); // A -> B
    ASSERT_TRUE (r.addConnection (6, 7, 1, 1, false)); // B -> C

    EXPECT_FALSE (r.addConnection (7, 5, 0, 0, false)); // C -> A
    EXPECT_FALSE (r.addConnection (7, 6, 0, 0, false)); // C -> B
    EXPECT_FALSE (r.addConnection (7, 5, midiChannelIndex, midiChannelIndex, false)); // any channel closes it
    EXPECT_TRUE (r.addConnection (5, 7, 0, 0, false));  // A -> C
    EXPECT_TRUE (r.feeds (5, 7));
    EXPECT_FALSE (r.feeds (7, 5));
    EXPECT_FALSE (r.hasPath (5, 7, 0));
}

TEST (Router, RemovingReportsWhetherAConnectionWent)
{
    RouterRig rig;
    auto& r = rig.router();
    ASSERT_TRUE (r.addConnection (5, 6, 0, 0, false));
    ASSERT_TRUE (r.addConnection (5, 6, 1, 1, false));

    EXPECT_FALSE (r.removeConnection ({ 5, 1 }, { 6, 0 }, false));
    EXPECT_EQ (r.getNumConnections(), 2);
    EXPECT_TRUE (r.removeConnection ({ 5, 1 }, { 6, 1 }, false));
    EXPECT_EQ (r.getNumConnections(), 1);
}

TEST (Router, NodesAreAddedOnceAndTakeTheirConnectionsWithThem)
{
    RouterRig rig;
    auto& r = rig.router();
    const auto count = r.getNumNodes();
    auto existing = r.getProcessorForNodeId (5);

    r.addNode (nullptr, 40);
    r.addNode (std::make_shared<TestProcessor>(), 0);
    r.addNode (std::make_shared<TestProcessor>(), 5);
    r.addNode (existing, 41);
    EXPECT_EQ (r.getNumNodes(), count);

    ASSERT_TRUE (r.addConnection (5, 6, 0, 0, false));
    ASSERT_TRUE (r.addConnection (7, 5, midiChannelIndex, midiChannelIndex, false));
    ASSERT_TRUE (r.addConnection (6, 8, 0, 0, false));
    const auto indexOf7 = r.getNodeIndex (7);

    r.removeNode (5);
    EXPECT_FALSE (r.hasNode (5));
    EXPECT_EQ (r.getNumConnections(), 1);
    EXPECT_EQ (r.getNodeIndex (7), indexOf7 - 1);
    EXPECT_EQ (r.getNodeIndex (hardwareInputNodeId), 0);
    EXPECT_EQ (r.getNodeIndex (hardwareOutputNodeId), 1);
}

TEST (Router, SourceZeroClearsTheDestinationChannel)
{
    RouterRig rig;
    auto& r = rig.router();
    ASSERT_TRUE (r.addConnection (5, 7, 0, 0, false));
    ASSERT_TRUE (r.addConnection (6, 7, 0, 0, false));
    ASSERT_TRUE (r.addConnection (6, 7, 1, 1, false));

    EXPECT_TRUE (r.addConnection (0, 7, 0, 0, false));
    EXPECT_EQ (r.getNumSources (7, 0), 0);
    EXPECT_EQ (r.getNumSources (7, 1), 1);
}

TEST (Router, DestinationsIntoTheListenBusAreNotCounted)
{
    RouterRig rig;
    auto& r = rig.router();
    ASSERT_TRUE (r.addConnection (5, listenBusNodeId, 0, 0, false));
    ASSERT_TRUE (r.addConnection (5, 6, 0, 0, false));
    ASSERT_TRUE (r.addConnection (5, 7, 0, 1, false));

    EXPECT_EQ (r.getNumDestinations (5, 0), 2);
    EXPECT_EQ (r.getConnectionsFrom (5, 0).size(), 3);
}
