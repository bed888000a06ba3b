/*
 * Exercises the manager's lists of controllers and maps, their saving and loading with a project,
 * learn mode, touch-and-turn and the dialogs. Many tests follow one path: a control's
 * handleInputValue reaches a parameter through the assignments of the active map, and the size of
 * chain->getAssignments() shows how many are attached at that moment. Questions to the user are
 * answered by replacing the hooks in ControllerDialogs and ProjectDialogs. Those hooks belong to
 * no rig, so a replacement outlasts the test's objects unless it is put back. LearnRig adds a
 * chain, a controller and an active learn mode to the common rig.
 */
#include "ControllerRig.h"
#include "control/ControllerDialogs.h"
#include "project/KsProject.h"
#include "project/ProjectDialogs.h"

#include <gtest/gtest.h>

namespace
{
// Names in list order, so that one comparison checks both which maps are left and how they are
// ordered.
juce::StringArray mapNames (ControllerManager& manager)
{
    juce::StringArray names;

    for (int i = 0; i < manager.getNumMaps(); ++i)
        names.add (manager.getMap (i)->getName());

    return names;
}

// Written as a save would leave it: the project has no unsaved changes.
void markSaved (DataModule& data)
{
    const auto file = juce::File::createTempFile (".rack2");
    EXPECT_TRUE (data.getProject()->doSaveProject (file, true, false));
    file.deleteFile();
}
} // namespace

TEST (ControllerManager, MapListOperations)
{
    ControllerRig rig;
    auto& manager = rig.manager();
    // The extra map and the controller give resetToDefault something to remove; on an untouched
    // rig the counts below would prove nothing.
    manager.addNewMap();
    rig.addController();

    manager.resetToDefault();
    EXPECT_EQ (manager.getNumControllers(), 0);
    ASSERT_EQ (manager.getNumMaps(), 1);
    EXPECT_EQ (manager.getActiveMap(), manager.getMap (0));
    EXPECT_EQ (manager.getActiveMapName(), "Default Controller Map");

    manager.addNewMap();
    // The default map, the one added just before and this one make three, which is where the 3 in
    // its name comes from. Adding a map leaves the active one as it was.
    auto* third = manager.addNewMap();
    EXPECT_EQ (third->getName(), "Controller Map 3");
    EXPECT_EQ (manager.getActiveMap(), manager.getMap (0));

    // The argument is a list index, so 2 is the third map. The copy goes to the end, at index 3,
    // and index 9 lies past the end and yields null.
    auto* copy = manager.duplicateMap (2);
    ASSERT_NE (copy, nullptr);
    EXPECT_EQ (copy->getName(), "Controller Map 3 Copy");
    EXPECT_NE (copy->getMapId(), third->getMapId());
    EXPECT_EQ (manager.getActiveMap(), manager.getMap (0));
    EXPECT_EQ (manager.duplicateMap (9), nullptr);

    // Removing the active map activates the first remaining; removing any
    // other keeps the active one.
    manager.removeMap (3);
    // The list is now Default, Map 2, Map 3. Removing the active Map 2 activates Default. Then Map
    // 3 is activated at index 1, and removing Default moves it to index 0 while it stays active.
    manager.setActiveMap (manager.getMap (1));
    manager.removeMap (1);
    EXPECT_EQ (mapNames (manager), juce::StringArray ({ "Default Controller Map", "Controller Map 3" }));
    EXPECT_EQ (manager.getActiveMap(), manager.getMap (0));
    manager.setActiveMap (manager.getMap (1));
    manager.removeMap (0);
    EXPECT_EQ (manager.getActiveMap(), manager.getMap (0));
    manager.removeMap (0);
    EXPECT_EQ (manager.getNumMaps(), 1); // never the last one

    // Renaming goes through the name question.
    ControllerDialogs::askName = [] (const juce::String&, const juce::String&, juce::String& name) { name = "Show"; return true; };
    // The replaced askName writes "Show" into the name it receives by reference and returns true,
    // as a confirmed dialog would.
    manager.renameMapWithDialog (0);
    EXPECT_EQ (manager.getMap (0)->getName(), "Show");
}

// Assignments attach themselves as they are made. A duplicated map, or one
// edited while another is active, must not drive parameters alongside the
// active map until it is activated itself.
TEST (ControllerManager, OnlyTheActiveMapsAssignmentsDriveParameters)
{
    ControllerRig rig;
    auto chain = rig.makeChain ("A");
    auto& controller = rig.addController (2);
    auto* knob = controller.getControl (0);
    auto* button = controller.getControl (1);
    rig.activeMap().addAssignment (knob, chain->getControllableId(), 0x3000);

    rig.manager().duplicateMap (0);
    auto* other = rig.manager().addNewMap();
    other->addAssignment (button, chain->getControllableId(), 0x3001);
    // Three assignments to the chain exist by now: the original, the duplicate's copy of it and
    // the one in the other map. A count of 1 shows that the two inactive maps have attached
    // nothing.
    EXPECT_EQ (chain->getAssignments().size(), 1);

    button->handleInputValue (1.0f);
    EXPECT_FALSE (chain->isBypassed());

    rig.manager().setActiveMap (other);
    button->handleInputValue (1.0f);
    EXPECT_TRUE (chain->isBypassed());
    // Activating has to detach as well as attach: the knob's assignment goes and the button's
    // comes, so the count is 1 again and not 2.
    EXPECT_EQ (chain->getAssignments().size(), 1);
}

// A project that closes or loads runs the message loop, where a controller's
// input is handled: a button pressed then sets nothing (it bypassed the chain
// of the show that was closing, and that went with it) and is told; once the
// project is open, the loaded button drives the loaded chain.
TEST (ControllerManager, AControlMovedWhileAProjectClosesSetsNothingAndIsTold)
{
    ControllerRig rig;
    auto chain = rig.makeChain ("A");
    auto* button = rig.addController (1).getControl (0);
    rig.activeMap().addAssignment (button, chain->getControllableId(), 0x3001);
    const juce::TemporaryFile show (".rack2");
    auto& project = *rig.data->getProject();
    // Saved with the chain, the button and the assignment in it, so that opening the same file
    // below brings all three back.
    ASSERT_TRUE (project.doSaveProject (show.getFile(), true, false));

    // Starts as true so that the test fails if the hook is not reached during closing; a false
    // here would pass without having checked anything.
    bool bypassedWhileClosing = true;
    const auto shownProgress = ProjectDialogs::showProgress;
    ProjectDialogs::showProgress = [&] (const juce::String& step)
    {
        if (step != "Closing project")
            return;

        // The chain is read straight after the input, while the test's own shared pointer still
        // keeps it alive.
        button->handleInputValue (1.0f);
        bypassedWhileClosing = chain->isBypassed();
    };

    project.openProject (show.getFile());
    // The replacement captures locals of this test by reference, so it must be gone before they
    // are.
    ProjectDialogs::showProgress = shownProgress;
    chain.reset();
    EXPECT_FALSE (bypassedWhileClosing);
    EXPECT_TRUE (rig.alerts.joinIntoString ("\n").contains ("Controller input not taken")) << rig.alerts.joinIntoString ("\n");

    ASSERT_EQ (rig.manager().getNumControllers(), 1);
    auto* loadedChain = rig.data->getAudioCore()->getChainManager()->getChain (0);
    ASSERT_NE (loadedChain, nullptr);
    // Loading creates new objects, so the controller is fetched again from the manager; the button
    // pointer from before belongs to the project that was closed.
    rig.manager().getController (0)->getControl (0)->handleInputValue (1.0f);
    EXPECT_TRUE (loadedChain->isBypassed());
}

TEST (ControllerManager, ProjectSectionRoundTripsControllersMapsAndTheActiveMap)
{
    ControllerRig rig;
    auto chain = rig.makeChain ("A");
    auto& manager = rig.manager();
    auto& controller = rig.addController (2);
    // Copied by value because loadFromProject replaces the controllers, after which the controller
    // reference must not be used.
    const auto uid = controller.getUid();
    auto* second = manager.addNewMap();
    second->addAssignment (controller.getControl (1), chain->getControllableId(), 0x3001);
    manager.setActiveMap (second);

    juce::ValueTree section ("Controllers");
    manager.saveToProject (section);
    EXPECT_TRUE (section.getChildWithName ("HardwareControllers").getChild (0).hasType ("HardwareController"));
    EXPECT_TRUE (section.getChildWithName ("HardwareCtrlMaps").getChild (1).hasType ("HardwareCtrlMap"));
    EXPECT_TRUE (section["ActiveMap"].isInt64());

    // Loading replaces what is there: one controller and two maps afterwards, where appending
    // would give two and four.
    manager.loadFromProject (section);
    ASSERT_EQ (manager.getNumControllers(), 1);
    EXPECT_EQ (manager.getController (0)->getUid(), uid);
    ASSERT_EQ (manager.getNumMaps(), 2);
    EXPECT_EQ (manager.getActiveMap(), manager.getMap (1));
    ASSERT_EQ (manager.getMap (1)->getNumAssignments(), 1);
    EXPECT_EQ (chain->getAssignments().size(), 1); // only the active map attached

    // Without the stored key no map is chosen in its place. Both maps load, but none is active and
    // the chain ends up with no assignment attached.
    section.removeProperty ("ActiveMap", nullptr);
    manager.loadFromProject (section);
    EXPECT_EQ (manager.getNumMaps(), 2);
    EXPECT_EQ (manager.getActiveMap(), nullptr);
    EXPECT_EQ (manager.getActiveMapName(), "No Map Selected");
    EXPECT_TRUE (chain->getAssignments().isEmpty());
}

TEST (ControllerManager, FindControlSearchesOneControllerOrAll)
{
    ControllerRig rig;
    auto& first = rig.addController (1);
    auto& second = rig.addController (1);
    // Makes the two ids differ for certain; with equal ids a search through both controllers could
    // not show which control it found.
    second.getControl (0)->setId (first.getControl (0)->getId() + 1);
    const auto id1 = first.getControl (0)->getId(), id2 = second.getControl (0)->getId();

    // A controller of 0 searches all controllers; any other value is a uid narrowed to 32 bits and
    // limits the search to that controller. The third case pins this down: the control exists, but
    // in the other controller, so the result is null.
    struct Case { juce::int32 control, controller; KsControl* expected; };
    const Case cases[] = {
        { id2, 0, second.getControl (0) },
        { id2, (juce::int32) second.getUid(), second.getControl (0) },
        { id2, (juce::int32) first.getUid(), nullptr },
        { id1, (juce::int32) first.getUid(), first.getControl (0) },
        { 12345, 0, nullptr },
    };

    for (auto& c : cases)
        EXPECT_EQ (rig.manager().findControl (c.control, c.controller), c.expected);
}

TEST (ControllerManager, RemovingAControllerRemovesItsAssignmentsFromEveryMap)
{
    ControllerRig rig;
    auto chain = rig.makeChain ("A");
    auto& manager = rig.manager();
    auto& leaving = rig.addController (1);
    auto& staying = rig.addController (1);
    auto* other = manager.addNewMap();

    // Both maps get one assignment for each controller, so after the removal 1 of 2 must be left
    // in each, in the inactive map as well as in the active one.
    for (auto* map : { manager.getMap (0), other })
    {
        map->addAssignment (leaving.getControl (0), chain->getControllableId(), 0x3001);
        map->addAssignment (staying.getControl (0), chain->getControllableId(), 0x3002);
    }

    manager.removeController (&leaving);
    EXPECT_EQ (manager.getNumControllers(), 1);
    EXPECT_EQ (manager.getMap (0)->getNumAssignments(), 1);
    EXPECT_EQ (other->getNumAssignments(), 1);
}

TEST (ControllerManager, ParameterTreeListsProgramActionsThenChainsWithTheirPluginsThenLoosePlugins)
{
    ControllerRig rig;
    auto chain = rig.makeChain ("Vocals");
    auto inChain = rig.addGain (chain.get());
    auto loose = rig.addGain (nullptr);
    ASSERT_NE (loose, nullptr);
    TestControllable actions (rig.data->getControllerManager(), "ProgramActions");
    rig.manager().setProgramActions (&actions);

    const auto tree = rig.manager().createParameterTree();
    ASSERT_TRUE (tree.hasType ("ControlParameterList"));
    const auto actionsTree = tree.getChild (0);
    EXPECT_TRUE (actionsTree.hasType ("ProgramActionsTree"));
    EXPECT_EQ (actionsTree["ctrl_ParameterName"].toString(), "Kestrum Commands");
    EXPECT_GT (actionsTree.getNumChildren(), 0);

    const auto plugins = tree.getChild (1);
    // Two entries, the chain and the loose plugin: the plugin inside the chain is not repeated at
    // this level.
    ASSERT_EQ (plugins.getNumChildren(), 2);
    const auto chainNode = plugins.getChild (0);
    EXPECT_EQ (chainNode["ctrl_ControllableId"].toString(), chain->getControllableId());
    EXPECT_TRUE ((bool) chainNode["ctrl_isProcessor"]);
    // The chain's node holds its plugins after its own parameters, so with one plugin in the chain
    // that plugin is the last child.
    EXPECT_EQ (chainNode.getChild (chainNode.getNumChildren() - 1)["ctrl_ControllableId"].toString(), inChain->getControllableId());
    EXPECT_EQ (plugins.getChild (1)["ctrl_ControllableId"].toString(), loose->getControllableId());
}

//==============================================================================
// Learn mode through the real paths: a control's input and a processor's
// parameter change as the controllable dispatches it.
struct LearnRig : ControllerRig
{
    LearnRig()
    {
        chain = makeChain ("A");
        controller = &addController (2);
        manager().setLearnMode (true);
    }

    // Sends a parameter change through the controllable's own notification. The condition passed
    // to the pump is always false, so it does not end early and the change has time to be
    // delivered before the caller looks at the map.
    void touch (KsControllable& c, juce::int32 parameterId)
    {
        c.notifyParameterChanged (parameterId, 1.0f, nullptr);
        pumpMessagesUntil ([&] { return false; }, 30);
    }

    // Derived members are destroyed before the base class, so this reference to the chain is
    // released while the rest of the rig still exists.
    std::shared_ptr<ProcessorChain> chain;
    TestController* controller = nullptr;
};

TEST (ControllerManager, LearnAssignsAControlAndAParameterInEitherOrder)
{
    LearnRig rig;
    auto& map = rig.activeMap();
    const auto chainId = rig.chain->getControllableId();

    // The first half of a pair is only remembered; the assignment is made when the second half
    // arrives. The next pair comes the other way round, parameter first.
    rig.controller->getControl (0)->handleInputValue (0.5f);
    rig.touch (*rig.chain, 0x3001);
    EXPECT_TRUE (map.hasAssignment (rig.controller->getControl (0), chainId, 0x3001));

    rig.touch (*rig.chain, 0x3002);
    rig.controller->getControl (1)->handleInputValue (0.5f);
    EXPECT_TRUE (map.hasAssignment (rig.controller->getControl (1), chainId, 0x3002));

    // The control learned last is blocked; another pair releases it, and
    // learning it again replaces what it was assigned to.
    rig.touch (*rig.chain, 0x3003);
    rig.controller->getControl (1)->handleInputValue (0.5f);
    EXPECT_FALSE (map.hasAssignment (rig.controller->getControl (1), chainId, 0x3003));
    // The touched 0x3003 is still waiting after the blocked control was moved, so control 0 takes
    // it. Its earlier assignment to 0x3001 is dropped, which is why the count below is 1.
    rig.controller->getControl (0)->handleInputValue (0.5f);
    EXPECT_TRUE (map.hasAssignment (rig.controller->getControl (0), chainId, 0x3003));
    EXPECT_EQ (map.countAssignmentsOfControl (rig.controller->getControl (0)), 1);
}

TEST (ControllerManager, LearnModeEndsOnTheFifthTickAfterTheLastLearn)
{
    LearnRig rig;
    auto& manager = rig.manager();

    // Ticks are made by calling the callback directly. Three come before the learn and four after
    // it; if the learn did not restart the count, the mode would have ended at the second of those
    // four.
    for (int tick = 1; tick <= 3; ++tick)
        manager.timerCallback();

    rig.controller->getControl (0)->handleInputValue (0.5f);
    manager.learnParameterTouched (rig.chain.get(), 0x3001); // a learn restarts the count

    for (int tick = 1; tick <= 4; ++tick)
        manager.timerCallback();

    EXPECT_TRUE (manager.isLearnMode());
    manager.timerCallback();
    EXPECT_FALSE (manager.isLearnMode());
    EXPECT_FALSE (manager.isTimerRunning());
}

// Learn candidates used to be plain pointers: a control deleted between its
// move and the parameter touch was then assigned from freed memory.
TEST (ControllerManager, ADeletedCandidateIsNeverLearned)
{
    LearnRig rig;
    auto* doomed = rig.controller->getControl (0);
    doomed->handleInputValue (0.5f);
    rig.controller->deleteControl (doomed);

    rig.manager().learnParameterTouched (rig.chain.get(), 0x3001);
    EXPECT_EQ (rig.activeMap().getNumAssignments(), 0);

    // The same check from the other side: now the parameter's owner disappears before a control is
    // moved.
    auto gone = rig.makeChain ("B");
    rig.manager().learnParameterTouched (gone.get(), 0x3001);
    rig.data->getAudioCore()->getChainManager()->removeAllChains();
    gone.reset();
    // A chain lives as long as any shared pointer to it, so the test gives up both of its own
    // after the chain manager has let go. Only then are the remembered parameters without an
    // owner.
    rig.chain.reset();
    // The first control was deleted above, so index 0 is now the one that used to be second.
    rig.controller->getControl (0)->handleInputValue (0.5f);
    EXPECT_EQ (rig.activeMap().getNumAssignments(), 0);
}

TEST (ControllerManager, TouchAndTurnShowsTheTouchedParameterAndMovesIt)
{
    ControllerRig rig;
    auto& manager = rig.manager();
    TestControllable actions (rig.data->getControllerManager(), "ProgramActions");
    TestControllable plugin (rig.data->getControllerManager(), "Processor5000");
    manager.setProgramActions (&actions);
    auto& controller = rig.addController (1);
    FeedbackRecorder shown;
    controller.getControl (0)->addListener (&shown);

    ASSERT_NE (rig.activeMap().addAssignment (controller.getControl (0), "ProgramActions", ControllerManager::touchAndTurnParameterId), nullptr);
    // Drops whatever the assignment itself sent to the control, so that the single entry expected
    // below comes from the touch.
    shown.feedback.clear();

    plugin.values[7] = 0.25f;
    manager.setTouchedParameter (&plugin, 7, 0.25f);
    ASSERT_EQ (shown.feedback.size(), 1u);
    EXPECT_FLOAT_EQ (shown.feedback.back(), 0.25f);

    manager.setTouchedParameterValue (0.75f, nullptr);
    EXPECT_FLOAT_EQ (manager.getTouchedParameterValue(), 0.75f);

    manager.clearTouchedParameterOf (&actions); // another processor's: kept
    EXPECT_FLOAT_EQ (manager.getTouchedParameterValue(), 0.75f);
    manager.clearTouchedParameterOf (&plugin);
    EXPECT_FLOAT_EQ (manager.getTouchedParameterValue(), 0.0f);
    // Locals are destroyed in reverse order, so the recorder goes before the rig that owns the
    // control; it has to be unregistered while both exist.
    controller.getControl (0)->removeListener (&shown);
}

// Deleting a map in the editor during a show must not switch the mapping the
// performers play: only the active map's removal activates another.
TEST (ControllerManager, RemovingAMapSwitchesTheMappingOnlyWhenItWasActive)
{
    // Indices refer to the list A B C D. In "the first map" C is active at index 2 and A is
    // removed: C moves to index 1 and must stay active, whereas a remembered index of 2 would now
    // mean D.
    const struct
    {
        const char* name;
        int active, removed;
        const char* left;
        const char* activeAfter;
    } cases[] = {
        { "another map", 1, 2, "A B D", "B" },
        { "the first map", 2, 0, "B C D", "C" },
        { "the active map", 2, 2, "A B D", "A" },
        { "the active first map", 0, 0, "B C D", "B" },
        { "no row", 1, -1, "A B C D", "B" },
        { "past the end", 1, 4, "A B C D", "B" },
    };

    for (const auto& c : cases)
    {
        ControllerRig rig;
        auto& manager = rig.manager();
        manager.getMap (0)->setName ("A");

        for (auto name : { "B", "C", "D" })
            manager.addNewMap()->setName (name);

        manager.setActiveMap (manager.getMap (c.active));
        manager.removeMap (c.removed);

        EXPECT_EQ (mapNames (manager).joinIntoString (" "), c.left) << c.name;
        ASSERT_NE (manager.getActiveMap(), nullptr) << c.name;
        EXPECT_EQ (manager.getActiveMap()->getName(), c.activeAfter) << c.name;
    }
}

// Maps and assignments are saved with the project, so every edit of them must
// make closing ask to save; loading a project is no edit.
TEST (ControllerManager, EditsOfMapsMarkTheProjectChanged)
{
    ControllerRig rig;
    auto chain = rig.makeChain ("A");
    auto& controller = rig.addController (2);
    auto* knob = controller.getControl (0);
    const auto chainId = chain->getControllableId();
    auto& manager = rig.manager();
    manager.addNewMap();
    ControllerDialogs::askName = [] (const juce::String&, const juce::String&, juce::String& name) { name = "Show"; return true; };

    // The edits run in this order on one rig and build on each other: "unassigning" removes what
    // "assigning another" added, and the two maps at the start become three, then four, before
    // "removing" takes one away.
    const struct
    {
        const char* name;
        std::function<void()> edit;
    } edits[] = {
        { "assigning", [&] { rig.activeMap().addAssignment (knob, chainId, 0x3000); } },
        { "clearing a control", [&] { rig.activeMap().removeAssignmentsOfControl (knob); } },
        { "assigning another", [&] { rig.activeMap().addAssignment (knob, chainId, 0x3001); } },
        { "unassigning", [&] { rig.activeMap().removeAssignment (knob, chainId, 0x3001); } },
        { "Only If Selected", [&] { rig.activeMap().setSelectMode (chainId, true, true); } },
        { "Apply to all", [&] { rig.activeMap().applyToAllOfSameType (chainId); } },
        { "a new map", [&] { manager.addNewMap(); } },
        { "renaming", [&] { manager.renameMapWithDialog (1); } },
        { "duplicating", [&] { manager.duplicateMap (1); } },
        { "activating", [&] { manager.setActiveMap (manager.getMap (1)); } },
        { "removing", [&] { manager.removeMap (2); } },
        { "learning", [&] {
              // Both halves of the pair are handed to the manager directly, so the edit is
              // complete when the function returns and needs no message loop.
              manager.setLearnMode (true);
              manager.learnControlMoved (controller.getControl (1));
              manager.learnParameterTouched (chain.get(), 0x3001);
              manager.tryLearn();
              manager.setLearnMode (false);
          } },
    };

    for (const auto& e : edits)
    {
        // Lets messages left over from the previous edit arrive before the save; one that came
        // later could set the flag and be mistaken for the next edit.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
        markSaved (*rig.data);
        ASSERT_FALSE (rig.data->getProject()->hasUnsavedChanges()) << e.name;
        e.edit();
        EXPECT_TRUE (rig.data->getProject()->hasUnsavedChanges()) << e.name;
    }

    // A project load replaces every map and assignment, and is no edit.
    const auto file = juce::File::createTempFile (".rack2");
    ASSERT_TRUE (rig.data->getProject()->doSaveProject (file, true, false));
    const auto previousAsk = ProjectDialogs::askYesNoCancel;
    // Answers any question about saving with no, so that closing cannot wait for a user.
    ProjectDialogs::askYesNoCancel = [] (const juce::String&, const juce::String&) { return ProjectDialogs::Answer::no; };
    const bool loaded = rig.data->getProject()->closeProject (file);
    // Put back before the ASSERT, because a failing ASSERT leaves the function at once.
    ProjectDialogs::askYesNoCancel = previousAsk;
    ASSERT_TRUE (loaded);
    EXPECT_FALSE (rig.data->getProject()->hasUnsavedChanges());
    // A reset manager has a single map, so more than one shows that the saved maps were really
    // loaded.
    EXPECT_GT (manager.getNumMaps(), 1);
    file.deleteFile();
}

// The new-controller dialogs: OK creates a controller of the protocol asked
// for, set up by what the dialog returned, and appends it; Cancel, or no
// dialog installed, creates nothing.
TEST (ControllerManager, NewControllerDialogsCreateOnlyOnOk)
{
    ControllerRig rig;
    auto previous = ControllerDialogs::askNewController;
    juce::StringArray asked;
    bool ok = false;

    // What the hook returns carries the answer: a callable function means OK and sets up the new
    // controller, an empty one means Cancel. It reads ok by reference, so the loop below can
    // change the answer between calls.
    ControllerDialogs::askNewController = [&] (DataModule&, const juce::String& title, const juce::String& protocol) {
        asked.add (title + " | " + protocol);
        return ok ? std::function<void (KsController&)> ([] (KsController& c) { c.setName ("Made"); })
                  : std::function<void (KsController&)>();
    };

    const struct
    {
        std::function<KsController*()> add;
        const char* expectedAsk;
        const char* protocol;
    } cases[] = {
        { [&] { return rig.manager().addMidiControllerWithDialog(); }, "New Midi Controller | MIDI", "MIDI" },
        { [&] { return rig.manager().addOscControllerWithDialog(); }, "New OSC Controller | OSC", "OSC" },
    };

    for (auto& c : cases)
    {
        for (bool answer : { false, true })
        {
            ok = answer;
            asked.clear();
            const auto before = rig.manager().getNumControllers();
            auto* made = c.add();
            EXPECT_EQ (asked, juce::StringArray (c.expectedAsk));
            ASSERT_EQ (made != nullptr, answer) << c.protocol;
            EXPECT_EQ (rig.manager().getNumControllers(), before + (answer ? 1 : 0)) << c.protocol;

            if (made != nullptr)
            {
                // The count taken before the call is also the index of an appended controller, so
                // this checks its place in the list.
                EXPECT_EQ (rig.manager().getController (before), made);
                EXPECT_EQ (made->getProtocolName(), c.protocol);
                EXPECT_EQ (made->getName(), "Made");
            }
        }
    }

    ControllerDialogs::askNewController = nullptr;
    EXPECT_EQ (rig.manager().addMidiControllerWithDialog(), nullptr);
    // The test's own hook captured asked and ok by reference; the earlier one is put back so that
    // later tests find what was installed before.
    ControllerDialogs::askNewController = previous;
}
