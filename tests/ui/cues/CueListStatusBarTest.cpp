/*
 * Tests the cue list's status bar by triggering its buttons and reading the result from the list,
 * the manager or a command target. The bar is given a tree rather than a list, so the tree must
 * have its list before the bar is brought up to date. Triggered clicks travel through the message
 * loop, which is why the tests pump until the outcome appears. Looks are checked on images painted
 * in memory, so no window is opened.
 */
#include "CueListRig.h"
#include "app/commands/AppCommands.h"
#include "app/main/AppServices.h"
#include "ui/cues/CueListStatusBar.h"
#include "ui/cues/CueListUi.h"
#include "ui/toolkit/buttons/IconButton.h"
#include "ui/toolkit/looks/KestrumLook.h"

#include <gtest/gtest.h>

namespace
{
// A tree and its status bar on the rig's list.
struct BarRig : CueListRig
{
    BarRig() : BarRig (nullptr) {}

    // Null stands for the rig's own list, which a caller cannot name because it exists only once
    // the base constructor has run.
    explicit BarRig (CueList* shown)
    {
        // The bar was built as a member while the tree still had no list, so the tree is filled
        // first and the bar refreshed after it.
        tree.setCueList (shown != nullptr ? shown : list);
        bar.changeListenerCallback (nullptr); // as the cue list component does when it shows a list
        bar.setBounds (0, 0, 600, 30);
        bar.setLookAndFeel (&look);
    }

    ~BarRig() { bar.setLookAndFeel (nullptr); }

    // Members are destroyed in reverse order, so the bar goes before the tree it points to, and
    // both go before the look.
    KestrumLook look;
    CueListUi tree;
    CueListStatusBar bar { &tree, &manager(), data.get() };
};

// Stands for the application's commands: counts "Stop All Cues".
struct StopAllTarget : public juce::ApplicationCommandTarget
{
    // Null ends the chain: a command not handled here goes to no other target.
    juce::ApplicationCommandTarget* getNextCommandTarget() override { return nullptr; }
    void getAllCommands (juce::Array<juce::CommandID>& ids) override { ids.add (AppCommands::stopAllCues); }

    void getCommandInfo (juce::CommandID, juce::ApplicationCommandInfo& info) override
    {
        // Flags of 0 leave the command enabled, without which JUCE would not perform it.
        info.setInfo ("Stop All Cues", "Stop all running Cues (Panic)", "Cue Lists", 0);
    }

    // Counts calls instead of setting a flag, so a command performed twice can be told from one.
    // Returning true marks the command as handled.
    bool perform (const InvocationInfo& info) override
    {
        performed += info.commandID == AppCommands::stopAllCues ? 1 : 0;
        return true;
    }

    int performed = 0;
};
} // namespace

TEST (CueListStatusBar, LaysOutItsFiveButtonsInTheirColours)
{
    BarRig rig;
    KS_REQUIRE_CUE_RIG (rig);
    auto& bar = rig.bar;

    const struct
    {
        juce::Button* button;
        const char* name;
        juce::Rectangle<int> bounds;
    } layout[] = {
        { &bar.getGoButton(), "goButton", { 2, 0, 166, 30 } },
        { &bar.getStopAllButton(), "stopAllButton", { 174, 0, 72, 30 } },
        { &bar.getShowModeButton(), "showModeButton", { 406, 0, 84, 30 } },
        { &bar.getArmButton(), "armButton", { 492, 0, 74, 30 } },
        { &bar.getSettingsButton(), "settingsButton", { 568, 0, 32, 30 } },
    };

    for (const auto& b : layout)
    {
        EXPECT_EQ (b.button->getName(), b.name);
        EXPECT_EQ (b.button->getBounds(), b.bounds) << b.name;
        EXPECT_EQ (b.button->getParentComponent(), &bar);
    }

    EXPECT_EQ (bar.getGoButton().getButtonText(), "Go Next");
    EXPECT_EQ (bar.getStopAllButton().getButtonText(), "Stop All");
    EXPECT_EQ (bar.getStopAllButton().getTooltip(), "Stops all audio cues");
    EXPECT_EQ (bar.getShowModeButton().getButtonText(), "Edit Mode");
    EXPECT_EQ (bar.getArmButton().getButtonText(), "Armed");
    EXPECT_EQ (bar.getSettingsButton().getTooltip(), "Cue List Settings");
    EXPECT_TRUE (bar.getSettingsButton().isEnabled());

    const auto image = ui::paintComponent (bar);
    // Both points are bare bar at half height: x 171 lies between Go, which ends at 168, and Stop
    // All, which starts at 174; x 300 lies in the wide gap from 246 to 406.
    EXPECT_TRUE (ui::pixelIs (image, 171, 15, juce::Colour (0xff505050)));
    EXPECT_TRUE (ui::pixelIs (image, 300, 15, juce::Colour (0xff505050)));
    // The next three points sit 5 or 6 pixels inside the left edge of their button, for example 8
    // for Go, which starts at 2.
    EXPECT_TRUE (ui::pixelIs (image, 8, 25, juce::Colour (0xff6cd048), 6));
    EXPECT_TRUE (ui::pixelIs (image, 180, 25, juce::Colour (0xffeb3266), 6));
    EXPECT_TRUE (ui::pixelIs (image, 411, 25, juce::Colour (0xfffde5a9), 6));

    // Each text readable on its button.
    for (const auto& b : layout)
    {
        // The settings button is left out, as it is known by its tooltip and not by a text.
        if (b.button != &bar.getSettingsButton())
        {
            // The ground colour is sampled from the button itself, 5 pixels in at half height, so
            // the check works for each colour.
            EXPECT_GE (ui::strongestContrast (image, b.bounds.reduced (4), image.getPixelAt (b.bounds.getX() + 5, 15)), 4.5) << b.name;
        }
    }

    // The list is the manager's only one, so it is armed: the red "on".
    EXPECT_TRUE (bar.getArmButton().getToggleState());
    EXPECT_TRUE (ui::pixelIs (image, 497, 25, juce::Colour (0xffff445a), 6));
    rig.manager().armCueList (rig.list, false);
    // The button follows the manager through the message loop. It is painted again afterwards
    // because the earlier image still shows it armed.
    EXPECT_TRUE (ui::pumpUntil ([&] { return ! bar.getArmButton().getToggleState(); }));
    EXPECT_TRUE (ui::pixelIs (ui::paintComponent (bar), 497, 25, juce::Colour (0xffda8c8c), 6));
}

// "Go Next" fires the next cue, or the first when none is marked; on an
// empty list it does nothing.
TEST (CueListStatusBar, GoNextFiresTheFirstCueWhenNoneIsNext)
{
    BarRig rig;
    KS_REQUIRE_CUE_RIG (rig);

    rig.bar.getGoButton().triggerClick();
    // Nothing is expected to happen, so there is no outcome to wait for; a fixed time lets the
    // posted click be handled.
    ui::pumpMessages (100);
    EXPECT_EQ (rig.list->getNextCue(), nullptr);

    // A pre-wait of 60000 ms keeps a fired cue running for as long as the test looks at it.
    auto* first = rig.addGroup (*rig.list, "Walk-in", 60000);
    auto* second = rig.addGroup (*rig.list, "House down", 60000);
    // Adding cues must mark none as next, or the click below would not test the fall-back to the
    // first.
    ASSERT_EQ (rig.list->getNextCue(), nullptr);

    rig.bar.getGoButton().triggerClick();
    ASSERT_TRUE (ui::pumpUntil ([&] { return first->isRunning(); }));
    EXPECT_FALSE (second->getRunningFlag());
    EXPECT_EQ (rig.list->getNextCue(), second);

    rig.bar.getGoButton().triggerClick();
    EXPECT_TRUE (ui::pumpUntil ([&] { return second->isRunning(); }));
    // Both cues are still in their pre-wait and are stopped before the rig is torn down.
    rig.list->stopAllCues();
}

// Every bar follows the manager's armed list: arming in one bar turns every
// other bar's "Armed" off; clicking it on the armed list disarms it.
TEST (CueListStatusBar, ArmingInOneBarTurnsTheOthersOff)
{
    BarRig first;
    KS_REQUIRE_CUE_RIG (first);
    auto* secondList = first.manager().addCueList();
    // Built by hand on the first rig's manager, since another BarRig would bring a manager of its
    // own and the bars would share no armed list.
    CueListUi secondTree;
    secondTree.setCueList (secondList);
    CueListStatusBar second (&secondTree, &first.manager(), first.data.get());

    // Both states in one text, first bar then second, so a wait ends only when the pair is right.
    const auto armedStates = [&] {
        return juce::String (first.bar.getArmButton().getToggleState() ? "on" : "off") + "/"
               + (second.getArmButton().getToggleState() ? "on" : "off");
    };

    // Adding the second list leaves the first one armed.
    EXPECT_EQ (armedStates(), "on/off");

    second.getArmButton().triggerClick();
    EXPECT_TRUE (ui::pumpUntil ([&] { return armedStates() == "off/on"; })) << armedStates();
    EXPECT_EQ (first.manager().getArmedList(), secondList);

    // Disarming hands the armed state to no other list: the manager then has none.
    second.getArmButton().triggerClick();
    EXPECT_TRUE (ui::pumpUntil ([&] { return armedStates() == "off/off"; })) << armedStates();
    EXPECT_EQ (first.manager().getArmedList(), nullptr);

    first.bar.getArmButton().triggerClick();
    EXPECT_TRUE (ui::pumpUntil ([&] { return armedStates() == "on/off"; })) << armedStates();
    // Lets go of the list while it still exists; the rig that owns its manager is destroyed after
    // this tree.
    secondTree.setCueList (nullptr);
}

// "Stop All" is the application's panic command, whose shortcut does the same.
TEST (CueListStatusBar, StopAllRunsTheStopAllCuesCommand)
{
    juce::ApplicationCommandManager commands;
    StopAllTarget target;
    // Registering asks the target for its ids and their details. Being the first target, it is
    // tried without regard to keyboard focus.
    commands.registerAllCommandsForTarget (&target);
    commands.setFirstCommandTarget (&target);
    struct Installed
    {
        // The old pointer is saved before the body overwrites it, and the destructor puts it back
        // even when the test returns early.
        explicit Installed (juce::ApplicationCommandManager* manager) : previous (commandManager) { commandManager = manager; }
        ~Installed() { commandManager = previous; }
        juce::ApplicationCommandManager* previous;
    } installed (&commands);

    // Built after the command manager is installed, and so destroyed before the old one returns:
    // the bar sees the same one throughout.
    BarRig rig;
    KS_REQUIRE_CUE_RIG (rig);
    EXPECT_EQ (rig.bar.getStopAllButton().getCommandID(), AppCommands::stopAllCues);
    // JUCE can replace a button's tooltip with the command's description, here "Stop all running
    // Cues (Panic)"; the bar's own text must remain.
    EXPECT_EQ (rig.bar.getStopAllButton().getTooltip(), "Stops all audio cues");

    rig.bar.getStopAllButton().triggerClick();
    EXPECT_TRUE (ui::pumpUntil ([&] { return target.performed == 1; }));
}
