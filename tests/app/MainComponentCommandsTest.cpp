/*
 * Drives the main component's commands through a rig that builds a data module on a test audio
 * device, puts its own command manager in the global slot and answers the dialogs with a refusal.
 * The tests then go two ways: they read what was registered with the manager, or they perform a
 * command on the component directly and look at the model behind it, such as chains, snapshots,
 * cues and the transport. Expected results mostly sit in small tables of start state, command and
 * outcome. The global hooks and the manager pointer are shared by the whole process, so each rig
 * has to put them back when it ends.
 */
#include "AppWindowRig.h"
#include "app/commands/AppCommands.h"
#include "app/main/AppServices.h"
#include "app/main/UiComponent.h"
#include "control/ControllerManager.h"
#include "cues/CueGroup.h"
#include "cues/lists/CueList.h"
#include "cues/lists/CueListManager.h"
#include "cues/CueTestSupport.h"
#include "engine/AudioCore.h"
#include "processors/chains/ChainManager.h"
#include "processors/snapshots/GlobalSnapshotList.h"
#include "project/ProjectRig.h"
#include "support/TemporarySettings.h"
#include "support/TestAudioDeviceType.h"
#include "ui/controllers/ControllerTopWindow.h"
#include "ui/routing/chains/ChainViewComp.h"
#include "ui/routing/patchgrid/PatchGridView.h"

#include <gtest/gtest.h>

// The main component's commands as the command manager sees them, on a model
// with a two-in, two-out test device and no window.
namespace
{
// Holds the model and component for one test and borrows process-wide state, namely the command
// manager pointer and three dialog hooks. Because the destructor puts back what was there at
// construction, rigs that overlap must be destroyed in the reverse order of their creation.
struct CommandRig
{
    explicit CommandRig (const juce::StringPairArray& settingValues = {})
    {
        // The values go in before the component is built further down, so its constructor already
        // sees them. The data module is a member and exists by now, so whatever it reads while
        // being constructed does not see them.
        for (const auto& key : settingValues.getAllKeys())
            settings.get().setValue (key, settingValues[key]);

        // The rig's manager takes the global slot before the component is created, so that the
        // commands end up in the manager the tests query and not in one left from elsewhere.
        previousManager = commandManager;
        commandManager = &commands;
        auto& core = *data->getAudioCore();
        core.addAudioDeviceType (std::make_unique<TestAudioDeviceType> (2, 2));
        core.initialise (2, 2, nullptr, false, "Test Device");
        juce::MessageManager::getInstance()->runDispatchLoopUntil (30); // the hardware nodes follow the device

        // Every question a command might put is answered "Cancel".
        ProjectDialogs::chooseFileToOpen = [] (const juce::String&, const juce::File&, const juce::String&) { return juce::File(); };
        ProjectDialogs::chooseTemplate = [] (const juce::File&, juce::File&) { return false; };
        ProjectDialogs::askTemplate = [] (juce::String&, juce::String&) { return false; };
        // This hook, like the snapshot list's name question below, belongs to an object inside the
        // rig's own data module. It goes away with that module, which is why the destructor
        // restores just the ProjectDialogs hooks. The result 0 counts as cancelled, so adding a
        // chain leaves the chain count at 0.
        core.getChainManager()->runChainSettingsDialog = [] (ChainSettingsValues&, DataModule*, bool) { return 0; };

        ui = std::make_unique<UiComponent> (data);
        data->getGlobalSnapshotList()->askForName = [] (const juce::String&, const juce::String&, juce::String&) { return false; };
    }

    ~CommandRig()
    {
        // The component goes first, as it was built on the data module and must not outlive it.
        // The device is closed while the audio core can still be reached through the data pointer,
        // which the next line clears.
        ui.reset();
        data->getAudioCore()->closeAudioDevice();
        data = nullptr;
        ProjectDialogs::chooseFileToOpen = saved.chooseFileToOpen;
        ProjectDialogs::chooseTemplate = saved.chooseTemplate;
        ProjectDialogs::askTemplate = saved.askTemplate;
        // Has to happen in the destructor's body: the rig's manager is a member and is destroyed
        // right after it, which would leave the global pointer dangling.
        commandManager = previousManager;
    }

    bool isTicked (juce::CommandID id)
    {
        // True only if the command is registered with the rig's manager and is ticked at this
        // moment. The tick is read from a fresh info filled in by the component, because the
        // manager's copy holds the flags from registration and would miss a toggle made since.
        const auto* info = commands.getCommandForID (id);
        juce::ApplicationCommandInfo fresh (id);
        ui->getCommandInfo (id, fresh);
        return info != nullptr && (fresh.flags & juce::ApplicationCommandInfo::isTicked) != 0;
    }

    // Leaving out the panel commands, which tick while their panel shows.
    juce::Array<juce::CommandID> tickedCommands()
    {
        // Filled in the order of the command table, and array comparison depends on order, so an
        // expected list with several commands would have to follow the table too.
        juce::Array<juce::CommandID> ticked;

        for (const auto& entry : AppCommands::getTable())
            if (AppCommands::getPanelIdOf (entry.id) == 0 && isTicked (entry.id))
                ticked.add (entry.id);

        return ticked;
    }

    // Calls the component directly and not through the manager, so the result is the component's
    // own answer: true for a command it handles, false for an unknown id.
    bool perform (juce::CommandID id) { return ui->perform (juce::ApplicationCommandTarget::InvocationInfo (id)); }

    // The default initialisers copy the hooks while the members are being constructed, before the
    // constructor's body replaces them. Assigning these copies in the body after the replacements
    // would save the stubs instead of the originals.
    struct
    {
        decltype (ProjectDialogs::chooseFileToOpen) chooseFileToOpen = ProjectDialogs::chooseFileToOpen;
        decltype (ProjectDialogs::chooseTemplate) chooseTemplate = ProjectDialogs::chooseTemplate;
        decltype (ProjectDialogs::askTemplate) askTemplate = ProjectDialogs::askTemplate;
    } saved;

    TemporarySettings settings;
    projecttest::ScriptedUser user;
    juce::ApplicationCommandManager* previousManager = nullptr;
    juce::ApplicationCommandManager commands;
    // Declared after the settings and the manager and before the component, so it is constructed
    // between them; the destructor's body clears it explicitly once the component is gone.
    DataModule::Ptr data { new DataModule (false) };
    std::unique_ptr<UiComponent> ui;
};
} // namespace

TEST (MainComponentCommands, AreRegisteredInOrderWithTheirTextsAndKeys)
{
    CommandRig rig;

    // The order is the point here and is not numeric: 0x100015 comes first, and 0x100499 stands
    // before 0x100498. A new command of the main component needs its id at the right place in this
    // list and the count of 51 raised in the checks below.
    const juce::Array<juce::CommandID> expectedOrder {
        0x100015, 0x100010, 0x100011, 0x100012, 0x100013, 0x100017, 0x100014, 0x100016, 0x100500, 0x100510, 0x100530,
        0x100531, 0x100540, 0x100545, 0x100550, 0x100551, 0x100552, 0x100553, 0x100560, 0x100561, 0x100562, 0x100564,
        0x100565, 0x100700, 0x100701, 0x100902, 0x100903, 0x100901, 0x100900, 0x101001, 0x101002, 0x101003, 0x101004,
        0x101500, 0x101501, 0x101100, 0x101200, 0x101201, 0x101202, 0x101203, 0x100499, 0x100498, 0x100501, 0x100502,
        0x101400, 0x101301, 0x101300, 0x101304, 0x101302, 0x101303, 0x101305
    };

    juce::Array<juce::CommandID> all;
    rig.ui->getAllCommands (all);
    // The plug-in window manager's 27 and the workspace manager's 12 follow
    // the main component's own.
    ASSERT_EQ (all.size(), 51 + 27 + 12);
    // Of the 90 ids, the 39 from index 51 on are cut off, which leaves indexes 0 to 50 for the
    // comparison. The size assertion before it makes sure that the cut falls where the main
    // component's ids end.
    all.removeRange (51, 27 + 12);
    EXPECT_EQ (all, expectedOrder);

    // The manager holds them in registration order, as the shortcut editor lists them.
    for (int i = 0; i < expectedOrder.size(); ++i)
        EXPECT_NE (rig.commands.getCommandForID (expectedOrder[i]), nullptr) << std::hex << expectedOrder[i];

    // A sample of the commands with their default keys; an empty KeyPress marks a command without
    // one. Escape appears twice, plain for MIDI Panic and with Shift for Stop All Cues, so the
    // modifiers are part of what is compared.
    const struct
    {
        juce::CommandID id;
        const char* name;
        const char* category;
        juce::KeyPress key;
    } rows[] = {
        { 0x100010, "New Project", "Project", juce::KeyPress ('n', juce::ModifierKeys::commandModifier, 0) },
        { 0x100013, "Save As", "Project", juce::KeyPress ('s', juce::ModifierKeys::commandModifier | juce::ModifierKeys::shiftModifier, 0) },
        { 0x100015, "Exit", "General", {} },
        { 0x100498, "MIDI Panic", "General", juce::KeyPress (juce::KeyPress::escapeKey) },
        { 0x100499, "Full Screen", "View", juce::KeyPress ('f', juce::ModifierKeys::commandModifier | juce::ModifierKeys::altModifier, 0) },
        { 0x100545, "Performance Monitor", "Options", juce::KeyPress ('p', juce::ModifierKeys::commandModifier, 0) },
        { 0x100700, "Duplicate selected plugin", "Selected Plugin", {} },
        { 0x100903, "Midi Clock Sync On/Off", "Transport & Tempo", {} },
        { 0x101002, "Live Cue List", "View Modes", juce::KeyPress (juce::KeyPress::F6Key) },
        { 0x101100, "Add New Chain", "Chains", juce::KeyPress ('c', juce::ModifierKeys::commandModifier, 0) },
        { 0x101301, "Stop All Cues", "Cue Lists", juce::KeyPress (juce::KeyPress::escapeKey, juce::ModifierKeys::shiftModifier, 0) },
        { 0x101303, "Step Down", "Cue Lists", juce::KeyPress (juce::KeyPress::downKey, juce::ModifierKeys::altModifier, 0) },
        { 0x101305, "Go to top", "Cue Lists", {} },
        { 0x101400, "Quick Assign", "Controllers", juce::KeyPress ('a', juce::ModifierKeys::commandModifier, 0) },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        const auto* info = rig.commands.getCommandForID (row.id);
        ASSERT_NE (info, nullptr);
        EXPECT_EQ (info->shortName, juce::String (row.name));
        EXPECT_EQ (info->categoryName, juce::String (row.category));
        EXPECT_TRUE (hasOnlyKey (rig.commands, row.id, row.key));
    }

    EXPECT_EQ (rig.commands.getCommandForID (0x100903)->description,
               juce::String ("Turns MIDI Clock sync on or off. When Clock Sync is active the project tempo will mach that of "
                             "the incoming clock signal"));
}

// What a command opens or acts on that is not part of the program yet shows
// disabled; everything else is enabled.
TEST (MainComponentCommands, OnlyCommandsWithoutTheirViewAreDisabled)
{
    CommandRig rig;

    // Every view and window of the program is there now.
    const juce::Array<juce::CommandID> notBuilt {};

    // With the list empty, each table entry is expected to be enabled. An id put into the list
    // turns the expectation round for that command alone, so it would then fail if it were
    // enabled.
    for (const auto& entry : AppCommands::getTable())
    {
        juce::ApplicationCommandInfo info (entry.id);
        rig.ui->getCommandInfo (entry.id, info);
        const auto disabled = (info.flags & juce::ApplicationCommandInfo::isDisabled) != 0;
        EXPECT_EQ (disabled, notBuilt.contains (entry.id)) << entry.shortName;
    }
}

// Every command reports success, also when it finds nothing to act on (no
// selected plug-in, no armed list, no snapshot) or the user cancels it; and it
// leaves the project as it was.
TEST (MainComponentCommands, EveryCommandSucceedsWithNothingToActOn)
{
    CommandRig rig;
    auto* core = rig.data->getAudioCore();

    // All commands run on the same rig in table order, so each one meets the state the earlier
    // ones left. The table lists each toggle once, which is why the toggles are expected to be on
    // after the loop.
    for (const auto& entry : AppCommands::getTable())
    {
        // The option dialogs hold their command until they are closed.
        if (entry.id == AppCommands::audioMidiOptions || entry.id == AppCommands::programOptions
            || entry.id == AppCommands::projectOptions || entry.id == AppCommands::keyboardShortcuts)
            ui::whenModal ([] (juce::Component& dialog) { dialog.exitModalState (0); });

        EXPECT_TRUE (rig.perform (entry.id)) << entry.shortName;
    }

    // An id outside the command set is refused, which shows that the true results above are not
    // just a fixed answer.
    EXPECT_FALSE (rig.perform (0x123456));

    // The controllers window showed, in the mode of the later of its two
    // commands, "Map Controllers".
    auto* controllersWindow = rig.ui->getControllersWindow();
    ASSERT_NE (controllersWindow, nullptr);
    EXPECT_TRUE (controllersWindow->isVisible());
    EXPECT_TRUE (controllersWindow->getView().controllerEditor.isMapMode());
    controllersWindow->setVisible (false);
    EXPECT_EQ (core->getChainManager()->getNumChains(), 0);
    EXPECT_EQ (rig.data->getGlobalSnapshotList()->getNumSnapshots(), 0);
    EXPECT_FALSE (rig.data->getProject()->getProjectFile().exists());

    // The toggles turned on once, and show it.
    EXPECT_TRUE (core->isPlaying());
    EXPECT_TRUE (rig.isTicked (AppCommands::startStopTransport));
    EXPECT_TRUE (rig.data->getControllerManager()->isLearnMode());
    EXPECT_TRUE (rig.isTicked (AppCommands::quickAssign));
    EXPECT_TRUE (core->isMidiClockActive());
    EXPECT_TRUE (rig.isTicked (AppCommands::midiClockSync));

    // A second run of the same command switches learn mode off again and takes the tick away. The
    // clock sync and the transport are toggled back as well, so the rig is not torn down while
    // playing.
    rig.perform (AppCommands::quickAssign);
    EXPECT_FALSE (rig.data->getControllerManager()->isLearnMode());
    EXPECT_FALSE (rig.isTicked (AppCommands::quickAssign));
    rig.perform (AppCommands::midiClockSync);
    rig.perform (AppCommands::startStopTransport);
}

TEST (MainComponentCommands, ViewModesTickTheirCommandAndLeaveTheCentreEmptyWithoutTheirView)
{
    CommandRig rig;
    auto* chains = rig.ui->getChainView();
    ASSERT_NE (chains, nullptr);
    EXPECT_EQ (rig.ui->getViewMode(), 1);
    EXPECT_EQ (rig.ui->getCentreComponent(), chains);
    // An Array constructed from a single value holds that value as its one element; the number is
    // not a length.
    EXPECT_EQ (rig.tickedCommands(), juce::Array<juce::CommandID> (0x101001));
    EXPECT_TRUE (chains->isVisible());
    EXPECT_EQ (boundsInMainComponent (*rig.ui, *chains), centreArea (*rig.ui));

    // The live cue list fills the centre in its mode.
    rig.ui->setViewMode (2);
    EXPECT_NE (rig.ui->getCentreComponent(), nullptr);
    EXPECT_EQ (rig.ui->getCentreComponent(), rig.ui->getViewForMode (2));
    EXPECT_FALSE (chains->isVisible());

    const struct
    {
        int mode;
        juce::Array<juce::CommandID> ticked;
    } cases[] = {
        { 3, { 0x101003 } }, { 0, {} }, { 2, { 0x101002 } }, { 5, {} }, { 4, { 0x101004 } }, { 1, { 0x101001 } },
    };

    // Keeps the view expected in the centre from one case to the next. The cases start with mode
    // 3, so it is set before the first comparison. Mode 0 then leaves the view of mode 3 in place,
    // and mode 5 leaves that of mode 2, although the mode itself reads back as 0 or 5 and no
    // command is ticked.
    juce::Component* view = nullptr;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.mode);
        rig.ui->setViewMode (c.mode);
        EXPECT_EQ (rig.ui->getViewMode(), c.mode);
        EXPECT_EQ (rig.tickedCommands(), c.ticked);

        // Each of the four modes has its view, the chains view, the live cue
        // list, the patch grid and the wire view; a mode out of range changes
        // nothing.
        if (c.mode >= 1 && c.mode <= 4)
            view = rig.ui->getViewForMode (c.mode);

        EXPECT_EQ (rig.ui->getCentreComponent(), view);

        // Checks the views of all four modes and not just the new one, so a view that stayed
        // visible beneath the current one is caught.
        for (int mode = 1; mode <= 4; ++mode)
        {
            if (auto* other = rig.ui->getViewForMode (mode))
            {
                EXPECT_EQ (other->isVisible(), other == view) << mode;
            }
        }

        if (view != nullptr)
        {
            EXPECT_EQ (boundsInMainComponent (*rig.ui, *view), centreArea (*rig.ui));
        }
    }
}

TEST (MainComponentCommands, APatchGridFollowsTheLoadedChainOrderAndChannels)
{
    CommandRig rig;
    rig.data->getProject()->setShell (rig.ui.get()); // as the main window does
    auto* chains = rig.data->getAudioCore()->getChainManager();
    // Two channels for each chain make it take two columns in the grid, which the column numbers
    // at the end rely on.
    juce::AudioProcessor::BusesLayout stereo;
    stereo.inputBuses.add (juce::AudioChannelSet::stereo());
    stereo.outputBuses.add (juce::AudioChannelSet::stereo());

    // Chains listed A, B, C but shown C, B, A in the chains view.
    for (auto name : { "A", "B", "C" })
        chains->createChain (name)->changeBusesLayout (stereo);

    // A gets view order 2, B gets 1 and C gets 0, the reverse of the list order, so a grid that
    // followed the list would put the chains in different columns.
    for (int i = 0; i < 3; ++i)
        chains->getChain (i)->setViewOrder (2 - i);

    const auto file = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("patch-grid-order", ".rack2");
    ASSERT_TRUE (rig.data->getProject()->saveCopyTo (file));
    rig.user.closeAnswer = projecttest::Answer::no; // the rig as it stands is not saved again
    rig.data->getProject()->openProject (file);
    ASSERT_EQ (rig.data->getProject()->getProjectFile(), file) << "the project was loaded";
    file.deleteFile();
    ASSERT_EQ (chains->getNumChains(), 3);

    auto& columns = rig.ui->getPatchGrid()->getColumnArea();
    // Looks the chain up by index at each call, because loading the project replaces the chains
    // created above; pointers to those must not be kept across the load.
    auto columnOf = [&] (int listIndex) { return columns.getIndexOf (chains->getChain (listIndex)->getProcessorId(), 0); };
    // The chains' columns start at 2 and each chain takes two, so a chain's first column is 2 + 2
    // * view order: C with order 0 is at 2, B with 1 at 4 and A with 2 at 6.
    EXPECT_EQ (columnOf (2), 2);
    EXPECT_EQ (columnOf (1), 4);
    EXPECT_EQ (columnOf (0), 6);
    EXPECT_EQ (rig.ui->getPatchGrid()->getRowArea().getHardwareNode()->getNumChannels(), 2);
}

TEST (MainComponentCommands, GlobalSnapshotRecallNeverWrapsAround)
{
    CommandRig rig;
    auto* snapshots = rig.data->getGlobalSnapshotList();

    // Nothing to recall: nothing happens.
    EXPECT_TRUE (rig.perform (AppCommands::recallNextGlobalSnapshot));
    EXPECT_EQ (snapshots->getCurrentSnapshot(), nullptr);

    auto* first = snapshots->createSnapshotWithDialog ("Intro");
    auto* second = snapshots->createSnapshotWithDialog ("Verse");
    auto* last = snapshots->createSnapshotWithDialog ("Chorus");
    ASSERT_NE (last, nullptr);

    // With no current snapshot, both directions recall the first one. At the ends the current one
    // stays: next from "Chorus" remains "Chorus", and previous from "Intro" remains "Intro" and
    // does not jump to "Chorus".
    const struct
    {
        GlobalSnapshot* active;
        juce::CommandID command;
        GlobalSnapshot* expected;
    } cases[] = {
        { nullptr, AppCommands::recallNextGlobalSnapshot, first },
        { first, AppCommands::recallNextGlobalSnapshot, second },
        { last, AppCommands::recallNextGlobalSnapshot, last },
        { nullptr, AppCommands::recallPreviousGlobalSnapshot, first },
        { second, AppCommands::recallPreviousGlobalSnapshot, first },
        { first, AppCommands::recallPreviousGlobalSnapshot, first },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String::toHexString (c.command) + " from " + (c.active != nullptr ? c.active->getName() : "none"));
        // Each case sets its own starting point, so the cases do not depend on their order or on
        // what the previous command recalled.
        snapshots->setCurrentSnapshot (c.active);
        EXPECT_TRUE (rig.perform (c.command));
        EXPECT_EQ (snapshots->getCurrentSnapshot(), c.expected);
    }
}

// The armed list's steps: Step Down stays inside the next cue's group and
// does not wrap; without a next cue it starts at the first.
TEST (MainComponentCommands, CueStepsStayInsideTheGroup)
{
    CommandRig rig;
    auto* manager = rig.data->getCueListManager();
    // The first list added becomes the armed one, and the step commands act on the armed list. The
    // assertion below guards this, as otherwise the cases would move a different list or none.
    auto* list = manager->addCueList();
    ASSERT_EQ (manager->getArmedList(), list);

    auto add = [] (CueGroup& parent, Cue* cue)
    {
        // Inserting at the current number of children appends, so the cues stand in the order in
        // which they are added.
        parent.insertCue (cue, parent.getNumChildren(), false);
        return cue;
    };

    auto* opening = add (*list, new cuetest::RecordingCue ("Opening"));
    auto* group = dynamic_cast<CueGroup*> (add (*list, new CueGroup()));
    auto* inside = add (*group, new cuetest::RecordingCue ("Inside"));
    auto* lastInside = add (*group, new cuetest::RecordingCue ("Last inside"));

    // The list holds "Opening" and a group with "Inside" and "Last inside". Stepping down from
    // "Opening" lands on the group itself, not on its first child. Within the group both
    // directions stop at its edge: down from "Last inside" and up from "Inside" leave the next cue
    // alone. Going to the top is the one command here that leaves the group.
    const struct
    {
        Cue* next;
        juce::CommandID command;
        Cue* expected;
    } cases[] = {
        { nullptr, AppCommands::stepDown, opening },
        { opening, AppCommands::stepDown, group },
        { inside, AppCommands::stepDown, lastInside },
        { lastInside, AppCommands::stepDown, lastInside },
        { lastInside, AppCommands::stepUp, inside },
        { inside, AppCommands::stepUp, inside },
        { lastInside, AppCommands::goToTop, opening },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String::toHexString (c.command) + " from " + (c.next != nullptr ? c.next->getName() : "none"));
        list->setNextCue (c.next);
        EXPECT_TRUE (rig.perform (c.command));
        EXPECT_EQ (list->getNextCue(), c.expected);
    }
}

TEST (MainComponentCommands, TooltipsFollowTheSetting)
{
    for (const auto enabled : { false, true })
    {
        SCOPED_TRACE (enabled ? "enabled" : "disabled");
        juce::StringPairArray values;
        values.set ("EnableToolTips", enabled ? "1" : "0");
        // A new rig for each value, because the setting has to be stored before the component is
        // constructed to decide whether it starts with a tooltip window.
        CommandRig rig (values);
        EXPECT_EQ (rig.ui->getTooltipWindow() != nullptr, enabled);

        // Flips the state on the living component, which must create or remove the window at once;
        // over the two rounds both directions are covered.
        rig.ui->setTooltipsEnabled (! enabled);
        EXPECT_EQ (rig.ui->getTooltipWindow() != nullptr, ! enabled);
    }
}
