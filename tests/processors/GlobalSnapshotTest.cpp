/*
 * Checks what a global snapshot stores and brings back apart from hosted plug-ins: routing, tempo
 * and transport, the controller map, window layout and the stored form. Tests that need an engine
 * build their own rig on a test device with 4 inputs and 4 outputs, add processors under fixed
 * node ids, then capture, change and recall. Results are read from the router, the transport or
 * the samples the device puts out when told to run blocks. Storage tests pass a snapshot through
 * its binary form, and fade arithmetic is checked without an engine.
 */
#include "FadingProcessor.h"
#include "control/ControllerManager.h"
#include "control/maps/ControllerMap.h"
#include "engine/AudioCore.h"
#include "engine/graph/PatchContainer.h"
#include "processors/snapshots/GlobalSnapshot.h"
#include "processors/snapshots/GlobalSnapshotList.h"
#include "project/DataModule.h"
#include "project/Workspace.h"
#include "support/TemporarySettings.h"
#include "support/TestAudioDeviceType.h"
#include "support/TestProcessors.h"

#include <gtest/gtest.h>

using namespace AudioEngine;
using Keys = GlobalSnapshotFilter::Keys;

namespace
{
// Has to be called on the message thread; whatever the engine has posted is delivered during this
// time.
void drainMessages (int ms = 50) { juce::MessageManager::getInstance()->runDispatchLoopUntil (ms); }

// The engine on the test suite's device (4 in, 4 out), with a snapshot list.
struct SnapshotRig
{
    // The device type is added before the core is initialised, which asks for its device by name.
    // Failures are reported with EXPECT because a fatal ASSERT cannot return from a constructor.
    SnapshotRig()
    {
        core().addAudioDeviceType (std::make_unique<TestAudioDeviceType> (4, 4));
        const auto error = core().initialise (4, 4, nullptr, false, "Test Device");
        EXPECT_TRUE (error.isEmpty()) << error;
        drainMessages();
        // A plain pointer the rig does not own. The tests that run blocks need it to be set, and
        // the first one asserts that.
        device = TestAudioDevice::getLastOpened();
        data->createGlobalSnapshotList (nullptr);
    }

    AudioCore& core() { return *data->getAudioCore(); }
    Router& router() { return *core().getRouter(); }
    GraphProcessor& transport() { return *core().getGraphProcessor(); }
    GlobalSnapshotList& list() { return *data->getGlobalSnapshotList(); }

    std::unique_ptr<GlobalSnapshot> makeSnapshot() { return std::make_unique<GlobalSnapshot> (data.get(), nullptr, nullptr); }

    // Declared before the module, so the temporary settings stand before it is built and go only
    // after it is destroyed.
    TemporarySettings settings;
    DataModule::Ptr data { new DataModule (false) };
    TestAudioDevice* device = nullptr;
};

// Writes to memory in the binary form and reads back, so the result shares no data with the
// snapshot and has passed through the real encoding.
juce::ValueTree roundTrip (const GlobalSnapshot& snapshot)
{
    juce::ValueTree tree ("GlobalSnapshot");
    snapshot.saveToValueTree (tree);
    juce::MemoryOutputStream out;
    tree.writeToStream (out);
    return juce::ValueTree::readFromData (out.getData(), out.getDataSize());
}
} // namespace

// Connections with an excluded or isolated processor at either end must be neither added nor
// removed by a recall. The test changes one of each sort in both directions, next to ordinary
// connections that do have to follow the snapshot.
TEST (GlobalSnapshot, RecallLeavesExcludedAndIsolatedProcessorsConnectionsAlone)
{
    SnapshotRig rig;
    ASSERT_NE (rig.device, nullptr);
    auto& r = rig.router();

    // Nodes 5 and 6 are ordinary, 17 will be excluded by the filter, and 30 below will be
    // isolated.
    for (auto id : { 5u, 6u, 17u })
        r.addNode (std::make_shared<TestProcessor> (2), id);

    auto isolated = std::make_shared<FadingProcessor> (*rig.data);
    r.addNode (isolated, 30);

    // Each entry reads source node, source channel, destination node, destination channel.
    // addConnection wants both nodes before both channels, so the loop below rearranges them.
    const Connection atCapture[] = {
        { hardwareInputNodeId, 0, 5, 0 }, { hardwareInputNodeId, 1, 5, 1 },
        { 5, 0, 17, 0 }, { 17, 0, hardwareOutputNodeId, 0 },
        { 5, 1, 6, 1 }, { 6, 0, hardwareOutputNodeId, 1 },
        { 5, 0, 30, 0 },
    };

    for (auto& c : atCapture)
        ASSERT_TRUE (r.addConnection (c.sourceNodeId, c.destinationNodeId, c.sourceChannel, c.destinationChannel, false));

    rig.core().resumeProcessing();
    drainMessages();
    rig.device->runBlocks (3);

    auto snapshot = rig.makeSnapshot();
    snapshot->capture();
    // Set after the capture, so the stored patch still contains the connections of 17 and the
    // recall has to pass over them.
    snapshot->getFilter().setProcessorFiltered (17, true);

    // The rig changes after the capture.
    auto remove = [&r] (Connection c) { r.removeConnection ({ c.sourceNodeId, c.sourceChannel }, { c.destinationNodeId, c.destinationChannel }, false); };
    remove ({ 5, 0, 17, 0 });
    remove ({ 17, 0, hardwareOutputNodeId, 0 });
    remove ({ 5, 1, 6, 1 });
    remove ({ 5, 0, 30, 0 });
    ASSERT_TRUE (r.addConnection (6, 17, 0, 1, false));                   // into the excluded one
    ASSERT_TRUE (r.addConnection (17, hardwareOutputNodeId, 1, 0, false)); // out of the excluded one
    ASSERT_TRUE (r.addConnection (5, 6, 1, 0, false));                    // not in the snapshot
    ASSERT_TRUE (r.addConnection (6, 30, 1, 1, false));                   // into the isolated one
    // Isolation belongs to the processor itself, not to the snapshot's filter, and is switched on
    // only after the capture.
    isolated->setIsolated (true);
    drainMessages();
    rig.device->runBlocks (3);
    // The changed rig carries hardware input 1 through 5:1 and 6:0 to hardware output 1, so the
    // input's value must come out there. This shows that the silence expected after the recall is
    // its doing.
    EXPECT_FLOAT_EQ (rig.device->getLastOutputSample (1), TestAudioDevice::inputValueFor (1));

    snapshot->recall();
    drainMessages();
    rig.device->runBlocks (3);

    // Entries with 17 or 30 at one end expect the state from just before the recall, the others
    // the state at the capture.
    struct { Connection c; bool connected; const char* why; } expected[] = {
        { { hardwareInputNodeId, 0, 5, 0 }, true, "unchanged" },
        { { 5, 1, 6, 1 }, true, "restored" },
        { { 5, 1, 6, 0 }, false, "made after the capture" },
        { { 5, 0, 17, 0 }, false, "never added into the excluded processor" },
        { { 6, 0, 17, 1 }, true, "a connection into the excluded processor stays" },
        { { 17, 0, hardwareOutputNodeId, 0 }, false, "never added from the excluded processor" },
        { { 17, 1, hardwareOutputNodeId, 0 }, true, "a connection from the excluded processor stays" },
        { { 6, 1, 30, 1 }, true, "a connection into an isolated processor stays" },
        { { 5, 0, 30, 0 }, false, "never added into an isolated processor" },
    };

    for (auto& e : expected)
        EXPECT_EQ (r.isConnected (e.c.sourceNodeId, e.c.sourceChannel, e.c.destinationNodeId, e.c.destinationChannel), e.connected) << e.why;

    // The audio follows: hardware output 1 is fed by 6:0, whose input is now empty.
    EXPECT_FLOAT_EQ (rig.device->getLastOutputSample (1), 0.0f);
}

TEST (GlobalSnapshot, RoutingAspectsAreLeftAloneWhenFiltered)
{
    SnapshotRig rig;
    auto& r = rig.router();
    r.addNode (std::make_shared<TestProcessor> (2), 5);
    r.addNode (std::make_shared<TestProcessor> (2), 6);
    ASSERT_TRUE (r.addConnection (5, 6, 0, 0, false));
    // MIDI travels in the same router under a channel index of its own, so one pair of nodes can
    // hold an audio and a MIDI connection side by side.
    ASSERT_TRUE (r.addConnection (5, 6, midiChannelIndex, midiChannelIndex, false));

    auto snapshot = rig.makeSnapshot();
    snapshot->capture();
    // Node 5 is the source of both connections, so this leaves the router empty.
    r.removeNodeConnections (5);

    // The group covers the audio and the MIDI patch together; with both filtered the recall must
    // add nothing.
    snapshot->getFilter().setGroupState ("Routing", true);
    snapshot->recall();
    EXPECT_EQ (r.getNumConnections(), 0);

    // Lifts the filter for MIDI alone, so the audio connection has to stay away until its own key
    // is cleared below.
    snapshot->getFilter().setFiltered (Keys::midiPatch, false);
    snapshot->recall();
    EXPECT_TRUE (r.isConnected (5, midiChannelIndex, 6, midiChannelIndex));
    EXPECT_FALSE (r.isConnected (5, 0, 6, 0));

    snapshot->getFilter().setFiltered (Keys::audioPatch, false);
    snapshot->recall();
    EXPECT_TRUE (r.isConnected (5, 0, 6, 0));
}

TEST (GlobalSnapshot, TempoAndTransportAreRecalled)
{
    SnapshotRig rig;
    auto& transport = rig.transport();
    // An unusual tempo and metre, which cannot be mistaken for defaults or for the 120 in 4/4 set
    // later.
    transport.setTempoAndTimeSignature (98.5, 7, 8);
    transport.stop();

    auto snapshot = rig.makeSnapshot();
    snapshot->capture();
    transport.setTempoAndTimeSignature (120.0, 4, 4);
    transport.play();

    // This one key holds back tempo, metre and the play state together: the transport keeps
    // running at 120.
    snapshot->getFilter().setFiltered (Keys::tempoSync, true);
    snapshot->recall();
    EXPECT_EQ (transport.getTempo(), 120.0);
    EXPECT_TRUE (transport.isPlaying());

    snapshot->getFilter().setFiltered (Keys::tempoSync, false);
    snapshot->recall();
    EXPECT_EQ (transport.getTempo(), 98.5);
    EXPECT_EQ (transport.getTimeSignatureNumerator(), 7);
    EXPECT_EQ (transport.getTimeSignatureDenominator(), 8);
    EXPECT_FALSE (transport.isPlaying());
    EXPECT_FALSE (transport.isMidiClockActive());

    // A stored snapshot without tempo (0) stops the transport but keeps tempo and metre.
    transport.play();
    auto empty = rig.makeSnapshot();
    // A tree with nothing but its type name, so each value the snapshot reads is absent.
    empty->loadFromValueTree (juce::ValueTree ("GlobalSnapshot"));
    empty->recall();
    // Still 98.5 and 7/8 from the recall before, since a tempo of 0 is not applied.
    EXPECT_EQ (transport.getTempo(), 98.5);
    EXPECT_EQ (transport.getTimeSignatureNumerator(), 7);
    EXPECT_FALSE (transport.isPlaying());
}

TEST (GlobalSnapshot, TheControllerMapSurvivesSaveAndLoad)
{
    SnapshotRig rig;
    auto& controllers = *rig.data->getControllerManager();
    auto* mapA = controllers.getActiveMap();
    auto* mapB = controllers.addNewMap();
    ASSERT_NE (mapA, mapB);
    EXPECT_EQ (controllers.getMapById (mapB->getMapId()), mapB);

    auto snapshot = rig.makeSnapshot();
    snapshot->capture();
    // Adding the second map did not make it the active one, so the capture records the first.
    EXPECT_EQ (snapshot->getControllerMapId(), mapA->getMapId());

    controllers.setActiveMap (mapB);
    snapshot->recall();
    EXPECT_EQ (controllers.getActiveMap(), mapA);

    auto loaded = rig.makeSnapshot();
    // What is stored is the map's id, and the recall finds the map by it among those the manager
    // holds. That is why a loaded snapshot can bring back a map it never had a pointer to.
    loaded->loadFromValueTree (roundTrip (*snapshot));
    EXPECT_EQ (loaded->getControllerMapId(), mapA->getMapId());
    controllers.setActiveMap (mapB);
    loaded->recall();
    EXPECT_EQ (controllers.getActiveMap(), mapA);

    // Filtered, or stored by an older writer without the map: the map stays.
    controllers.setActiveMap (mapB);
    // Map B is active and the snapshot names A, so a recall that ignored the filter would show.
    loaded->getFilter().setGroupState ("Controllermaps", true);
    loaded->recall();
    EXPECT_EQ (controllers.getActiveMap(), mapB);

    auto older = roundTrip (*snapshot);
    // Without this property the snapshot names no map, and the recall leaves the active one alone.
    older.removeProperty ("GSmapId", nullptr);
    auto fromOlder = rig.makeSnapshot();
    fromOlder->loadFromValueTree (older);
    fromOlder->recall();
    EXPECT_EQ (controllers.getActiveMap(), mapB);
}

TEST (GlobalSnapshot, StoredFormRoundTrips)
{
    SnapshotRig rig;
    auto& r = rig.router();
    r.addNode (std::make_shared<TestProcessor> (2), 5);
    // Channel 0 goes to channel 1, so that a mix-up of the two ends would be noticed when the
    // loaded patch is checked.
    ASSERT_TRUE (r.addConnection (hardwareInputNodeId, 5, 0, 1, false));
    rig.transport().setTempoAndTimeSignature (133.25, 5, 4);

    auto snapshot = rig.makeSnapshot();
    snapshot->setName ("Chorus");
    // Set before the capture and expected after loading: a capture leaves the filter as it is.
    snapshot->getFilter().setFiltered (Keys::viewSet, true);
    snapshot->getFilter().setName ("F");
    snapshot->capture();

    const auto stored = roundTrip (*snapshot);
    const char* order[] = { "Workspace", "MidiPatch", "AudioPatch", "TempoAndSync", "Chains", "Plugins", "GlobalSnapshotFilter" };
    // Fatal on purpose, since the loop below takes exactly seven children. Their order is part of
    // the stored form.
    ASSERT_EQ (stored.getNumChildren(), 7);

    for (int i = 0; i < 7; ++i)
        EXPECT_TRUE (stored.getChild (i).hasType (order[i])) << order[i];

    EXPECT_EQ (stored.getPropertyName (0).toString(), "GSid");
    EXPECT_EQ (stored.getPropertyName (1).toString(), "GSname");
    EXPECT_EQ (stored.getPropertyName (2).toString(), "GSupdateTime");

    auto loaded = rig.makeSnapshot();
    loaded->loadFromValueTree (stored);
    EXPECT_EQ (loaded->getId(), snapshot->getId());
    EXPECT_EQ (loaded->getName(), "Chorus");
    EXPECT_EQ (loaded->getUpdateTime(), snapshot->getUpdateTime());
    EXPECT_EQ (loaded->getTempo(), 133.25);
    EXPECT_EQ (loaded->getTimeSigNumerator(), 5);
    EXPECT_EQ (loaded->getTimeSigDenominator(), 4);
    EXPECT_TRUE (loaded->getFilter().isFiltered (Keys::viewSet));
    EXPECT_EQ (loaded->getFilter().getName(), "F");
    // No view set was stored, which reads as -1.
    EXPECT_EQ (loaded->getWorkspace().getStoredViewSetId(), -1);
    EXPECT_TRUE (loaded->getAudioPatch().isConnected (hardwareInputNodeId, 0, 5, 1));
    EXPECT_EQ (loaded->getAudioPatch().getNumSources(), snapshot->getAudioPatch().getNumSources());
    EXPECT_EQ (loaded->getMidiPatch().getNumSources(), snapshot->getMidiPatch().getNumSources());
    // Writing the loaded snapshot again must give the same tree, which also covers stored values
    // that the getters above do not ask for.
    EXPECT_TRUE (roundTrip (*loaded).isEquivalentTo (stored));

    // Loading twice does not pile up connections.
    loaded->loadFromValueTree (stored);
    EXPECT_EQ (loaded->getAudioPatch().getNumSources(), snapshot->getAudioPatch().getNumSources());

    // Ids above 2147483647 are written positive and read back to the same 32 bits.
    auto high = stored.createCopy();
    // As a signed 32-bit number these bits would be -294967296, so the id is held as 64 bits in
    // the tree and as an unsigned number in the snapshot.
    high.setProperty ("GSid", (juce::int64) 4000000000LL, nullptr);
    loaded->loadFromValueTree (high);
    EXPECT_EQ (loaded->getId(), 4000000000u);
    EXPECT_EQ ((juce::int64) roundTrip (*loaded)["GSid"], 4000000000LL);
}

TEST (GlobalSnapshot, WindowLayoutFollowsTheFilterWithoutAUserInterface)
{
    SnapshotRig rig;
    auto snapshot = rig.makeSnapshot();
    snapshot->capture();

    // No window manager stands yet: every combination recalls without harm.
    for (auto workspace : { false, true })
        for (auto viewSet : { false, true })
        {
            snapshot->getFilter().setFiltered (Keys::workspace, workspace);
            snapshot->getFilter().setFiltered (Keys::viewSet, viewSet);
            // There is nothing to compare: each of the four combinations just has to return.
            snapshot->recall();
        }

    Workspace stored (nullptr);
    stored.setId (-5);
    stored.setName ("Stage");
    juce::ValueTree tree ("Workspace");
    stored.saveToValueTree (tree);
    // The id -5 is written as its unsigned 32-bit value, 4294967296 - 5 = 4294967291, and loading
    // turns it back into -5.
    EXPECT_EQ ((juce::int64) tree["WorkspaceId"], 4294967291LL);

    Workspace loaded (nullptr);
    loaded.loadFromValueTree (tree);
    EXPECT_EQ (loaded.getId(), -5);
    EXPECT_EQ (loaded.getName(), "Stage");
    // The layout child is written even when the workspace has no window to describe.
    EXPECT_TRUE (tree.getChildWithName ("DockablePanelLayout").isValid());
}

TEST (GlobalSnapshot, FadeIncrementsReachTheStoredValueOnTheLastTick)
{
    // The increment is the signed distance divided by the number of 5 ms ticks, at least one: -20
    // ms also counts as a single tick. A time of 0 is the exception and yields the stored value
    // itself, 0.7, not the distance of 0.5.
    struct { double stored, present; juce::int64 ms; float increment; } cases[] = {
        { 0.7, 0.2, 1000, 0.0025f }, // 0.5 over 200 ticks
        { 0.2, 0.7, 1000, -0.0025f },
        { 0.5, 0.5, 1000, 0.0f },    // already there
        { 0.7, 0.2, 0, 0.7f },       // recalled at once; the step is never taken
        { 0.7, 0.2, 1, 0.5f },       // shorter than a tick: one step
        { 0.7, 0.2, 4, 0.5f },
        { 0.7, 0.2, 5, 0.5f },
        { 0.7, 0.2, 12, 0.25f },     // 2 ticks (integer division)
        { 0.7, 0.2, -20, 0.5f },
    };

    for (auto& c : cases)
        EXPECT_NEAR (GlobalSnapshot::fadeIncrement (c.stored, c.present, c.ms), c.increment, 1.0e-7) << c.ms << " ms";

    // Stepping by it, as the plug-in snapshot's fade step does, arrives on the last tick.
    for (juce::int64 ms : { 1, 3, 5, 999, 1000 })
    {
        const auto step = GlobalSnapshot::fadeIncrement (0.7, 0.2, ms);
        double value = 0.2;

        // Counts ticks the same way as the increment does: 999 ms gives 199 ticks, and 1 or 3 ms
        // gives 0, raised to one.
        for (juce::int64 tick = 0; tick < juce::jmax ((juce::int64) 1, ms / 5); ++tick)
            value += step;

        // The tolerance is wider than in the table above because rounding adds up over as many as
        // 200 steps.
        EXPECT_NEAR (value, 0.7, 1.0e-5) << ms << " ms";
    }
}

TEST (GlobalSnapshot, TheStateSnapshotIsRecalledThroughTheListAndCleared)
{
    SnapshotRig rig;
    rig.transport().setTempoAndTimeSignature (90.0, 3, 4);
    auto state = rig.makeSnapshot();
    state->capture();
    const auto stored = roundTrip (*state);

    rig.transport().setTempoAndTimeSignature (140.0, 4, 4);
    auto loaded = rig.makeSnapshot();
    loaded->loadFromValueTree (stored);
    // The list accepts a snapshot that is not among its own: it becomes the current one, yet its
    // index stays -1.
    rig.list().recallSnapshot (loaded.get());
    EXPECT_EQ (rig.list().getCurrentSnapshot(), loaded.get());
    EXPECT_EQ (loaded->getIndex(), -1);
    // Only the mark as current goes. The recalled tempo of 90 stays in force.
    rig.list().clearCurrentSnapshot();
    EXPECT_FALSE (loaded->isCurrent());
    EXPECT_EQ (rig.transport().getTempo(), 90.0);

    // Through the list, for those that hold the snapshot alone.
    rig.transport().setTempo (100.0);
    // The same as asking the list: the settings come back and the snapshot becomes current again.
    loaded->recallThroughList();
    EXPECT_EQ (rig.transport().getTempo(), 90.0);
    EXPECT_EQ (rig.list().getCurrentSnapshot(), loaded.get());
    // The list does not own this snapshot, so on destruction the list has to forget it, or its
    // current snapshot would point at freed memory.
    loaded.reset();
    EXPECT_EQ (rig.list().getCurrentSnapshot(), nullptr);
}
