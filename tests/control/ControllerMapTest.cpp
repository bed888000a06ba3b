/*
 * Exercises a controller map through a rig of real chains, a gain plug-in and test controllers,
 * with no audio device. An assignment ties a control to a parameter of a controllable, named by
 * its id, and carries a transform with settings of its own. Tests build assignments in the rig's
 * active map, then save, reload, spread or remove them and read the result back through the
 * lookups. The rig owns the model, so maps and controls taken from it are valid only while it
 * lives.
 */
#include "ControllerRig.h"
#include "control/maps/ControllerMapPreset.h"

#include <gtest/gtest.h>

namespace
{
// Counts the change messages a broadcaster delivers.
struct ChangeCounter : juce::ChangeListener
{
    // Registers for as long as the counter lives, so the broadcaster must outlive it. Tests
    // declare the counter after the rig, which makes it go first.
    explicit ChangeCounter (juce::ChangeBroadcaster& b) : broadcaster (b) { broadcaster.addChangeListener (this); }
    ~ChangeCounter() override { broadcaster.removeChangeListener (this); }
    void changeListenerCallback (juce::ChangeBroadcaster*) override { ++count; }

    // Change messages are asynchronous and several pending ones merge into one. Forcing them out
    // here makes the count current without a message loop, but it counts deliveries, not changes.
    int delivered()
    {
        broadcaster.dispatchPendingMessages();
        return count;
    }

    juce::ChangeBroadcaster& broadcaster;
    int count = 0;
};

} // namespace

TEST (ControllerMap, StoredTreeHoldsEveryAssignmentKeyAndReloadsIntoAnotherMap)
{
    ControllerRig rig;
    auto chain = rig.makeChain ("Vocals");
    auto& controller = rig.addController();
    auto& map = rig.activeMap();

    auto* a = map.addAssignment (controller.getControl (0), idOf (*chain), 0x3001);
    ASSERT_NE (a, nullptr);
    a->getTransform()->setMaxOpValue (0.75f);
    map.setSelectMode (idOf (*chain), true, true);
    map.setName ("Live");

    juce::ValueTree tree ("HardwareCtrlMap");
    map.saveState (tree);

    EXPECT_EQ (tree["Name"].toString(), "Live");
    // isInt64 looks at the stored type itself: an int or a string of the same value would fail
    // here.
    EXPECT_TRUE (tree["mapId"].isInt64());
    const auto stored = tree.getChildWithName ("Assignments").getChild (0);
    // getChild gives an invalid tree when the list is missing or empty, so this one check covers
    // those cases before the properties are read.
    ASSERT_TRUE (stored.hasType ("Assignment"));
    EXPECT_EQ ((juce::int64) stored["ParentControllerId"], (juce::int64) controller.getUid());
    EXPECT_EQ ((juce::int64) stored["ControllerId"], (juce::int64) controller.getControl (0)->getId());
    EXPECT_EQ (stored["ControllableId"].toString(), idOf (*chain));
    EXPECT_EQ ((int) stored["ParameterId"], 0x3001);
    EXPECT_TRUE ((bool) stored["selectMode"]);
    EXPECT_TRUE (stored.getChildWithName ("Transform").isValid());

    auto* copy = rig.manager().addNewMap();
    copy->loadState (tree, true);
    EXPECT_EQ (copy->getName(), "Live");
    // Loading with true takes over the stored id, so two maps of this manager now share it.
    EXPECT_EQ (copy->getMapId(), map.getMapId());
    ASSERT_EQ (copy->getNumAssignments(), 1);
    EXPECT_FLOAT_EQ (copy->getAssignment (0)->getTransform()->getMaxOpValue(), 0.75f);
    EXPECT_TRUE (copy->getSelectMode (idOf (*chain)));
}

TEST (ControllerMap, TheSameTripleTwiceKeepsOneAssignmentWithoutAChangeMessage)
{
    ControllerRig rig;
    auto chain = rig.makeChain ("Vocals");
    auto& controller = rig.addController();
    auto& map = rig.activeMap();

    auto* first = map.addAssignment (controller.getControl (0), idOf (*chain), 0x3001);
    // Made after the first add, so that only the repeated one is measured.
    ChangeCounter changes (map);
    auto* second = map.addAssignment (controller.getControl (0), idOf (*chain), 0x3001);

    EXPECT_EQ (first, second);
    EXPECT_EQ (map.getNumAssignments(), 1);
    EXPECT_EQ (changes.delivered(), 0);

    // In a stored map the second copy only loads its transform into the first.
    juce::ValueTree tree ("HardwareCtrlMap");
    map.saveState (tree);
    auto list = tree.getChildWithName ("Assignments");
    // A ValueTree is a handle to shared data and a node has one parent. Without the deep copy, the
    // edit below would change the first entry too and there would be no second one to append.
    auto twin = list.getChild (0).createCopy();
    twin.getChildWithName ("Transform").setProperty ("MaxOpValue", 0.25, nullptr);
    list.appendChild (twin, nullptr);

    auto* loaded = rig.manager().addNewMap();
    loaded->loadState (tree, false);
    ASSERT_EQ (loaded->getNumAssignments(), 1);
    // The list holds the unchanged entry first and the 0.25 twin second, so 0.25 shows that the
    // later entry wins.
    EXPECT_FLOAT_EQ (loaded->getAssignment (0)->getTransform()->getMaxOpValue(), 0.25f);
}

TEST (ControllerMap, LoadingDropsAssignmentsOfMissingControlsAndKeepsThoseOfMissingControllables)
{
    ControllerRig rig;
    auto kept = rig.makeChain ("Kept");
    auto gone = rig.makeChain ("Gone");
    auto& staying = rig.addController();
    auto& leaving = rig.addController();
    auto& map = rig.activeMap();

    // Three cases by index: at 0 both ends survive, at 1 the chain goes, at 2 the controller goes.
    // Loading then yields one live assignment, and saving again yields two entries.
    map.addAssignment (staying.getControl (0), idOf (*kept), 0x3001);
    map.addAssignment (staying.getControl (1), idOf (*gone), 0x3001);
    map.addAssignment (leaving.getControl (0), idOf (*kept), 0x3002);
    map.setSelectMode (idOf (*gone), true, true);

    juce::ValueTree tree ("HardwareCtrlMap");
    // Saved while everything still exists, so the tree names the chain and the controller that are
    // removed next.
    map.saveState (tree);

    // Taken now because the pointer is null after the reset below.
    const auto goneId = idOf (*gone);
    auto* chains = rig.data->getAudioCore()->getChainManager();
    // Stands in for the user, so that a question asked during the removal is answered with yes and
    // no dialog is needed.
    chains->askYesNo = [] (const juce::String&, const juce::String&) { return true; };
    chains->removeChain (gone.get());
    // Gives up the test's own share of the chain, which would otherwise keep it alive after its
    // removal from the manager.
    gone.reset();
    rig.manager().removeController (&leaving);

    auto* loaded = rig.manager().addNewMap();
    loaded->loadState (tree, true);

    ASSERT_EQ (loaded->getNumAssignments(), 1);
    EXPECT_EQ (loaded->getAssignment (0)->getControllableId(), idOf (*kept));
    EXPECT_EQ (loaded->getAssignment (0)->getControl().get(), staying.getControl (0));
    // The flag of a dropped assignment's controllable is still taken over.
    EXPECT_TRUE (loaded->getSelectMode (goneId));

    // The assignment of a controllable that is not here (as a plug-in that is
    // not installed) is kept and saved again; that of a missing control is not.
    juce::ValueTree saved ("HardwareCtrlMap");
    loaded->saveState (saved);
    const auto assignments = saved.getChildWithName ("Assignments");
    ASSERT_EQ (assignments.getNumChildren(), 2);
    // The live assignment is written first and the unresolved one after it, at index 1 as in the
    // first tree. The comparison is deep, so its transform must survive unchanged as well.
    EXPECT_TRUE (assignments.getChild (1).isEquivalentTo (tree.getChildWithName ("Assignments").getChild (1)));
}

TEST (ControllerMap, ApplyToAllOnAChainGivesEveryChainTheSourceControlsAndOnlyIfSelected)
{
    ControllerRig rig;
    auto source = rig.makeChain ("A");
    auto b = rig.makeChain ("B");
    auto c = rig.makeChain ("C");
    auto& controller = rig.addController (3);
    auto& map = rig.activeMap();

    auto* a1 = map.addAssignment (controller.getControl (0), idOf (*source), 0x3001);
    map.addAssignment (controller.getControl (1), idOf (*source), 0x3002);
    a1->getTransform()->setReverse (true);
    map.addAssignment (controller.getControl (2), idOf (*b), 0x3003); // replaced

    map.applyToAllOfSameType (idOf (*source));

    for (auto* chain : { source.get(), b.get(), c.get() })
    {
        SCOPED_TRACE (chain->getName().toStdString());
        const auto assigned = map.getAssignmentsOfControllable (idOf (*chain));
        // B started with one assignment of its own. Two here, not three, shows that its old one
        // was replaced rather than added to.
        ASSERT_EQ (assigned.size(), 2);
        EXPECT_EQ (assigned[0]->getControl().get(), controller.getControl (0));
        EXPECT_EQ (assigned[0]->getParameterId(), 0x3001);
        EXPECT_EQ (assigned[1]->getControl().get(), controller.getControl (1));
        EXPECT_EQ (assigned[1]->getParameterId(), 0x3002);
        EXPECT_TRUE (map.getSelectMode (idOf (*chain)));
        EXPECT_TRUE (assigned[0]->getTransform()->getSelectMode());

        // The source is left out because its own first transform was reversed above.
        if (chain != source.get())
        {
            EXPECT_FALSE (assigned[0]->getTransform()->getReverse()); // settings are not copied
        }
    }
}

TEST (ControllerMap, ApplyToAllOnAPluginOfAUniqueTypeOnlySetsItsOnlyIfSelected)
{
    ControllerRig rig;
    auto chain = rig.makeChain ("A");
    auto gain = rig.addGain (chain.get());
    ASSERT_NE (gain, nullptr);
    auto& controller = rig.addController();
    auto& map = rig.activeMap();

    map.addAssignment (controller.getControl (0), idOf (*gain), 0);
    map.applyToAllOfSameType (idOf (*gain));

    EXPECT_TRUE (map.getSelectMode (idOf (*gain)));
    EXPECT_EQ (map.getNumAssignments(), 1);
    // The chain is a controllable of another type, so it must gain nothing from the plug-in.
    EXPECT_TRUE (map.getAssignmentsOfControllable (idOf (*chain)).isEmpty());
}

// A preset made for one kind of processor used to wipe the assignments of a
// processor of another kind before its type was even looked at.
TEST (ControllerMap, APresetOfAnotherTypeLeavesTheControllableAsItWas)
{
    ControllerRig rig;
    auto chain = rig.makeChain ("A");
    auto other = rig.makeChain ("B");
    auto gain = rig.addGain (chain.get());
    ASSERT_NE (gain, nullptr);
    auto& controller = rig.addController (3);
    auto& map = rig.activeMap();

    map.addAssignment (controller.getControl (0), idOf (*gain), 0);
    map.addAssignment (controller.getControl (1), idOf (*other), 0x3001);
    map.addAssignment (controller.getControl (2), idOf (*other), 0x3002);

    ControllerMapPreset chainPreset;
    // The preset takes what this controller drives on the second chain: control 1 on 0x3001 and
    // control 2 on 0x3002. Control 0 belongs to the plug-in and is not among them.
    chainPreset.capture (controller, map, *other);
    ASSERT_EQ (chainPreset.getTypeId(), "ProcessorChain");

    map.applyMapPreset (&chainPreset, idOf (*gain));
    ASSERT_EQ (map.getAssignmentsOfControllable (idOf (*gain)).size(), 1);
    EXPECT_EQ (map.getAssignmentsOfControllable (idOf (*gain))[0]->getControl().get(), controller.getControl (0));

    // The same preset on a chain replaces that chain's assignments.
    map.addAssignment (controller.getControl (0), idOf (*chain), 0x3003);
    // The chain holds control 0 on 0x3003 at this point. A merge would leave three assignments; a
    // replacement leaves the preset's two.
    map.applyMapPreset (&chainPreset, idOf (*chain));
    const auto onChain = map.getAssignmentsOfControllable (idOf (*chain));
    ASSERT_EQ (onChain.size(), 2);
    EXPECT_EQ (onChain[0]->getParameterId(), 0x3001);
    EXPECT_EQ (onChain[1]->getParameterId(), 0x3002);
}

TEST (ControllerMap, RemovalsAndLookups)
{
    ControllerRig rig;
    auto chain = rig.makeChain ("A");
    auto& controller = rig.addController();
    auto& map = rig.activeMap();
    auto* knob = controller.getControl (0);

    map.addAssignment (knob, idOf (*chain), 0x3001);
    map.addAssignment (knob, idOf (*chain), 0x3002);
    // The same parameter as the knob's first assignment, from another control: only the full
    // triple of control, controllable and parameter has to be unique.
    map.addAssignment (controller.getControl (1), idOf (*chain), 0x3001);

    EXPECT_EQ (map.countAssignmentsOfControl (knob), 2);
    EXPECT_TRUE (map.hasAssignment (knob, idOf (*chain), 0x3002));
    EXPECT_TRUE (map.hasParameterAssignment (idOf (*chain), 0x3001));
    EXPECT_EQ (map.addAssignment (knob, "Processor1", 0), nullptr); // no such controllable

    map.removeAssignment (knob, idOf (*chain), 0x3002);
    EXPECT_FALSE (map.hasAssignment (knob, idOf (*chain), 0x3002));

    // One of the knob's two assignments is already gone; this takes the other and leaves the
    // second control's.
    map.removeAssignmentsOfControl (knob);
    EXPECT_EQ (map.countAssignmentsOfControl (knob), 0);
    EXPECT_EQ (map.getNumAssignments(), 1);

    ChangeCounter changes (map);
    map.removeAssignmentsOfControllable ("Processor1");
    // Unlike a repeated add, a removal that matches nothing is still expected to send a message.
    EXPECT_EQ (changes.delivered(), 1);
    EXPECT_EQ (map.getNumAssignments(), 1);
}

// A processor can outlive its rig for a while (the graph lets go of its node
// later), when a project loaded meanwhile already has another processor under
// its id. Its end takes its own assignments, never that processor's.
TEST (ControllerMap, AProcessorThatGoesLateTakesOnlyItsOwnAssignments)
{
    ControllerRig rig;
    auto& controller = rig.addController();
    auto& firstMap = rig.activeMap();
    auto old = rig.addGain (nullptr);
    ASSERT_NE (firstMap.addAssignment (controller.getControl (0), idOf (*old), 0), nullptr);
    // Takes the plug-in off the list while the test's pointer keeps it alive, which frees its id
    // for the successor.
    rig.data->getPluginManager()->removePluginFromList (old);

    std::shared_ptr<PluginContainer> successor;
    // Created under the old plug-in's id, so two living processors now share one id and a cleanup
    // that went by id alone would hit both.
    rig.data->addPlugin (successor, rig.gainType, old->getProcessorId(), false, nullptr);
    ASSERT_NE (successor, nullptr);
    auto* secondMap = rig.manager().addNewMap();
    ASSERT_NE (secondMap->addAssignment (controller.getControl (1), idOf (*successor), 0), nullptr);
    // The old plug-in's assignment now sits in a map that is not active, so its cleanup has to
    // reach beyond the active map.
    rig.manager().setActiveMap (secondMap);

    old.reset();
    EXPECT_EQ (firstMap.getNumAssignments(), 0) << "an assignment must not outlive what it drives";
    ASSERT_EQ (secondMap->getNumAssignments(), 1);
    // Compares the object, since the id could not tell the successor from the old plug-in.
    EXPECT_EQ (secondMap->getAssignment (0)->getControllable(), successor.get());
    EXPECT_EQ (successor->getAssignments().size(), 1);
}
