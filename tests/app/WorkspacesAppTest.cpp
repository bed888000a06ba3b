#include "AppWindowRig.h"
#include "storage/AppSettings.h"
#include "cues/LayoutCues.h"
#include "cues/lists/CueList.h"
#include "cues/lists/CueListManager.h"
#include "processors/plugins/PluginContainer.h"
#include "processors/snapshots/GlobalSnapshot.h"
#include "processors/snapshots/GlobalSnapshotFilter.h"
#include "project/WorkspaceManager.h"
#include "support/AppProcess.h"
#include "support/TestPlugins.h"
#include "ui/dock/DockablePanelComponent.h"
#include "ui/plugins/PluginHeaderWindow.h"
#include "ui/plugins/PluginWindowManager.h"

#include <gtest/gtest.h>

// Workspaces over real plug-in windows in the running main window: what the
// user arranged, captured with a command and recalled with its key.
namespace
{
struct WorkspaceWindowsRig : AppWindowRig
{
    WorkspaceWindowsRig()
    {
        appSettings->setValue ("OpenPluginWindowWhenAddingPlugin", false);
        windows = ui().getPluginWindowManager();

        for (auto* name : { "Keys", "Vox", "Bass" })
        {
            std::shared_ptr<PluginContainer> plugin;
            data().addNewPlugin (plugin, testplugins::describe (testplugins::Kind::gain), true, nullptr);
            plugin->setName (name, true);
            plugins.add (plugin.get());
        }
    }

    // The header window's place on the screen, as the X server has it; an
    // empty rectangle while the plug-in has no window.
    juce::Point<int> placeOf (PluginContainer* plugin)
    {
        auto* window = windows->getPluginWindow (plugin);
        return window != nullptr ? readWindowGeometry (ui::windowIdOf (*window)).toRectangle().getPosition() : juce::Point<int>();
    }

    void openAt (PluginContainer* plugin, juce::Point<int> place)
    {
        windows->showPluginWindow (plugin);
        windows->getPluginWindow (plugin)->setWindowPosition (place);
    }

    PluginWindowManager* windows = nullptr;
    juce::Array<PluginContainer*> plugins;
};
} // namespace

// Two view sets; the first arranged and captured as a workspace. Then the
// windows move and close, a closed one opens, the other view set comes up, a
// column contracts and the view mode changes: Alt+1 brings all of it back.
TEST (WorkspacesInTheApplication, AltOneRestoresTheCapturedWindowsColumnAndMode)
{
    KS_REQUIRE_DISPLAY();
    WorkspaceWindowsRig rig;
    ASSERT_TRUE (rig.jack.isRunning()) << rig.jack.getProblem();
    auto* windows = rig.windows;
    auto* keys = rig.plugins[0];
    auto* vox = rig.plugins[1];
    auto* bass = rig.plugins[2];
    auto& rightColumn = rig.ui().getPanelManager()->getRightArea();

    const juce::Point<int> keysPlace (420, 160), voxPlace (760, 420);
    rig.openAt (keys, keysPlace);
    rig.openAt (vox, voxPlace);
    rig.openAt (bass, { 300, 300 });
    windows->closePluginWindow (bass);
    auto* drums = windows->addViewSet (false);
    ui::pumpUntil ([&] { return rig.placeOf (vox) == voxPlace; });
    ASSERT_EQ (rig.placeOf (keys), keysPlace);

    ASSERT_TRUE (rig.commands.invokeDirectly (WorkspaceManager::addNewWorkspace, false));
    auto* workspaces = rig.ui().getWorkspaceManager();
    ASSERT_EQ (workspaces->getNumWorkspaces(), 1);

    // Everything the user might do to the layout afterwards.
    windows->getPluginWindow (keys)->setWindowPosition ({ 150, 600 });
    windows->closePluginWindow (vox);
    rig.openAt (bass, { 320, 500 });
    windows->recallViewSetById (drums->getId());
    rig.openAt (keys, { 900, 100 });
    rightColumn.setExpanded (false);
    rig.ui().setViewMode (3);
    ui::pumpMessages (200);
    ASSERT_EQ (windows->getActiveViewSet(), drums);

    ui::typeKeys (*rig.window, { "alt+1" });
    ASSERT_TRUE (ui::pumpUntil ([&] { return rig.ui().getViewMode() == 1 && rig.placeOf (vox) == voxPlace; }));
    ui::pumpMessages (300);

    EXPECT_EQ (windows->getActiveViewSetIndex(), 0);
    EXPECT_EQ (rig.placeOf (keys), keysPlace);
    EXPECT_EQ (rig.placeOf (vox), voxPlace);
    EXPECT_FALSE (windows->isPluginWindowOpen (bass)) << "closed when captured";
    EXPECT_TRUE (rightColumn.isExpanded());
    EXPECT_EQ (workspaces->getActiveWorkspace(), workspaces->getWorkspace (0));

    const auto screen = ui::takeScreenshotShowing (juce::File (KESTRUM_SCREENSHOT_FOLDER).getChildFile ("workspace-recalled.png"),
                                                   [&] (const juce::Image& shot)
                                                   { return bool (ui::pixelIs (shot, keysPlace.x + 1, keysPlace.y + 33 + 10, juce::Colour (0xff202a33), 3)); });
    ASSERT_TRUE (screen.isValid());
    EXPECT_TRUE (ui::pixelIs (screen, keysPlace.x + 1, keysPlace.y + 33 + 10, juce::Colour (0xff202a33), 3)) << "the editor below the header";

    // A workspace cue, fired by GO, brings the windows back in the same way.
    windows->recallViewSetById (drums->getId());
    rig.ui().setViewMode (4);
    auto* cue = new WorkspaceCue();
    cue->setWorkspace (workspaces->getWorkspace (0));
    auto* list = rig.data().getCueListManager()->addCueList();
    list->insertCue (cue, -1, false);
    list->setNextCue (cue);
    list->go();
    ASSERT_TRUE (ui::pumpUntil ([&] { return rig.placeOf (vox) == voxPlace; }));
    EXPECT_EQ (rig.placeOf (keys), keysPlace);
    EXPECT_EQ (rig.ui().getViewMode(), 1);
}

// A global snapshot that lets the view set through, and not the rest of the
// layout, brings back the view set it was taken in with its windows.
TEST (WorkspacesInTheApplication, AGlobalSnapshotLettingTheViewSetThroughOpensItsWindows)
{
    KS_REQUIRE_DISPLAY();
    WorkspaceWindowsRig rig;
    ASSERT_TRUE (rig.jack.isRunning()) << rig.jack.getProblem();
    auto* windows = rig.windows;
    auto* keys = rig.plugins[0];

    rig.openAt (keys, { 500, 200 });
    GlobalSnapshot snapshot (&rig.data(), &rig.ui(), nullptr);
    snapshot.capture();
    snapshot.getFilter().setFiltered (GlobalSnapshotFilter::Keys::workspace, true);
    snapshot.getFilter().setFiltered (GlobalSnapshotFilter::Keys::viewSet, false);

    windows->addViewSet (true);
    rig.ui().setViewMode (4);
    ASSERT_FALSE (windows->isPluginWindowOpen (keys));

    snapshot.recall();
    ui::pumpMessages (200);
    EXPECT_EQ (windows->getActiveViewSetIndex(), 0);
    EXPECT_TRUE (windows->isPluginWindowOpen (keys));
    EXPECT_EQ (rig.placeOf (keys), juce::Point<int> (500, 200));
    EXPECT_EQ (rig.ui().getViewMode(), 4) << "the rest of the layout is filtered out";
}
