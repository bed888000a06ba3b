#include "AppWindowRig.h"
#include "app/commands/AppCommands.h"
#include "cues/CueGroup.h"
#include "cues/TempoChangeCue.h"
#include "cues/lists/CueList.h"
#include "cues/lists/CueListManager.h"
#include "project/Workspace.h"
#include "project/WorkspaceManager.h"
#include "support/AppProcess.h"
#include "support/BuildPaths.h"
#include "ui/cues/CueListComponent.h"
#include "ui/cues/CueListPanel.h"
#include "ui/cues/CueListStatusBar.h"
#include "ui/cues/CueListUi.h"
#include "ui/cues/CueListUiItem.h"
#include "ui/cues/CueListWindow.h"
#include "ui/cues/CueListWindowManager.h"
#include "ui/cues/LiveCueList.h"
#include "ui/dock/DockablePanelComponent.h"
#include "ui/toolkit/buttons/IconButton.h"

#include <gtest/gtest.h>

#include <array>

// The cue lists in the running main window: the "Cue Lists" panel, the lists'
// windows with the application's keys, the "Live Cue List" view, workspaces,
// the full-screen switch and a project closed and opened again.
namespace
{
struct CueListsRig : AppWindowRig
{
    CueListsRig()
    {
        ui::pumpMessages (100);
    }

    CueListWindowManager& windows() { return *ui().getCueListWindowManager(); }
    CueListManager& lists() { return *data().getCueListManager(); }

    CueListPanel& panel()
    {
        auto* dock = ui().getPanelManager()->getPanelById (610);
        return *dynamic_cast<CueListPanel*> (dock->getContentComponent());
    }

    juce::Component& panelButton (int index)
    {
        for (auto* c : panel().getChildren())
            if (c->getName() == "buttonBar")
                return *c->getChildComponent (index);

        return panel();
    }

    void click (juce::Component& c)
    {
        const auto p = ui::screenCentreOf (c);
        ui::clickAt (p.x, p.y);
    }

    // Where the X server has the list's window; empty while it has none.
    juce::Rectangle<int> placeOf (CueList* list)
    {
        auto* window = windows().findWindow (list);
        return window != nullptr && window->isShowing() ? readWindowGeometry (ui::windowIdOf (*window)).toRectangle()
                                                        : juce::Rectangle<int>();
    }

    // The active workspace's stored cue list windows, as the project saves them.
    juce::ValueTree storedWindows (Workspace& workspace)
    {
        juce::ValueTree tree ("Workspace");
        workspace.saveToValueTree (tree);
        return tree.getChildWithName ("CueListWindows");
    }
};

juce::Rectangle<int> screenArea()
{
    return juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea;
}

// "Walk-in", "Opening" and "Scene 2", numbered 1 to 3, on top of the list.
std::array<CueGroup*, 3> addScenes (CueList& list)
{
    std::array<CueGroup*, 3> groups {};

    for (int i = 0; i < 3; ++i)
    {
        groups[(size_t) i] = new CueGroup();
        groups[(size_t) i]->setName (juce::StringArray { "Walk-in", "Opening", "Scene 2" }[i]);
        groups[(size_t) i]->setCueNumber (juce::String (i + 1));
        list.insertCue (groups[(size_t) i], i, false);
    }

    return groups;
}

// Pixels of the colour inside the area, every second one counted.
int countSampledColour (const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour)
{
    int count = 0;

    for (int y = area.getY(); y < area.getBottom() && y < image.getHeight(); y += 2)
        for (int x = area.getX(); x < area.getRight() && x < image.getWidth(); x += 2)
            count += ui::coloursMatch (image.getPixelAt (x, y), colour, 3) ? 1 : 0;

    return count;
}
} // namespace

// The panel stands between "Navigator" and "Global Snapshots"; its add
// button makes "Cue List 1" and opens its window, centred across the screen
// below the main window's top bar (its alarm field in sight), in which the
// application's keys work: Shift+Escape stops the running cue, F6 switches to
// the live view. The close button closes it.
TEST (CueListsInTheApplication, PanelAddsAListWhoseWindowTakesTheApplicationKeys)
{
    KS_REQUIRE_DISPLAY();
    CueListsRig rig;
    ASSERT_TRUE (rig.jack.isRunning()) << rig.jack.getProblem();

    auto& right = rig.ui().getPanelManager()->getRightArea();
    auto* dock = rig.ui().getPanelManager()->cueListsPanel;
    ASSERT_NE (dock, nullptr);
    EXPECT_EQ (dock->getTitle(), "Cue Lists");
    EXPECT_EQ (dock->getDockArea(), &right);
    EXPECT_EQ (right.getPanel (0)->getPanelId(), 600);
    EXPECT_EQ (right.getPanel (1), dock);
    EXPECT_EQ (right.getPanel (2)->getPanelId(), 620);
    EXPECT_FALSE (dock->isRolledUp());

    rig.click (rig.panelButton (0));
    ASSERT_TRUE (ui::pumpUntil ([&] { return rig.windows().getNumWindows() == 1; }));
    auto* list = rig.lists().getCueList (0);
    ASSERT_NE (list, nullptr);
    EXPECT_EQ (list->getDisplayName(), "Cue List 1");
    EXPECT_EQ (rig.panel().getNumRows(), 1);
    auto* window = rig.windows().findWindow (list);
    ASSERT_TRUE (ui::pumpUntil ([&] { return ! rig.placeOf (list).isEmpty(); }));
    EXPECT_EQ (window->getName(), "Cue List 1");
    EXPECT_TRUE (ui::pumpUntil ([&] { return ui::readWindowProperty (ui::windowIdOf (*window), "WM_NAME").contains ("Cue List 1"); }));
    const auto place = rig.placeOf (list);
    EXPECT_LE (std::abs (place.getCentreX() - screenArea().getCentreX()), 1);
    EXPECT_GE (place.getY(), rig.window->getTopBarOnScreen().getBottom());

    // A cue that runs for a minute, stopped by the panic key typed into the
    // window.
    auto* walkIn = new CueGroup();
    walkIn->setName ("Walk-in");
    walkIn->setPreWait (60000);
    list->insertCue (walkIn, 0, false);
    list->go();
    ASSERT_TRUE (ui::pumpUntil ([&] { return walkIn->isRunning(); }));
    ui::typeKeys (*window, { "shift+Escape" });
    EXPECT_TRUE (ui::pumpUntil ([&] { return ! walkIn->getRunningFlag(); }));

    ui::typeKeys (*window, { "F6" });
    ASSERT_TRUE (ui::pumpUntil ([&] { return rig.ui().getViewMode() == 2; }));
    EXPECT_EQ (rig.ui().getCentreComponent(), rig.ui().getLiveCueList());
    EXPECT_TRUE (rig.ui().getLiveCueList()->isShowing());

    auto* close = window->getCloseButton();
    ASSERT_NE (close, nullptr);
    rig.click (*close);
    EXPECT_TRUE (ui::pumpUntil ([&] { return rig.windows().getNumWindows() == 0; }));
}

// A workspace keeps the windows and the live view's list: updated twice it
// holds one entry per list; Alt+1 opens the window captured open at its
// place, closes the one captured closed and shows the captured live list.
// Ctrl+Alt+F twice brings the same windows back at the same places. The
// project saved and opened again recalls them from its file; closing it
// closes every window.
TEST (CueListsInTheApplication, WorkspacesFullScreenAndTheProjectFileKeepTheWindows)
{
    KS_REQUIRE_DISPLAY();
    CueListsRig rig;
    ASSERT_TRUE (rig.jack.isRunning()) << rig.jack.getProblem();

    auto* first = rig.lists().addCueList();
    auto* second = rig.lists().addCueList();
    auto* live = rig.ui().getLiveCueList();
    live->showList (second);

    rig.windows().show (first)->setTopLeftPosition (150, 120);
    ASSERT_TRUE (ui::pumpUntil ([&] { return rig.placeOf (first).getPosition() == juce::Point<int> (150, 120); }));
    const auto firstPlace = rig.placeOf (first);

    ASSERT_TRUE (rig.commands.invokeDirectly (WorkspaceManager::addNewWorkspace, false));
    auto* workspace = rig.ui().getWorkspaceManager()->getWorkspace (0);
    ASSERT_NE (workspace, nullptr);
    ASSERT_TRUE (rig.commands.invokeDirectly (WorkspaceManager::updateActiveWorkspaceCommand, false));
    ASSERT_TRUE (rig.commands.invokeDirectly (WorkspaceManager::updateActiveWorkspaceCommand, false));
    const auto stored = rig.storedWindows (*workspace);
    ASSERT_EQ (stored.getNumChildren(), 2);
    EXPECT_EQ ((int) stored["SelectedLiveListId"], second->getUid());
    EXPECT_TRUE ((bool) stored.getChild (0)["ListVisible"]);
    EXPECT_FALSE ((bool) stored.getChild (1)["ListVisible"]);

    // Both full-screen switches: the same window at the same place.
    for (int i = 0; i < 2; ++i)
    {
        ui::typeKeys (*rig.window, { "ctrl+alt+f" });
        ASSERT_TRUE (ui::pumpUntil ([&] { return rig.ui().isFullScreen() == (i == 0); }));
        ASSERT_TRUE (ui::pumpUntil ([&] { return rig.placeOf (first) == firstPlace; })) << i;
        EXPECT_EQ (rig.windows().getNumWindows(), 1);
    }

    // Moved on: the first closed, the second open, another live list.
    rig.windows().closeWindow (rig.windows().findWindow (first));
    rig.windows().show (second);
    live->showList (first);
    rig.ui().setViewMode (1);
    ui::pumpMessages (100);

    ui::typeKeys (*rig.window, { "alt+1" });
    ASSERT_TRUE (ui::pumpUntil ([&] { return rig.placeOf (first) == firstPlace && rig.windows().findWindow (second) == nullptr; }));
    EXPECT_TRUE (ui::pumpUntil ([&] { return live->getShownList() == second; }));

    // Saved, closed (every window goes with the lists) and opened again.
    const auto file = rig.folder.getChildFile ("cue-windows.rack2");
    ASSERT_TRUE (rig.project().saveCopyTo (file));
    rig.user.closeAnswer = projecttest::Answer::no;
    rig.project().closeProject();
    ASSERT_TRUE (ui::pumpUntil ([&] { return rig.windows().getNumWindows() == 0; }));
    EXPECT_EQ (live->getShownList(), nullptr);

    rig.project().openProject (file);
    ASSERT_TRUE (ui::pumpUntil ([&] { return rig.lists().getNumCueLists() == 2; }));
    // The load recalls the project's active global snapshot, and with it the
    // layout that snapshot keeps: cleared here, so the key below shows what
    // the workspace brings back from the file.
    rig.windows().deleteAllWindows();
    live->showList (nullptr);
    ui::pumpMessages (100);
    auto* reloaded = rig.ui().getWorkspaceManager()->getWorkspace (0);
    ASSERT_NE (reloaded, nullptr);
    EXPECT_EQ (rig.storedWindows (*reloaded).getNumChildren(), 2);

    ui::typeKeys (*rig.window, { "alt+1" });
    auto* firstAgain = rig.lists().getCueList (0);
    EXPECT_TRUE (ui::pumpUntil ([&] { return rig.placeOf (firstAgain) == firstPlace; }, 10000));
    EXPECT_TRUE (ui::pumpUntil ([&] { return live->getShownList() == rig.lists().getCueList (1); }, 10000))
        << rig.windows().getSelectedLiveListId() << " " << rig.lists().getCueList (1)->getUid();
    EXPECT_EQ (rig.windows().getNumWindows(), 1);
}

// The application in the "Live Cue List" mode with two lists in the panel,
// the other list's window and its settings call-out open.
TEST (CueListsInTheApplication, Screenshot)
{
    KS_REQUIRE_DISPLAY();
    CueListsRig rig;
    ASSERT_TRUE (rig.jack.isRunning()) << rig.jack.getProblem();

    auto* main = rig.lists().addCueList();
    main->setName ("Main Show");
    auto* intro = new CueGroup();
    intro->setName ("Walk-in");
    intro->setCueNumber ("1");
    main->insertCue (intro, 0, false);
    auto* other = rig.lists().addCueList();
    other->setName ("Effects");
    rig.ui().getLiveCueList()->showList (main);
    rig.ui().setViewMode (2);

    // The main window over the whole screen, the list's window at its
    // smallest in the middle of the live view, clear of the panel.
    rig.window->setBounds (screenArea());
    ui::pumpMessages (300);
    auto* window = rig.windows().show (other);
    window->setBounds (380, 420, 480, 480);
    ASSERT_TRUE (ui::pumpUntil ([&] { return window->isShowing() && ! rig.placeOf (other).isEmpty(); }));
    rig.click (window->getContent().getStatusBar().getSettingsButton());
    ASSERT_TRUE (ui::pumpUntil ([] { return findCallOut() != nullptr; }));
    auto* box = findCallOut();
    ASSERT_TRUE (ui::pumpUntil ([&] { return box->isShowing(); }));

    auto* settings = box->getChildComponent (0);
    ASSERT_NE (settings, nullptr);
    ui::pumpMessages (500);

    // On the screen once the band behind "Midi Input Device:" stands out
    // from the gap above it.
    const auto png = juce::File (KESTRUM_SCREENSHOT_FOLDER).getChildFile ("cue-lists.png");
    const auto origin = settings->getScreenPosition();
    const auto shot = ui::takeScreenshotShowing (png, [&] (const juce::Image& image)
                                                 {
                                                     const auto band = image.getPixelAt (origin.x + 340, origin.y + 120);
                                                     const auto gap = image.getPixelAt (origin.x + 340, origin.y + 109);
                                                     return std::abs (band.getBrightness() - gap.getBrightness()) > 0.05f;
                                                 });
    ASSERT_TRUE (shot.isValid());
    EXPECT_TRUE (png.existsAsFile());
    box->dismiss();
}

// A list's window in show mode, as a performer runs the show from it: only the
// tree, the groups closed, the next cue's row green.
TEST (CueListsInTheApplication, ShowModeScreenshot)
{
    KS_REQUIRE_DISPLAY();
    CueListsRig rig;
    ASSERT_TRUE (rig.jack.isRunning()) << rig.jack.getProblem();

    auto* list = rig.lists().addCueList();
    list->setName ("Main Show");
    const auto groups = addScenes (*list);

    list->setNextCue (groups[1]);
    rig.window->setBounds (screenArea());
    ui::pumpMessages (300);
    auto* window = rig.windows().show (list);
    window->setBounds (340, 120, 600, 750);
    ASSERT_TRUE (ui::pumpUntil ([&] { return window->isShowing() && ! rig.placeOf (list).isEmpty(); }));

    list->setShowMode (true);
    auto& bar = window->getContent().getStatusBar();
    ASSERT_TRUE (ui::pumpUntil ([&] { return bar.getShowModeButton().getButtonText() == "Show Mode"; }));

    // On the screen once the next cue's green row shows inside the window.
    const auto png = juce::File (KESTRUM_SCREENSHOT_FOLDER).getChildFile ("cue-list-show-mode.png");
    const auto area = window->getScreenBounds();
    const auto shot = ui::takeScreenshotShowing (png, [&] (const juce::Image& image)
                                                 {
                                                     return countSampledColour (image, area, juce::Colour (163, 231, 87)) > 500;
                                                 });
    ASSERT_TRUE (shot.isValid()) << "the next cue's row did not show";
    list->setShowMode (false);
}

// A list's window as it runs a show: the toolbar, the first scene's tempo
// fade running, the next scene green, the scene after it with both triggers
// on.
TEST (CueListsInTheApplication, RowsScreenshot)
{
    KS_REQUIRE_DISPLAY();
    CueListsRig rig;
    ASSERT_TRUE (rig.jack.isRunning()) << rig.jack.getProblem();

    auto* list = rig.lists().addCueList();
    list->setName ("Main Show");
    const auto groups = addScenes (*list);

    auto* fade = new TempoChangeCue();
    fade->setTempo (90.0f);
    fade->setFadeTime (60000);
    groups[0]->insertCue (fade, 0, true);
    groups[2]->setMidiTriggerActive (true);
    groups[2]->setOscTriggerActive (true);

    rig.window->setBounds (screenArea());
    ui::pumpMessages (300);
    auto* window = rig.windows().show (list);
    window->setBounds (340, 120, 600, 750);
    ASSERT_TRUE (ui::pumpUntil ([&] { return window->isShowing() && ! rig.placeOf (list).isEmpty(); }));
    auto& tree = window->getContent().getCueTree();
    ASSERT_TRUE (ui::pumpUntil ([&] { return tree.findItemForCue (fade) != nullptr || tree.findItemForCue (groups[0]) != nullptr; }));
    if (auto* item = tree.findItemForCue (groups[0]))
        item->setOpen (true);

    list->go();
    ASSERT_TRUE (ui::pumpUntil ([&] { return fade->isRunning(); }));
    ASSERT_TRUE (ui::pumpUntil ([&] { return list->getNextCue() == groups[1]; }));

    // On the screen once the running fade's row and the next scene's green
    // row both show inside the window.
    const auto png = juce::File (KESTRUM_SCREENSHOT_FOLDER).getChildFile ("cue-rows.png");
    const auto area = window->getScreenBounds();
    const auto shot = ui::takeScreenshotShowing (png, [&] (const juce::Image& image)
                                                 {
                                                     return countSampledColour (image, area, juce::Colour (163, 231, 87)) > 500
                                                            && countSampledColour (image, area, juce::Colour (113, 203, 236)) > 500;
                                                 });
    EXPECT_TRUE (shot.isValid()) << "the running and the next cue's rows did not show";
    list->stopAllCues();
}
