/*
 * Checks how a container of connections, grouped into Sources by node and channel, answers
 * queries, notifies listeners and passes through a ValueTree. Each test fills a container of its
 * own, either through addConnection, which merges repeats, or through appendSource and
 * readFromValueTree, which do not. Those two ways of filling explain the differing counts.
 */
#include "engine/graph/PatchContainer.h"
#include "support/ChangeCount.h"

#include <gtest/gtest.h>

namespace
{
// Change messages arrive through the message loop, and pending ones from the same broadcaster
// merge into one. Without a run of the loop between two changes, a listener would count them as
// one.
void drain() { juce::MessageManager::getInstance()->runDispatchLoopUntil (10); }
} // namespace

TEST (PatchContainer, AddingAStoredConnectionAgainAddsNothingButStillNotifies)
{
    PatchContainer patch;
    ChangeMessageCounter changes;
    patch.addChangeListener (&changes);

    patch.addConnection (5, 0, 2, 1);
    drain();
    patch.addConnection (5, 0, 2, 1);
    drain();

    EXPECT_EQ (changes.count, 2);
    EXPECT_EQ (patch.getNumSources(), 1);
    EXPECT_EQ (patch.getNumDestinationsOf (5, 0), 1);
    // The counter is declared after the patch and so destroyed before it; removing it keeps the
    // patch from holding a dangling listener.
    patch.removeChangeListener (&changes);
}

TEST (PatchContainer, QueriesOverRepeatedSources)
{
    // As the router's copy of a processor's routing gives: two inputs fed by
    // the same hardware channel make two Sources with that node and channel.
    PatchContainer patch;
    patch.appendSource (1, 0)->addConnection (1, 0, 7, 0);
    patch.appendSource (1, 0)->addConnection (1, 0, 7, 1);
    patch.appendSource (3, 0)->addConnection (3, 0, 7, 1);

    // Both Sources for node 1, channel 0 hold one destination, yet the answer is 1, not 2: the
    // destinations of repeated Sources are not summed.
    EXPECT_EQ (patch.getNumDestinationsOf (1, 0), 1);
    EXPECT_EQ (patch.getNumSourcesOf (7, 0), 1);
    // This search does span the Sources: the second and the third each feed channel 1 of node 7.
    EXPECT_EQ (patch.getNumSourcesOf (7, 1), 2);
    EXPECT_TRUE (patch.isConnected (3, 0, 7, 1));
    EXPECT_EQ (patch.findConnectionTo (7, 1)->sourceNodeId, 1u);
    EXPECT_EQ (patch.findConnectionFrom (3, 0)->destinationChannel, 1);
    EXPECT_EQ (patch.findConnectionFrom (9, 0), nullptr);

    patch.removeConnectionTo (7, 1, false); // only the first match
    EXPECT_EQ (patch.getNumSourcesOf (7, 1), 1);
    EXPECT_TRUE (patch.isConnected (3, 0, 7, 1));
}

TEST (PatchContainer, TreeFormatAndRoundTrip)
{
    PatchContainer patch;
    patch.addConnection (5, 0, 2, 1);
    // Both node ids exceed 2147483647, so a signed 32-bit step on the way would turn them
    // negative.
    patch.addConnection (3000000000u, 4096, 4000000000u, 4096);

    juce::ValueTree tree ("AudioPatch");
    patch.writeToValueTree (tree);

    ASSERT_EQ (tree.getNumChildren(), 2);
    auto outputs = tree.getChild (0);
    EXPECT_EQ (outputs.getType().toString(), "outputs");
    EXPECT_EQ ((juce::int64) outputs["nodeId"], 5);
    EXPECT_EQ ((int) outputs["channelId"], 0);
    auto point = outputs.getChild (0);
    EXPECT_EQ (point.getType().toString(), "point");
    EXPECT_EQ ((juce::int64) point["outputNodeId"], 5);
    EXPECT_EQ ((int) point["outputChannelId"], 0);
    EXPECT_EQ ((juce::int64) point["inputNodeId"], 2);
    EXPECT_EQ ((int) point["inputChannelId"], 1);
    EXPECT_TRUE (point.hasProperty ("isMidi"));
    EXPECT_EQ ((juce::int64) tree.getChild (1)["nodeId"], 3000000000LL);

    // Through the binary stream, as projects store it.
    juce::MemoryOutputStream out;
    tree.writeToStream (out);
    auto reread = juce::ValueTree::readFromData (out.getData(), out.getDataSize());

    PatchContainer copy;
    copy.readFromValueTree (reread);
    EXPECT_TRUE (copy.isConnected (5, 0, 2, 1));
    EXPECT_TRUE (copy.isConnected (3000000000u, 4096, 4000000000u, 4096));

    copy.readFromValueTree (reread); // not emptied first: everything twice
    // Two Sources from the first read plus two from the second.
    EXPECT_EQ (copy.getNumSources(), 4);
}

TEST (PatchContainer, DamagedTreeReadsAsZeros)
{
    // Neither type name matches what writeToValueTree produces, and the child is still read. The
    // absent nodeId and the non-numeric channelId convert to 0, as do the four missing properties
    // of the point, which leaves one connection from 0, 0 to 0, 0.
    juce::ValueTree tree ("MidiPatch");
    juce::ValueTree outputs ("something");
    outputs.setProperty ("channelId", "not a number", nullptr);
    outputs.appendChild (juce::ValueTree ("point"), nullptr);
    tree.appendChild (outputs, nullptr);

    PatchContainer patch;
    patch.readFromValueTree (tree);
    ASSERT_EQ (patch.getNumSources(), 1);
    EXPECT_EQ (patch.getSource (0)->nodeId, 0u);
    EXPECT_TRUE (patch.isConnected (0, 0, 0, 0));
}
