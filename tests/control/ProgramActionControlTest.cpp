/*
 * Checks that program commands, view set recalls and a parameter the user touched last can all be
 * driven as parameters of one controllable with the id "ProgramActions". ActionsRig joins a
 * recording command target to the ProgramActionControl under test and registers it with the
 * controller manager, so a test can move a real control through its assignment or call
 * setParameterValue directly. Commands are posted and reach TestCommands::perform once the
 * messages are pumped, while recalls and the touched parameter take effect within the call. The
 * tests compare the performed commands and the recalled indexes that the rig collects.
 */
#include "ControllerRig.h"
#include "control/ProgramActionControl.h"
#include "control/RemoteCommand.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
// A command's parameter id is the command id itself, so these constants serve for the command
// list, for addAssignment and for setParameterValue alike.
constexpr juce::CommandID saveCommand = 0x2001;
constexpr juce::CommandID openCommand = 0x2002;
constexpr juce::CommandID newViewSetCommand = 0x1001650;
constexpr juce::CommandID greyedCommand = 0x2003;
constexpr juce::CommandID nextChainCommand = 0x200000; // the highest id a command may have

// The main component's side of commands as the program actions meet it: a
// command list in a fixed order, information per command, and a record of
// what was performed.
class TestCommands : public juce::ApplicationCommandTarget
{
public:
    struct Command
    {
        juce::CommandID id;
        const char* name;
        const char* category;
        // Turned into the isDisabled flag by getCommandInfo. An inactive command is still listed
        // in the tree but is not performed.
        bool active;
    };

    explicit TestCommands (std::vector<Command> list) : commands (std::move (list)) {}

    // Returning null ends the search for a target here, so a command is either performed by this
    // object or not at all.
    juce::ApplicationCommandTarget* getNextCommandTarget() override { return nullptr; }

    void getAllCommands (juce::Array<juce::CommandID>& ids) override
    {
        for (const auto& c : commands)
            ids.add (c.id);
    }

    // An id that is not in the list leaves info as the caller prepared it.
    void getCommandInfo (juce::CommandID id, juce::ApplicationCommandInfo& info) override
    {
        for (const auto& c : commands)
            if (c.id == id)
                info.setInfo (c.name, c.name, c.category, c.active ? 0 : juce::ApplicationCommandInfo::isDisabled);
    }

    bool perform (const InvocationInfo& info) override
    {
        performed.push_back (info.commandID);
        // One command that runs outside a RemoteCommand makes this false for good. It also stays
        // true when nothing ran, so a test must check performed as well.
        allFromOutside = allFromOutside && RemoteCommand::isRunning();
        return true;
    }

    std::vector<Command> commands;
    std::vector<juce::CommandID> performed;
    bool allFromOutside = true; // every command ran as one from outside
};

// The three General commands stand apart from each other, with other categories between them, so a
// tree that merely followed the list would show General more than once.
const std::vector<TestCommands::Command> programCommands {
    { saveCommand, "Save Project", "General", true },
    { newViewSetCommand, "Add a new ViewSet", "View Sets", true },
    { openCommand, "Open Project", "General", true },
    { nextChainCommand, "Next Chain", "Chains", true },
    { greyedCommand, "Undo", "General", false },
};

// The program actions as the main component sets them up, with the view sets
// it was asked to recall.
struct ActionsRig : ControllerRig
{
    // The callback writes through this, so a rig must not be copied or moved while its actions are
    // in use.
    explicit ActionsRig (std::vector<TestCommands::Command> list = programCommands)
        : commands (std::move (list)),
          actions (commands, [this] (int index) { recalledViewSets.push_back (index); }, &manager())
    {
        manager().setProgramActions (&actions);
    }

    // The manager belongs to the base and outlives the members, so it has to drop its pointer
    // before actions is destroyed.
    ~ActionsRig() { manager().setProgramActions (nullptr); }

    // The order of these three members matters: actions refers to commands and its callback fills
    // recalledViewSets, so both are built before it and destroyed after it.
    TestCommands commands;
    // Indexes count from 0, so the node named "Recall View Set 11" arrives here as 10.
    std::vector<int> recalledViewSets;
    ProgramActionControl actions;
};

struct Node
{
    juce::int32 id;
    juce::String name;
};

// Reads the direct children only and keeps their order, which the tests rely on when they compare
// by position.
std::vector<Node> nodesOf (const juce::ValueTree& group)
{
    std::vector<Node> nodes;

    for (const auto& node : group)
        nodes.push_back ({ (int) node["ctrl_ParameterId"], node["ctrl_ParameterName"].toString() });

    return nodes;
}

// A missing group comes back as an invalid tree with no children, so the callers' check of the
// child count fails cleanly.
juce::ValueTree programActionsTree (ControllerManager& manager)
{
    return manager.createParameterTree().getChildWithName ("ProgramActionsTree");
}
} // namespace

TEST (ProgramActions, TheTreeGroupsCommandsByCategoryInTheOrderTheyFirstAppear)
{
    ActionsRig rig;
    EXPECT_EQ (rig.manager().findControllable ("ProgramActions"), &rig.actions);

    const auto tree = programActionsTree (rig.manager());
    ASSERT_EQ (tree.getNumChildren(), 3);

    const char* groups[] = { "General", "View Sets", "Chains" };

    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ (tree.getChild (i)["ctrl_ParameterName"].toString(), groups[i]);
        // A group is a heading and not a parameter, which the id -1 marks.
        EXPECT_EQ ((int) tree.getChild (i)["ctrl_ParameterId"], -1);
        EXPECT_EQ (tree.getChild (i)["ctrl_ControllableId"].toString(), "ProgramActions");
    }

    const auto general = nodesOf (tree.getChild (0));
    // Three commands, the inactive one included, plus one extra action appended after them. The
    // size is asserted because the lines below index into the vector.
    ASSERT_EQ (general.size(), 4u);
    EXPECT_EQ (general[0].id, saveCommand);
    EXPECT_EQ (general[1].id, openCommand);
    EXPECT_EQ (general[1].name, "Open Project");
    EXPECT_EQ (general[2].id, greyedCommand);
    EXPECT_EQ (general[3].id, 0x201401);
    EXPECT_EQ (general[3].name, "Touch'n Turn");

    // The group's own command, then the recall of sets 11 to 32.
    const auto viewSets = nodesOf (tree.getChild (1));
    // One command and 22 recalls: ids 0x200100 to 0x200115 stand for the sets 11 to 32.
    ASSERT_EQ (viewSets.size(), 23u);
    EXPECT_EQ (viewSets[0].id, newViewSetCommand);
    EXPECT_EQ (viewSets[1].id, 0x200100);
    EXPECT_EQ (viewSets[1].name, "Recall View Set 11");
    EXPECT_EQ (viewSets[22].id, 0x200115);
    EXPECT_EQ (viewSets[22].name, "Recall View Set 32");

    EXPECT_EQ (nodesOf (tree.getChild (2)).size(), 1u);
}

TEST (ProgramActions, WithoutGeneralOrViewSetsTheExtrasAreNotOfferedButStillWork)
{
    // The only category is "Project", so neither group that carries extras exists and the tree has
    // a single node.
    ActionsRig rig ({ { saveCommand, "Save Project", "Project", true } });
    const auto tree = programActionsTree (rig.manager());
    ASSERT_EQ (tree.getNumChildren(), 1);
    EXPECT_EQ (nodesOf (tree.getChild (0)).size(), 1u);

    auto chain = rig.makeChain ("A");
    // The touched parameter starts at 0, so the 1 read back below must have come through the
    // action.
    rig.manager().setTouchedParameter (chain.get(), 0x3001, 0.0f);
    rig.actions.setParameterValue (0x201401, 1.0f, nullptr, nullptr);
    EXPECT_EQ (chain->getParameterValue (0x3001), 1.0f);

    // 0x200105 is 5 above the first recall id, whose index is 10, which gives 15. No
    // transformation is passed, and the recall works without one.
    rig.actions.setParameterValue (0x200105, 1.0f, nullptr, nullptr);
    EXPECT_EQ (rig.recalledViewSets, (std::vector<int> { 15 }));
}

// A control assigned to a command: what the control sends, through the
// control's and the assignment's transformation, decides whether it fires.
TEST (ProgramActions, ACommandFiresOnPressOnlyOrAtTheMaximumWithToggle)
{
    enum class Toggle
    {
        none,
        onAssignment,
        onControl
    };

    struct Case
    {
        const char* name;
        Toggle toggle;
        float minInput, maxOutput;
        std::vector<float> moves;
        // How many of the moves must post the command.
        size_t fired;
    };

    // Without toggle a value must lie strictly above the bottom of the input range: with a bottom
    // of 0.5, a move to 0.5 does not fire. With toggle the value must equal the maximum, so the
    // moves 1.0, 0.5, 0.0, 1.0 fire twice.
    const Case cases[] = {
        { "press fires, release does not", Toggle::none, 0.0f, 1.0f, { 1.0f, 0.0f }, 1 },
        { "a half press is above the bottom of the input range", Toggle::none, 0.0f, 1.0f, { 0.5f }, 1 },
        { "at or below the bottom of the input range nothing fires", Toggle::none, 0.5f, 1.0f, { 0.5f, 0.2f }, 0 },
        { "toggle on the assignment: only the maximum", Toggle::onAssignment, 0.0f, 1.0f, { 1.0f, 0.5f, 0.0f, 1.0f }, 2 },
        { "toggle on the control: only the maximum", Toggle::onControl, 0.0f, 1.0f, { 0.0f, 0.75f, 1.0f }, 1 },
        { "toggle with a lower maximum: that value", Toggle::onAssignment, 0.0f, 0.75f, { 1.0f, 0.75f }, 1 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // A new rig for each case keeps the last value and the performed list of one case out of
        // the next.
        ActionsRig rig;
        auto& controller = rig.addController (1);
        auto* button = controller.getControl (0);
        auto* assignment = rig.activeMap().addAssignment (button, "ProgramActions", saveCommand);
        ASSERT_NE (assignment, nullptr);

        auto& transform = *assignment->getTransform();
        transform.setMinInpValue (c.minInput);
        transform.setMaxOpValue (c.maxOutput);
        transform.setToggle (c.toggle == Toggle::onAssignment);
        button->getTransform().setToggle (c.toggle == Toggle::onControl);

        for (auto value : c.moves)
            button->handleInputValue (value);

        // Commands are posted, never performed inside the control move.
        EXPECT_TRUE (rig.commands.performed.empty());
        pumpMessages();
        // The parentheses matter: they build c.fired copies of the command, where braces would
        // build a list of two ids.
        EXPECT_EQ (rig.commands.performed, std::vector<juce::CommandID> (c.fired, saveCommand));
    }
}

TEST (ProgramActions, ACommandThatIsNotActiveIsNotPerformed)
{
    ActionsRig rig;
    ControllerTransformOptions transform;

    // The call returns true even though nothing is performed, so the return value does not tell
    // whether a command ran.
    EXPECT_TRUE (rig.actions.setParameterValue (greyedCommand, 1.0f, &transform, nullptr));
    EXPECT_TRUE (rig.actions.setParameterValue (0x1234, 1.0f, &transform, nullptr)); // no such command
    EXPECT_TRUE (rig.actions.setParameterValue (nextChainCommand, 1.0f, &transform, nullptr));
    pumpMessages();
    EXPECT_EQ (rig.commands.performed, (std::vector<juce::CommandID> { nextChainCommand }));
    // A control is moved from outside: its command opens no window that
    // holds the keyboard.
    EXPECT_TRUE (rig.commands.allFromOutside);
}

TEST (ProgramActions, ViewSetIdsRecallTheirSetOnEveryValue)
{
    ActionsRig rig;
    ControllerTransformOptions transform;

    // Unlike a command, a recall ignores the value, so a release at 0.0 recalls the set again. The
    // last id, 0x200131, is 49 above the first and gives index 59, beyond the 32 sets the tree
    // offers.
    for (auto [id, value] : { std::pair { 0x200100, 1.0f }, { 0x200100, 0.0f }, { 0x200131, 0.3f } })
        rig.actions.setParameterValue (id, value, &transform, nullptr);

    EXPECT_EQ (rig.recalledViewSets, (std::vector<int> { 10, 10, 59 }));
}

TEST (ProgramActions, IdsOutsideTheRangesDoNothing)
{
    ActionsRig rig;
    auto chain = rig.makeChain ("A");
    // With a parameter touched, an id wrongly taken for 0x201401 would move it from 0 to 1 and
    // show up at the end.
    rig.manager().setTouchedParameter (chain.get(), 0x3001, 0.0f);
    ControllerTransformOptions transform;

    // These ids sit right beside the valid ones: after nextChainCommand, on both sides of the
    // recall range 0x200100 to 0x200131, and on both sides of 0x201401. The last is the largest
    // 32-bit value.
    for (auto id : { 0x200001, 0x2000FF, 0x200132, 0x201400, 0x201402, 0x7fffffff })
    {
        SCOPED_TRACE (id);
        EXPECT_TRUE (rig.actions.setParameterValue (id, 1.0f, &transform, nullptr));
        EXPECT_EQ (rig.actions.getParameterValue (id), 0.0f);
    }

    pumpMessages();
    EXPECT_TRUE (rig.commands.performed.empty());
    EXPECT_TRUE (rig.recalledViewSets.empty());
    EXPECT_EQ (chain->getParameterValue (0x3001), 0.0f);
}

TEST (ProgramActions, TouchAndTurnDrivesAndReadsTheParameterTouchedLast)
{
    ActionsRig rig;
    ControllerTransformOptions transform;

    // Nothing touched yet.
    EXPECT_TRUE (rig.actions.setParameterValue (0x201401, 1.0f, &transform, nullptr));
    EXPECT_EQ (rig.actions.getParameterValue (0x201401), 0.0f);

    auto chain = rig.makeChain ("A");
    rig.manager().setTouchedParameter (chain.get(), 0x3001, 0.0f);
    rig.actions.setParameterValue (0x201401, 1.0f, &transform, nullptr);
    EXPECT_EQ (chain->getParameterValue (0x3001), 1.0f);
    EXPECT_EQ (rig.actions.getParameterValue (0x201401), 1.0f);

    // The touched chain goes: nothing to drive, and it reads as 0.
    auto* chains = rig.data->getAudioCore()->getChainManager();
    // Answers the question with yes, so the removal goes ahead without a user.
    chains->askYesNo = [] (const juce::String&, const juce::String&) { return true; };
    // The chain leaves the manager first, and then the test gives up its own pointer, so the
    // action has to cope with a touched parameter whose chain is gone.
    chains->removeChain (chain.get());
    chain.reset();
    EXPECT_TRUE (rig.actions.setParameterValue (0x201401, 0.0f, &transform, nullptr));
    EXPECT_EQ (rig.actions.getParameterValue (0x201401), 0.0f);
}
