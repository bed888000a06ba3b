/*
 * Exercises the engine's router: which connections it accepts, how nodes and connections are
 * removed, how listeners hear of changes, and how routing is captured into a PatchContainer and
 * applied back. Each test builds its own RouterRig, so no graph state passes from one test to the
 * next. Node ids 5 to 9 come from the rig, while the hardware and listen-bus nodes are used
 * without being added. Connections made with ASSERT_TRUE are the starting graph, and the EXPECT
 * lines after the operation state the rule under test. Tests that count notifications must drain
 * the message loop before reading a counter.
 */
#include "engine/AudioCore.h"
#include "engine/graph/ListenProcessor.h"
#include "engine/graph/PatchContainer.h"
#include "project/DataModule.h"
#include "support/ChangeCount.h"
#include "support/MessageLoop.h"
#include "support/TestProcessors.h"

#include <gtest/gtest.h>

using namespace AudioEngine;

namespace
{
// Refuses MIDI in both directions, so a MIDI connection at either end of it must be rejected
// whatever the other end supports.
class AudioOnlyProcessor : public TestProcessor
{
public:
    using TestProcessor::TestProcessor;
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
};

// Nodes 5 to 8 have two channels and take part in MIDI connections; node 9 is the audio-only one.
// Tests that add nodes pick ids outside this range, or first remove the node that holds the id.
struct RouterRig
{
    RouterRig()
    {
        // Fixes the hardware at two inputs and two outputs, so the tests can use hardware channels
        // 0 and 1.
        router().setHardwareChannelCounts (2, 2);

        for (auto id : { 5u, 6u, 7u, 8u })
            router().addNode (std::make_shared<TestProcessor> (2), id);

        router().addNode (std::make_shared<AudioOnlyProcessor> (2), 9);
    }

    Router& router() { return *data->getAudioCore()->getRouter(); }

    // The default initialiser runs before the constructor body, which is why the body can already
    // call router().
    DataModule::Ptr data { new DataModule (false) };
};
} // namespace

TEST (Router, LegalityRules)
{
    RouterRig rig;
    auto& r = rig.router();
    // Makes the first row below a duplicate; without it that row would be an ordinary legal
    // connection.
    ASSERT_TRUE (r.addConnection (5, 7, 0, 0, false));

    // The rows run in order on one router, and accepted ones stay in the graph. With two channels
    // per node, channel 2 is the first one out of range. The accepted rows come last, so none of
    // them can be what makes a refused row fail.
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

// Loops are judged by node, not by channel: B receives on channel 0 and sends on channel 1, yet C
// -> A still counts as closing the loop. A -> C is allowed because it runs in the same direction
// as the existing path.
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
    // False even though 5 is connected to 7 on channel 0, so hasPath and feeds answer different
    // questions and cannot replace each other.
    EXPECT_FALSE (r.hasPath (5, 7, 0));
}

TEST (Router, RemovingReportsWhetherAConnectionWent)
{
    RouterRig rig;
    auto& r = rig.router();
    ASSERT_TRUE (r.addConnection (5, 6, 0, 0, false));
    ASSERT_TRUE (r.addConnection (5, 6, 1, 1, false));

    // Both ends are in use, but by different connections: 5:1 goes to 6:1, and 6:0 is fed by 5:0.
    // Removal needs the exact pair, so nothing goes and the count stays at 2.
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

    // Four additions that must change nothing: a null processor, the id 0, an id already taken,
    // and a processor that is already in the graph under another id.
    r.addNode (nullptr, 40);
    r.addNode (std::make_shared<TestProcessor>(), 0);
    r.addNode (std::make_shared<TestProcessor>(), 5);
    r.addNode (existing, 41);
    EXPECT_EQ (r.getNumNodes(), count);

    // Two of the three connections touch node 5, one leaving it as audio and one entering it as
    // MIDI. Removing the node must take both and leave only 6 -> 8.
    ASSERT_TRUE (r.addConnection (5, 6, 0, 0, false));
    ASSERT_TRUE (r.addConnection (7, 5, midiChannelIndex, midiChannelIndex, false));
    ASSERT_TRUE (r.addConnection (6, 8, 0, 0, false));
    // Read before the removal, because 7 was added after 5 and moves down one place when 5 goes.
    // The hardware nodes keep indices 0 and 1.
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

    // A source id of 0 is a request to clear, and it reports success. Both sources of channel 0
    // go, while the connection into channel 1 of the same node stays.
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

    // Channel 0 of node 5 has three connections, one of them into the listen bus. The count leaves
    // that one out and gives 2, while getConnectionsFrom still returns all 3.
    EXPECT_EQ (r.getNumDestinations (5, 0), 2);
    EXPECT_EQ (r.getConnectionsFrom (5, 0).size(), 3);
}

namespace
{
struct RebuildCounter : GraphStructureListener
{
    int count = 0;
    void graphStructureChanged() override { ++count; }
};

} // namespace

TEST (Router, ABurstOfChangesGivesOneRebuild)
{
    RouterRig rig;
    auto& r = rig.router();
    RebuildCounter rebuilds;
    // Added twice and followed by a null: the final count of 1 also shows that a repeated listener
    // is called once and a null one is ignored.
    r.addGraphStructureListener (&rebuilds);
    r.addGraphStructureListener (&rebuilds);
    r.addGraphStructureListener (nullptr);
    // Lets anything still pending from the set-up arrive first, then zeroes the counter so that it
    // covers only the burst.
    drainMessages (20);
    rebuilds.count = 0;

    // Four connections and one node removal happen before the message loop runs again, so five
    // changes must end in one callback.
    for (int ch = 0; ch < 2; ++ch)
    {
        r.addConnection (5, 6, ch, ch, true);
        r.addConnection (6, 7, ch, ch, true);
    }

    r.removeNode (8);
    drainMessages (20);
    EXPECT_EQ (rebuilds.count, 1);
}

TEST (Router, ShrunkProcessorLosesOnlyItsNowIllegalConnections)
{
    RouterRig rig;
    auto& r = rig.router();
    auto chain = std::make_shared<TestProcessor> (4);
    r.addNode (chain, 20);

    // Outputs 0 to 3 go to hardware channels 0, 1, 0, 1, so every output of the chain is in use
    // before it shrinks.
    for (int ch = 0; ch < 4; ++ch)
        ASSERT_TRUE (r.addConnection (20, hardwareOutputNodeId, ch, ch % 2, false));

    ASSERT_TRUE (r.addConnection (5, 20, 0, 0, false));
    // Keeps four inputs but leaves two outputs. Outputs 2 and 3 become illegal, so of the five
    // connections three remain: outputs 0 and 1, and the one from node 5. The two removals
    // together give one change message.
    chain->setPlayConfigDetails (4, 2, 48000.0, 128);

    ChangeMessageCounter changes;
    r.addChangeListener (&changes);
    r.removeIllegalConnections();
    drainMessages (20);

    EXPECT_EQ (r.getNumConnections(), 3);
    EXPECT_TRUE (r.isConnected (20, 1, hardwareOutputNodeId, 1));
    EXPECT_FALSE (r.isConnected (20, 2, hardwareOutputNodeId, 0));
    EXPECT_EQ (changes.count, 1);

    r.removeIllegalConnections(); // nothing to remove: still announced
    drainMessages (20);
    EXPECT_EQ (changes.count, 2);
    // The counter is declared after the rig and so is destroyed before it; it must be detached
    // while it still exists.
    r.removeChangeListener (&changes);
}

TEST (Router, CapturedAudioPatchHasASourcePerOutputChannelAndNothingIntoTheListenBus)
{
    RouterRig rig;
    auto& r = rig.router();
    ASSERT_TRUE (r.addConnection (hardwareInputNodeId, 5, 0, 0, false));
    ASSERT_TRUE (r.addConnection (5, hardwareOutputNodeId, 1, 1, false));
    ASSERT_TRUE (r.addConnection (5, listenBusNodeId, 1, 1, false));
    ASSERT_TRUE (r.addConnection (5, 6, midiChannelIndex, midiChannelIndex, false));

    PatchContainer audio;
    r.captureAudioPatch (audio);

    int expectedSources = 0;

    // An audio patch holds one Source per output channel of each node, connected or not. Channel 0
    // of node 5 therefore has a Source with an empty connection list.
    for (auto* node : r.getNodes())
        expectedSources += node->processor->getTotalNumOutputChannels();

    EXPECT_EQ (audio.getNumSources(), expectedSources);
    EXPECT_EQ (audio.findSource (hardwareOutputNodeId, 0), nullptr); // the outputs have no outputs
    ASSERT_NE (audio.findSource (5, 0), nullptr);
    EXPECT_EQ (audio.findSource (5, 0)->connections.size(), 0);
    // Channel 1 also feeds the listen bus, but only the hardware destination is captured.
    EXPECT_EQ (audio.getNumDestinationsOf (5, 1), 1);
    EXPECT_FALSE (audio.isConnected (5, 1, listenBusNodeId, 1));
    EXPECT_FALSE (audio.isConnected (5, midiChannelIndex, 6, midiChannelIndex));

    PatchContainer midi;
    r.captureMidiPatch (midi);
    // The MIDI patch has one Source per node, including node 9, which produces no MIDI.
    EXPECT_EQ (midi.getNumSources(), r.getNumNodes());
    EXPECT_TRUE (midi.isConnected (5, midiChannelIndex, 6, midiChannelIndex));
}

TEST (Router, ApplyingAPatchReplacesTheNodesRoutingAndLeavesIsolatedNodesAlone)
{
    RouterRig rig;
    auto& r = rig.router();
    ASSERT_TRUE (r.addConnection (hardwareInputNodeId, 5, 0, 0, false));
    ASSERT_TRUE (r.addConnection (5, 6, 0, 0, false));
    ASSERT_TRUE (r.addConnection (5, 7, 1, 1, false));

    PatchContainer saved;
    // A null processor adds nothing to the patch.
    r.copyAudioConnectionsToPatch (static_cast<KsProcessorBase*> (nullptr), saved);
    EXPECT_EQ (saved.getNumSources(), 0);

    // The patch: input 1 -> 5, 5 -> 6 (ch 1), 5 -> isolated 8.
    PatchContainer patch;
    patch.addConnection (hardwareInputNodeId, 1, 5, 1);
    patch.addConnection (5, 1, 6, 1);
    patch.addConnection (5, 0, 8, 0);

    auto isolated = std::make_shared<ListenProcessor> (*rig.data);
    isolated->setIsolated (true);
    // The old node has to go first, since an id already in use is refused.
    r.removeNode (8);
    r.addNode (isolated, 8);

    r.addNode (std::make_shared<TestProcessor> (2), 10);
    ASSERT_TRUE (r.addConnection (10, 5, midiChannelIndex, midiChannelIndex, false));
    // Clears the connections on both sides of node 5 and then makes those of the patch, apart from
    // the one into the isolated node.
    r.applyAudioPatchToNode (5, patch);

    EXPECT_FALSE (r.isConnected (hardwareInputNodeId, 0, 5, 0));
    EXPECT_FALSE (r.isConnected (5, 0, 6, 0));
    EXPECT_FALSE (r.isConnected (10, midiChannelIndex, 5, midiChannelIndex)); // MIDI goes too
    EXPECT_TRUE (r.isConnected (hardwareInputNodeId, 1, 5, 1));
    EXPECT_TRUE (r.isConnected (5, 1, 6, 1));
    EXPECT_FALSE (r.isConnected (5, 0, 8, 0));
}

TEST (Router, MidiPatchAndExclusiveMidiConnections)
{
    RouterRig rig;
    auto& r = rig.router();
    ASSERT_TRUE (r.connectMidi (5, 7, false, false));
    ASSERT_TRUE (r.connectMidi (6, 7, false, false));
    // The third argument makes the connection exclusive: the sources 5 and 6 are dropped and only
    // 8 remains.
    ASSERT_TRUE (r.connectMidi (8, 7, true, false));
    EXPECT_EQ (r.getNumSources (7, midiChannelIndex), 1);

    PatchContainer patch;
    patch.addConnection (5, midiChannelIndex, 7, midiChannelIndex);
    patch.addConnection (7, midiChannelIndex, 6, midiChannelIndex);
    ASSERT_TRUE (r.addConnection (7, hardwareOutputNodeId, 0, 0, false)); // audio stays
    // Only MIDI is replaced here, unlike the audio patch, which clears MIDI as well. The link from
    // 8 goes because the patch does not list it.
    r.applyMidiPatchToNode (7, patch);

    EXPECT_FALSE (r.isConnected (8, midiChannelIndex, 7, midiChannelIndex));
    EXPECT_TRUE (r.isConnected (5, midiChannelIndex, 7, midiChannelIndex));
    EXPECT_TRUE (r.isConnected (7, midiChannelIndex, 6, midiChannelIndex));
    EXPECT_TRUE (r.isConnected (7, 0, hardwareOutputNodeId, 0));
}

TEST (Router, CopiedRoutingOfAProcessorRepeatsSharedSources)
{
    RouterRig rig;
    auto& r = rig.router();
    auto processor = std::make_shared<ListenProcessor> (*rig.data);
    // Matches the node id given below; the copy is later handed the processor rather than an id.
    processor->setProcessorId (30);
    r.addNode (processor, 30);
    ASSERT_TRUE (r.addConnection (hardwareInputNodeId, 30, 0, 0, false));
    ASSERT_TRUE (r.addConnection (hardwareInputNodeId, 30, 0, 1, false));
    ASSERT_TRUE (r.addConnection (30, 6, 0, 0, false));

    PatchContainer patch;
    r.copyAudioConnectionsToPatch (processor.get(), patch);

    // Two output Sources of 30, then one Source per incoming connection.
    EXPECT_EQ (patch.getNumSources(), 4);
    // Both inputs of 30 are fed by hardware channel 0, and each connection has its own Source with
    // one destination. The result is therefore 1 and not 2.
    EXPECT_EQ (patch.getNumDestinationsOf (hardwareInputNodeId, 0), 1);
    EXPECT_EQ (patch.getNumSourcesOf (30, 0), 1);
    EXPECT_EQ (patch.getNumSourcesOf (30, 1), 1);
    EXPECT_EQ (patch.getNumDestinationsOf (30, 0), 1);
}
