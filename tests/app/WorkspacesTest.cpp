/*
 * Checks workspaces and the cues that recall layouts by calling the main component and its
 * managers directly, with no mouse or keys. A rig builds the main component on a data module, with
 * its own command manager and scripted answers in place of dialogs. The view mode serves as the
 * usual probe: a test captures one mode, switches to another and sees whether a recall brings the
 * first back. The cue tests go through fire(), which runs a cue in a list and waits for it to end.
 * Stored ids are checked with negative values, which are written as unsigned 32-bit numbers and
 * have to come back negative.
 */
#include "AppWindowRig.h"
#include "app/main/AppServices.h"
#include "app/panels/KSPanelManager.h"
#include "app/main/UiComponent.h"
#include "control/ControllerManager.h"
#include "control/maps/ControllerMap.h"
#include "cues/CueGroup.h"
#include "cues/CueTestSupport.h"
#include "cues/LayoutCues.h"
#include "cues/lists/CueList.h"
#include "cues/lists/CueListManager.h"
#include "project/ProjectRig.h"
#include "project/WorkspaceManager.h"
#include "support/TemporarySettings.h"
#include "ui/dock/DockAreaComponent.h"
#include "ui/plugins/PluginWindowManager.h"

#include <gtest/gtest.h>

// The workspace manager of the main component: its commands, its list and
// what a workspace captures and recalls of the main component, on a model
// without an audio device or a window.
namespace
{
// Swaps the global command manager for one of its own while it lives, so the commands of the main
// component under test are registered and looked up there.
struct WorkspaceRig
{
    WorkspaceRig()
    {
        previousManager = commandManager;
        // Has to come before the main component is built, so that its commands land in this
        // manager, where the tests look them up.
        commandManager = &commands;
        ui = std::make_unique<UiComponent> (data);
        user.closeAnswer = projecttest::Answer::no;
        // Each question is kept as "title: message" before it is answered, so a test can check
        // both the wording and that nothing was asked. The answer is read at the time of the call,
        // so changing confirmAnswer affects the next question.
        ProjectDialogs::confirm = [this] (const juce::String& title, const juce::String& message)
        {
            user.asked.add (title + ": " + message);
            return confirmAnswer;
        };
    }

    ~WorkspaceRig()
    {
        // The main component was built on the data module and goes before it. The global command
        // manager is put back last, so both are torn down while it still points to the rig's own.
        ui.reset();
        data = nullptr;
        commandManager = previousManager;
    }

    WorkspaceManager& workspaces() { return *ui->getWorkspaceManager(); }
    PluginWindowManager& windows() { return *ui->getPluginWindowManager(); }
    // Goes straight to the component's perform(), past key mappings and the command manager. The
    // result says whether the command was handled, not whether it changed something.
    bool perform (juce::CommandID id) { return ui->perform (juce::ApplicationCommandTarget::InvocationInfo (id)); }

    juce::StringArray names()
    {
        juce::StringArray result;

        for (int i = 0; i < workspaces().getNumWorkspaces(); ++i)
            result.add (workspaces().getWorkspace (i)->getName());

        return result;
    }

    // Members are built in this order and destroyed in reverse, so the temporary settings are in
    // place before the data module is made and outlast it.
    TemporarySettings settings;
    projecttest::ScriptedUser user;
    bool confirmAnswer = true;
    juce::ApplicationCommandManager* previousManager = nullptr;
    juce::ApplicationCommandManager commands;
    DataModule::Ptr data { new DataModule (false) };
    std::unique_ptr<UiComponent> ui;
};
} // namespace

TEST (Workspaces, CommandsFollowThePluginWindowCommandsWithTheirNamesAndAltKeys)
{
    WorkspaceRig rig;

    juce::Array<juce::CommandID> all;
    rig.ui->getAllCommands (all);
    // The last twelve are the workspace commands: add, update and ten recalls, with ids running
    // from 0x100570 to 0x10057B.
    ASSERT_EQ (all.size(), 51 + 27 + 12);
    EXPECT_EQ (all[51 + 27], 0x100570);
    EXPECT_EQ (all.getLast(), 0x10057B);

    // Recall ids count up from 0x100572, so number 3 is 0x100574 and number 10 is 0x10057B. Number
    // 10 takes the 0 key, the digit after 9 on the keyboard.
    const struct
    {
        juce::CommandID id;
        const char* name;
        const char* description;
        juce::KeyPress key;
    } rows[] = {
        { 0x100570, "Add New Workspace", "Create a new workspace to save the current window layout", {} },
        { 0x100571, "Update Active Workspace", "Update the active workspace with the current window layout", {} },
        { 0x100572, "Recall Workspace 1", "Recall the layout of workspace number 1", juce::KeyPress ('1', juce::ModifierKeys::altModifier, 0) },
        { 0x100574, "Recall Workspace 3", "Recall the layout of workspace number 3", juce::KeyPress ('3', juce::ModifierKeys::altModifier, 0) },
        { 0x10057B, "Recall Workspace 10", "Recall the layout of workspace number 10", juce::KeyPress ('0', juce::ModifierKeys::altModifier, 0) },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        const auto* info = rig.commands.getCommandForID (row.id);
        ASSERT_NE (info, nullptr);
        EXPECT_EQ (info->shortName, juce::String (row.name));
        EXPECT_EQ (info->description, juce::String (row.description));
        EXPECT_EQ (info->categoryName, juce::String ("Workspaces"));
        // Zero means neither disabled nor ticked, and it holds here while the list is still empty.
        EXPECT_EQ (info->flags, 0);
        EXPECT_TRUE (hasOnlyKey (rig.commands, row.id, row.key));
    }

    // Recalling number 7 of five does nothing and is still handled.
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE (rig.perform (0x100570));

    // The five workspaces captured mode 1, so mode 3 shows whether a recall took place: it stays
    // after number 7 and turns to 1 after number 1.
    rig.ui->setViewMode (3);
    EXPECT_TRUE (rig.perform (0x100572 + 6));
    EXPECT_EQ (rig.workspaces().getActiveWorkspace(), rig.workspaces().getWorkspace (4));
    EXPECT_EQ (rig.ui->getViewMode(), 3);

    EXPECT_TRUE (rig.perform (0x100572));
    EXPECT_EQ (rig.workspaces().getActiveWorkspace(), rig.workspaces().getWorkspace (0));
    EXPECT_EQ (rig.ui->getViewMode(), 1);
}

TEST (Workspaces, AddDeleteAndRenameNameAskAndActivateAsTheUserExpects)
{
    WorkspaceRig rig;
    auto& workspaces = rig.workspaces();

    rig.perform (0x100570);
    rig.perform (0x100570);
    rig.ui->setViewMode (4);
    rig.perform (0x100570);
    EXPECT_EQ (rig.names().joinIntoString (","), "Workspace 1,Workspace 2,Workspace 3");
    EXPECT_EQ (workspaces.getActiveWorkspace(), workspaces.getWorkspace (2));
    EXPECT_EQ (workspaces.getWorkspace (2)->getViewMode(), 4);

    // The number counts the list, so two workspaces can share a name.
    workspaces.deleteWorkspace (1);
    // Two workspaces are left after the deletion, so the new one is number 2 + 1 = 3, although a
    // Workspace 3 exists.
    rig.perform (0x100570);
    EXPECT_EQ (rig.names().joinIntoString (","), "Workspace 1,Workspace 3,Workspace 3");
    EXPECT_TRUE (rig.user.asked.contains ("Delete Workspace: Do you want to delete the workspace Workspace 2?"));

    // Cancel keeps the active workspace but leaves none active: an update then
    // captures nothing.
    rig.confirmAnswer = false;
    workspaces.deleteWorkspace (2);
    EXPECT_EQ (workspaces.getNumWorkspaces(), 3);
    EXPECT_EQ (workspaces.getActiveWorkspace(), nullptr);
    rig.ui->setViewMode (3);
    rig.perform (0x100571);

    // The three hold modes 1, 4 and 4, so a 3 in one of them would mean that the update had
    // captured something.
    for (int i = 0; i < 3; ++i)
        EXPECT_NE (workspaces.getWorkspace (i)->getViewMode(), 3);

    // A name given is taken without a question; an empty one asks, starting
    // from the current name.
    rig.user.asked.clear();
    workspaces.renameWorkspace (0, "Stage");
    EXPECT_TRUE (rig.user.asked.isEmpty());
    EXPECT_EQ (workspaces.getWorkspace (0)->getName(), "Stage");

    juce::String offered;
    // The name comes in holding the current one and goes out holding the user's answer; returning
    // true accepts it.
    ProjectDialogs::askName = [&offered] (const juce::String& title, const juce::String& label, juce::String& name)
    {
        offered = title + "|" + label + "|" + name;
        name = "Front of House";
        return true;
    };
    workspaces.renameWorkspace (0, {});
    EXPECT_EQ (offered, "Rename Workspace|Workspace Name:|Stage");
    EXPECT_EQ (workspaces.getWorkspace (0)->getName(), "Front of House");

    // Out-of-range indexes are ignored by every operation.
    for (auto index : { -1, 3 })
    {
        // With three workspaces the valid indexes are 0 to 2, so -1 and 3 are the nearest values
        // outside on either side.
        workspaces.deleteWorkspace (index);
        workspaces.renameWorkspace (index, "X");
        workspaces.updateWorkspace (index);
        workspaces.recallWorkspace (index);
        EXPECT_EQ (workspaces.getWorkspace (index), nullptr);
    }

    EXPECT_EQ (workspaces.getNumWorkspaces(), 3);
}

// A workspace holds its view set's id; when that set has gone, the set that
// is active keeps its own name and id instead of taking the stored ones.
TEST (Workspaces, RecallWhoseViewSetHasGoneLeavesTheActiveSetAsItIs)
{
    WorkspaceRig rig;
    auto& windows = rig.windows();
    auto* drums = windows.addViewSet (true);
    windows.renameViewSet (drums, "Drums");
    const auto drumsId = drums->getId();
    // Adding the set with true made it the active one, so it is its id that the workspace
    // captures.
    rig.workspaces().addWorkspace();
    EXPECT_EQ (rig.workspaces().getWorkspace (0)->getStoredViewSetId(), drumsId);

    windows.removeViewSet (drums);
    // Removing the active set makes the first one active, and that is the set the recall must
    // leave alone.
    ASSERT_EQ (windows.getActiveViewSet(), windows.getViewSet (0));
    rig.workspaces().recallWorkspace (0);

    EXPECT_EQ (windows.getNumViewSets(), 1);
    EXPECT_EQ (windows.getActiveViewSet()->getName(), "View Set 1");
    EXPECT_EQ (windows.getActiveViewSet()->getId(), 1);

    // With the set there again, its stored name comes back with the recall.
    auto* again = windows.addViewSet (false);
    // Recall finds the set by its id, so another set given the old id counts as the stored one.
    again->setId (drumsId);
    windows.renameViewSet (again, "Renamed");
    rig.workspaces().recallWorkspace (0);
    EXPECT_EQ (windows.getActiveViewSet(), again);
    EXPECT_EQ (again->getName(), "Drums");
}

TEST (Workspaces, ListIsReadFromItsSectionSkippingOtherChildren)
{
    WorkspaceRig rig;
    auto& workspaces = rig.workspaces();
    workspaces.addWorkspace();

    // Made without a main component, so it captures no layout and stores little more than its id
    // and name.
    Workspace stage (nullptr);
    stage.setId (-5);
    stage.setName ("Stage");
    juce::ValueTree list ("Workspaces");
    juce::ValueTree stored ("Workspace");
    stage.saveToValueTree (stored);
    // The id is written as an unsigned 32-bit number in a 64-bit value: -5 becomes 4294967296 - 5
    // = 4294967291. Reading narrows it to -5 again.
    EXPECT_EQ ((juce::int64) stored["WorkspaceId"], 4294967291LL);
    list.appendChild (stored, nullptr);
    list.appendChild (juce::ValueTree ("Other"), nullptr);
    // Has the right type but no properties, so it still counts as a workspace and loads with an
    // empty name.
    list.appendChild (juce::ValueTree ("Workspace"), nullptr);

    // A tree of another type leaves the list.
    workspaces.loadFromValueTree (juce::ValueTree ("Workspace"));
    EXPECT_EQ (workspaces.getNumWorkspaces(), 1);

    workspaces.loadFromValueTree (list);
    // Loading replaces the list: kept beside the two that were read, the earlier workspace would
    // make three.
    ASSERT_EQ (workspaces.getNumWorkspaces(), 2);
    EXPECT_EQ (workspaces.getWorkspace (0)->getId(), -5);
    EXPECT_EQ (workspaces.getWorkspace (0)->getName(), "Stage");
    EXPECT_EQ (workspaces.getWorkspace (1)->getName(), "");
    EXPECT_EQ (workspaces.getActiveWorkspace(), nullptr);

    // A workspace stored without a layout recalls without changing the mode.
    rig.ui->setViewMode (3);
    workspaces.recallWorkspace (1);
    EXPECT_EQ (rig.ui->getViewMode(), 3);
}

TEST (Workspaces, SurviveASavedAndReopenedProjectAndGoWithItsClose)
{
    WorkspaceRig rig;
    auto& workspaces = rig.workspaces();
    auto* project = rig.data->getProject();
    workspaces.addWorkspace();
    workspaces.addWorkspace();
    workspaces.getWorkspace (0)->setId (-5);
    workspaces.renameWorkspace (1, "Encore");

    const auto file = juce::File::createTempFile ("rack2");
    ASSERT_TRUE (project->saveCopyTo (file));
    ASSERT_TRUE (project->doCloseProject());
    EXPECT_EQ (workspaces.getNumWorkspaces(), 0);

    // Given a file, closeProject() goes on to open it, which is how the saved workspaces return to
    // the list emptied above.
    ASSERT_TRUE (project->closeProject (file));
    EXPECT_EQ (rig.names().joinIntoString (","), "Workspace 1,Encore");
    EXPECT_EQ (workspaces.getWorkspace (0)->getId(), -5);
    file.deleteFile();
}

//==============================================================================
// The layout cues, fired by GO in a list of the project's cue list manager.
namespace
{
// Runs a cue to its end in the first cue list, adding a list if there is none. A cue that already
// has a parent is not inserted again, so a test can fire the same one repeatedly. It is made the
// next cue each time because go() starts whichever cue is next. The fatal assertion ends this
// function and not the calling test.
void fire (DataModule& data, Cue* cue)
{
    auto* list = data.getCueListManager()->getNumCueLists() > 0 ? data.getCueListManager()->getCueList (0)
                                                                 : data.getCueListManager()->addCueList();

    if (cue->getParent() == nullptr)
        list->insertCue (cue, -1, false);

    list->setNextCue (cue);
    list->go();
    ASSERT_TRUE (cuetest::pumpUntil ([cue] { return cue->isActionFinished() && ! cue->getRunningFlag(); }));
}

// The cue's id as stored under its key, and as a fresh cue of its kind reads
// it back.
template <typename CueType>
std::pair<juce::int64, int> storedAndReadBack (const CueType& cue, const char* key, int (CueType::*getId)() const noexcept)
{
    juce::ValueTree tree ("KSCue");
    cue.saveState (tree);
    // Starts out fresh, so the id it reports can come only from the tree. The getter is passed in
    // because each kind of cue names its own.
    CueType loaded;
    loaded.loadState (tree, false);
    return { (juce::int64) tree[key], (loaded.*getId)() };
}
} // namespace

TEST (LayoutCues, AViewSetCueRecallsItsSetByIdAndNothingOnceItHasGone)
{
    WorkspaceRig rig;
    auto& windows = rig.windows();
    auto* drums = windows.addViewSet (false);
    windows.renameViewSet (drums, "Drums");
    drums->setId (-7);

    auto* cue = new ViewSetCue();
    EXPECT_EQ (cue->getDefaultName(), "Recall View Set");
    cue->setViewSet (drums);
    EXPECT_EQ (cue->getDefaultName(), "Recall View Set: Drums");
    EXPECT_EQ (cue->getViewSetId(), -7);

    fire (*rig.data, cue);
    EXPECT_EQ (windows.getActiveViewSet(), drums);

    // Renaming the set later keeps the cue's name; choosing none keeps it too.
    windows.renameViewSet (drums, "Kit");
    EXPECT_EQ (cue->getDefaultName(), "Recall View Set: Drums");

    // Fired again while its set is active: no recall, no message.
    struct Recalls : juce::ActionListener
    {
        void actionListenerCallback (const juce::String& message) override { heard.add (message); }
        juce::StringArray heard;
    } recalls;
    windows.addActionListener (&recalls);
    fire (*rig.data, cue);
    rig.windows().recallViewSet (0);
    windows.removeViewSet (drums);
    fire (*rig.data, cue);
    cuetest::pumpMessages();
    windows.removeActionListener (&recalls);
    // The one recall message comes from recallViewSet (0) and the other from the removal. The cue
    // adds none, neither while its set is active nor once the set has gone.
    EXPECT_EQ (recalls.heard.joinIntoString (","), "ViewSetRecalled,ViewSetRemoved");
    EXPECT_EQ (windows.getActiveViewSetIndex(), 0);
    EXPECT_EQ (cue->getViewSetId(), -7);

    EXPECT_EQ (storedAndReadBack (*cue, "viewSetId", &ViewSetCue::getViewSetId), std::make_pair (4294967289LL, -7));
    cue->setViewSet (nullptr);
    // Choosing no set clears the id to 0, while the name taken from the last set stays.
    EXPECT_EQ (cue->getViewSetId(), 0);
    EXPECT_EQ (cue->getDefaultName(), "Recall View Set: Drums");
}

TEST (LayoutCues, AWorkspaceCueRecallsTheFirstWorkspaceWithItsId)
{
    WorkspaceRig rig;
    auto& workspaces = rig.workspaces();
    rig.ui->setViewMode (3);
    workspaces.addWorkspace();
    rig.ui->setViewMode (4);
    workspaces.addWorkspace();
    // Both now share an id. The cue is given the second one and takes its name, but the search by
    // id stops at the first, whose mode is 3 and not 4.
    workspaces.getWorkspace (1)->setId (workspaces.getWorkspace (0)->getId());
    workspaces.renameWorkspace (0, "Show");

    auto* cue = new WorkspaceCue();
    EXPECT_EQ (cue->getDefaultName(), "Recall Workspace");
    cue->setWorkspace (workspaces.getWorkspace (1));
    EXPECT_EQ (cue->getDefaultName(), "Recall Workspace Workspace 2");

    fire (*rig.data, cue);
    EXPECT_EQ (workspaces.getActiveWorkspace(), workspaces.getWorkspace (0));
    EXPECT_EQ (rig.ui->getViewMode(), 3);

    workspaces.getWorkspace (0)->setId (-5);
    cue->setWorkspace (workspaces.getWorkspace (0));
    EXPECT_EQ (storedAndReadBack (*cue, "workspaceId", &WorkspaceCue::getWorkspaceId), std::make_pair (4294967291LL, -5));
}

TEST (LayoutCues, AControllerMapCueActivatesItsMapAndADeletedOneChangesNothing)
{
    WorkspaceRig rig;
    auto* controllers = rig.data->getControllerManager();
    auto* first = controllers->getActiveMap();
    auto* second = controllers->addNewMap();
    ASSERT_NE (first, second);

    auto* cue = new ControllerMapCue();
    EXPECT_EQ (cue->getDefaultName(), "Change Controller Map");
    cue->setMapId (second->getMapId());
    fire (*rig.data, cue);
    EXPECT_EQ (controllers->getActiveMap(), second);

    controllers->setActiveMap (first);
    // Read before the removal, as the map is not to be used once the manager has dropped it.
    const auto storedId = second->getMapId();
    controllers->removeMap (controllers->indexOfMap (second));
    fire (*rig.data, cue);
    EXPECT_EQ (controllers->getActiveMap(), first);
    EXPECT_EQ (cue->getMapId(), storedId);

    // The cue takes an id without looking for a map that has it, so a negative one can be stored
    // as 4294967296 - 3 = 4294967293.
    cue->setMapId (-3);
    EXPECT_EQ (storedAndReadBack (*cue, "mapId", &ControllerMapCue::getMapId), std::make_pair (4294967293LL, -3));
}

// Lists saved before these cues had classes here load them as the cues they are.
TEST (LayoutCues, StoredCuesOfTheirTypesLoadAsTheseClasses)
{
    juce::ValueTree list ("KSCue");
    juce::ValueTree items ("CueGroupSubItems");

    // Types 28, 29 and 30 load as the workspace, view set and controller map cue, in that order.
    // Each tree carries all three id keys, so a cue has to pick its own, and each value stands for
    // -5.
    for (auto type : { 28, 29, 30 })
        items.appendChild (juce::ValueTree ("KSCue", { { "CueTypeId", type }, { "workspaceId", 4294967291LL },
                                                       { "viewSetId", 4294967291LL }, { "mapId", 4294967291LL } }),
                           nullptr);

    list.appendChild (items, nullptr);
    CueGroup group;
    group.loadState (list, false);
    ASSERT_EQ (group.getNumChildren(), 3);

    auto* workspace = dynamic_cast<WorkspaceCue*> (group.getChild (0));
    auto* viewSet = dynamic_cast<ViewSetCue*> (group.getChild (1));
    auto* map = dynamic_cast<ControllerMapCue*> (group.getChild (2));
    ASSERT_TRUE (workspace != nullptr && viewSet != nullptr && map != nullptr);
    EXPECT_EQ (workspace->getWorkspaceId(), -5);
    EXPECT_EQ (viewSet->getViewSetId(), -5);
    EXPECT_EQ (map->getMapId(), -5);
}
