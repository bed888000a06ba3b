/*
 * Checks that a controller keeps its settings when it is written to a value tree, read back from
 * one, or carried through a file. makeSetUpController builds a controller with known values and
 * savedTree turns it into a tree, so that a second controller can be loaded and compared with the
 * first. Other tests build small trees by hand to pin down how loadState treats children that are
 * absent or extra. In the file tests a failure has to show in rig.alerts and leave the controller
 * list, or whatever stood on disk, as it was.
 */
#include "ControllerRig.h"
#include "control/maps/ControllerFile.h"
#include "control/maps/ControllerMapPreset.h"

#include <gtest/gtest.h>

namespace
{
// A controller with two controls and one preset, as the user would have set it up.
TestController& makeSetUpController (ControllerRig& rig, ProcessorChain& chain)
{
    auto& controller = rig.addController (2);
    controller.setName ("Desk");
    controller.getControl (1)->setName ("Fader 2");
    controller.getControl (1)->setControlStyle (KsControl::fader);
    controller.getPingSender().setMessageType (1);
    controller.getPingSender().setStartValue (0.5f);

    // The assignment has to be in the active map before capture() runs: the reload test reads
    // ParentControllerId from the preset's first assignment, and an empty preset would give it
    // nothing to compare.
    rig.activeMap().addAssignment (controller.getControl (0), chain.getControllableId(), 0x3001);
    auto* preset = controller.getMapPresetList()->newPreset();
    preset->setName ("Chain layout");
    preset->capture (controller, rig.activeMap(), chain);
    return controller;
}

juce::ValueTree savedTree (KsController& controller)
{
    juce::ValueTree tree ("HardwareController");
    controller.saveState (tree);
    return tree;
}

// Writes the tree's binary form straight to disk without going through saveToFile, so a test can
// store a tree it has altered by hand.
void writeBytes (const juce::File& file, const juce::ValueTree& tree)
{
    juce::MemoryOutputStream out;
    tree.writeToStream (out);
    file.replaceWithData (out.getData(), out.getDataSize());
}
} // namespace

TEST (ControllerFile, ControllerTreeHoldsItsKeysInOrder)
{
    ControllerRig rig;
    auto chain = rig.makeChain ("A");
    auto tree = savedTree (makeSetUpController (rig, *chain));

    ASSERT_GE (tree.getNumProperties(), 3);
    EXPECT_EQ (tree.getPropertyName (0).toString(), "ControllerName");
    EXPECT_EQ (tree.getPropertyName (1).toString(), "ControllerType");
    EXPECT_EQ (tree.getPropertyName (2).toString(), "uID");
    EXPECT_EQ (tree["ControllerType"].toString(), "Test Controller");
    EXPECT_TRUE (tree["uID"].isInt64());

    ASSERT_EQ (tree.getNumChildren(), 3);
    EXPECT_TRUE (tree.getChild (0).hasType ("Controls"));
    EXPECT_EQ (tree.getChild (0).getNumChildren(), 2);
    EXPECT_TRUE (tree.getChild (0).getChild (0).hasType ("HardwareControl"));
    EXPECT_TRUE (tree.getChild (1).hasType ("MapPresets"));
    EXPECT_TRUE (tree.getChild (1).getChildWithName ("Presets").getChild (0).hasType ("MapPreset"));

    // Property names are compared by position, so a key written out of turn fails the loop even
    // though a lookup by name would still find it.
    const auto pinger = tree.getChild (2);
    ASSERT_TRUE (pinger.hasType ("Pinger"));
    const char* keys[] = { "PingEnabled", "PingInterval", "MessageType", "StartValue", "Count" };

    for (int i = 0; i < 5; ++i)
        EXPECT_EQ (pinger.getPropertyName (i).toString(), keys[i]);
}

TEST (ControllerFile, ReloadingKeepsTheStoredUidOnlyWithoutNewIds)
{
    ControllerRig rig;
    auto chain = rig.makeChain ("A");
    auto& original = makeSetUpController (rig, *chain);
    const auto tree = savedTree (original);

    for (bool newIds : { false, true })
    {
        SCOPED_TRACE (newIds ? "new ids" : "stored ids");
        // A fresh controller for each pass, because loadState appends controls: reusing one would
        // give 4 on the second pass instead of 2.
        TestController loaded (rig.data.get());
        // Read before loading, since the pass with stored ids overwrites it.
        const auto ownUid = loaded.getUid();
        loaded.loadState (tree, newIds);

        EXPECT_EQ (loaded.getUid(), newIds ? ownUid : original.getUid());
        EXPECT_EQ (loaded.getName(), "Desk");
        ASSERT_EQ (loaded.getNumControls(), 2);
        EXPECT_EQ (loaded.getControl (1)->getName(), "Fader 2");
        EXPECT_EQ (loaded.getControl (1)->getControlStyle(), KsControl::fader);
        EXPECT_EQ (loaded.getControl (1)->getId(), original.getControl (1)->getId());
        EXPECT_EQ (loaded.getPingSender().getMessageType(), 1);
        EXPECT_FLOAT_EQ (loaded.getPingSender().getStartValue(), 0.5f);

        // The preset's assignments point at the loading controller.
        auto* preset = loaded.getMapPresetList()->getPreset (0);
        ASSERT_NE (preset, nullptr);
        EXPECT_EQ (preset->getName(), "Chain layout");
        EXPECT_EQ (preset->getTypeId(), "ProcessorChain");
        // With stored ids the two controllers share one uid anyway; with new ids they differ, so
        // this shows that the assignment follows the loading controller and not the saved one.
        EXPECT_EQ ((juce::int64) preset->getAssignmentsTree().getChild (0)["ParentControllerId"], (juce::int64) loaded.getUid());
    }
}

TEST (ControllerFile, ATreeWithoutControlsReadsEveryChildAsAControlAndLoadingAppends)
{
    ControllerRig rig;
    TestController controller (rig.data.get());

    juce::ValueTree old ("HardwareController");
    old.appendChild (juce::ValueTree ("HardwareControl").setProperty ("Name", "Knob", nullptr), nullptr);
    old.appendChild (juce::ValueTree ("MapPresets"), nullptr);

    // The tree has two children and no "Controls", so both become controls, the "MapPresets" one
    // included.
    controller.loadState (old, true);
    EXPECT_EQ (controller.getNumControls(), 2);
    EXPECT_EQ (controller.getMapPresetList()->getNumPresets(), 0);

    // The controls already there are not cleared before a load, so the same two children are added
    // again: 2 + 2 = 4.
    controller.loadState (old, true);
    EXPECT_EQ (controller.getNumControls(), 4);
}

TEST (ControllerFile, PingSettingsLoadAndOnlyTheOwnPingSenderSendsAPing)
{
    ControllerRig rig;
    TestController controller (rig.data.get());

    juce::ValueTree tree ("HardwareController");
    tree.appendChild (juce::ValueTree ("Pinger").setProperty ("PingEnabled", true, nullptr).setProperty ("PingInterval", 2000, nullptr), nullptr);
    controller.loadState (tree, true);
    EXPECT_TRUE (controller.getPingSender().isEnabled());
    EXPECT_EQ (controller.getPingSender().getTimerInterval(), 2000);

    // Without a "Pinger" a running ping keeps running.
    controller.loadState (juce::ValueTree ("HardwareController"), true);
    EXPECT_TRUE (controller.getPingSender().isEnabled());

    juce::ChangeBroadcaster stranger;
    controller.changeListenerCallback (&stranger);
    EXPECT_EQ (controller.pings, 0);
    // One tick is made by hand instead of waiting for the timer. A change message is delivered
    // asynchronously, so it is dispatched here at once; without that the count would still be 0.
    controller.getPingSender().timerCallback();
    controller.getPingSender().dispatchPendingMessages();
    EXPECT_EQ (controller.pings, 1);
}

// A stored interval of 0 or a few milliseconds would fire the ping (and a
// network message) every millisecond; it is raised to the shortest interval
// the settings offer, and a longer one is kept as it is.
TEST (ControllerFile, StoredPingIntervalsBelowTheShortestAreRaisedToIt)
{
    ControllerRig rig;
    const std::pair<int, int> cases[] = { { 0, 200 }, { -40, 200 }, { 3, 200 }, { 200, 200 }, { 750, 750 } };

    for (const auto& [stored, expected] : cases)
    {
        TestController controller (rig.data.get());
        juce::ValueTree tree ("HardwareController");
        tree.appendChild (juce::ValueTree ("Pinger").setProperty ("PingEnabled", true, nullptr).setProperty ("PingInterval", stored, nullptr), nullptr);
        controller.loadState (tree, true);

        // The setting and the live timer are checked separately, as raising one alone would leave
        // the other at the stored value.
        EXPECT_EQ (controller.getPingSender().getInterval(), expected) << stored;
        EXPECT_EQ (controller.getPingSender().getTimerInterval(), expected) << stored;
        controller.getPingSender().stop();
    }
}

TEST (ControllerFile, AFileRoundTripsThroughTheManagerWithANewUid)
{
    ControllerRig rig;
    auto chain = rig.makeChain ("A");
    auto& original = makeSetUpController (rig, *chain);
    juce::TemporaryFile temp (".ctrl2");
    const auto file = temp.getFile();

    // Saving over a longer file of other content replaces it completely.
    file.replaceWithData (juce::MemoryBlock (100000, true).getData(), 100000);
    ASSERT_TRUE (original.saveToFile (file));

    juce::String error;
    const auto tree = ControllerFile::read (file, error);
    ASSERT_TRUE (tree.isValid()) << error;
    EXPECT_TRUE (tree.hasType ("KSController"));

    auto* loaded = rig.manager().loadControllerFromFile (file);
    ASSERT_NE (loaded, nullptr);
    EXPECT_EQ (rig.manager().getNumControllers(), 2);
    // The original is still in the manager, so keeping the stored uid would leave two controllers
    // that a lookup by uid could not tell apart.
    EXPECT_NE (loaded->getUid(), original.getUid());
    EXPECT_EQ (loaded->getName(), "Desk");
    EXPECT_EQ (loaded->getNumControls(), 2);
    EXPECT_TRUE (rig.alerts.isEmpty());
}

TEST (ControllerFile, ABadFileAddsNothingAndSaysSo)
{
    ControllerRig rig;
    auto& source = rig.addController (1);
    juce::ValueTree good ("KSController");
    source.saveState (good);
    juce::TemporaryFile temp (".ctrl2");
    const auto file = temp.getFile();

    auto withProperty = [&good] (const char* key, juce::var value)
    {
        // A ValueTree is a handle to shared data, so a plain copy would still change good itself.
        // createCopy keeps one case's bad value out of the next case and out of the final check.
        auto t = good.createCopy();
        t.setProperty (key, value, nullptr);
        return t;
    };

    auto withControlId = [&good] (juce::var value)
    {
        auto t = good.createCopy();
        // getChild returns a handle to the node inside t, so setting the property on this
        // temporary changes t. The source controller has one control, which makes index 0 valid.
        t.getChildWithName ("Controls").getChild (0).setProperty ("id", value, nullptr);
        return t;
    };

    struct Case
    {
        const char* what;
        std::function<void()> write;
        const char* told; // part of the message the user sees
    };

    // Each writer runs when the loop calls it, so the cases take turns with one file. In the id
    // case the cast comes before the shift: 1 << 40 needs 64 bits, and its low 32 bits are all
    // zero, so cutting it down would silently give id 0.
    const Case cases[] = {
        { "not a value tree", [&] { file.replaceWithText ("<KSController/>"); }, "damaged" },
        { "truncated", [&] { juce::MemoryOutputStream out; good.writeToStream (out); file.replaceWithData (out.getData(), out.getDataSize() / 2); }, "damaged" },
        { "another kind of tree", [&] { writeBytes (file, juce::ValueTree ("PluginSnapshot")); }, "not a controller" },
        { "unknown controller type", [&] { writeBytes (file, withProperty ("ControllerType", "Theremin")); }, "Theremin" },
        { "port above 65535", [&] { writeBytes (file, withProperty ("OSCInPort", 70000)); }, "OSCInPort" },
        { "negative port", [&] { writeBytes (file, withProperty ("OSCOutPort", -1)); }, "OSCOutPort" },
        { "control id beyond 32 bits", [&] { writeBytes (file, withControlId ((juce::int64) 1 << 40)); }, "\"id\"" },
        { "control id that is no number", [&] { writeBytes (file, withControlId ("seven")); }, "\"id\"" },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        rig.alerts.clear();
        c.write();
        EXPECT_EQ (rig.manager().loadControllerFromFile (file), nullptr);
        EXPECT_EQ (rig.manager().getNumControllers(), 1);
        ASSERT_EQ (rig.alerts.size(), 1);
        EXPECT_TRUE (rig.alerts[0].contains (c.told)) << rig.alerts[0];
    }

    // The unchanged tree loads: the cases above fail for their own reason.
    writeBytes (file, good);
    EXPECT_NE (rig.manager().loadControllerFromFile (file), nullptr);
}

// Saving used to delete the old file first, write in place and report
// nothing: a failed write lost the previous file and told nobody.
TEST (ControllerFile, AFailedSaveIsShownAndLeavesWhatStoodThere)
{
    ControllerRig rig;
    auto& controller = rig.addController (1);
    juce::TemporaryFile tempFolder;
    const auto folder = tempFolder.getFile();
    ASSERT_TRUE (folder.createDirectory());

    // The parent folder "missing" does not exist, so the write cannot succeed. The alerts are not
    // cleared in between, so the second failure below brings their number to 2.
    EXPECT_FALSE (controller.saveToFile (folder.getChildFile ("missing/desk.ctrl2")));
    EXPECT_EQ (rig.alerts.size(), 1);

    // A folder where the file should go keeps what it holds.
    const auto blocking = folder.getChildFile ("desk.ctrl2");
    ASSERT_TRUE (blocking.createDirectory());
    ASSERT_TRUE (blocking.getChildFile ("notes.txt").replaceWithText ("kept"));
    EXPECT_FALSE (controller.saveToFile (blocking));
    EXPECT_EQ (rig.alerts.size(), 2);
    EXPECT_EQ (blocking.getChildFile ("notes.txt").loadFileAsString(), "kept");
    // The temporary name became a folder with content, which plain file deletion does not remove,
    // so it is cleared before tempFolder goes out of scope.
    folder.deleteRecursively();
}
