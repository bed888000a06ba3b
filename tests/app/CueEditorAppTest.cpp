#include "cues/CommentCue.h"
#include "cues/CueGroup.h"
#include "cues/lists/CueList.h"
#include "cues/lists/CueListManager.h"
#include "project/ProjectRig.h"
#include "storage/SafeValueTreeFile.h"
#include "support/AppProcess.h"
#include "support/BuildPaths.h"
#include "support/UiTestHarness.h"
#include "ui/cues/CueListComponent.h"
#include "ui/cues/CueListUi.h"
#include "ui/cues/CueListUiItem.h"

#include <gtest/gtest.h>

// The cue editor in the built program: a cue list window opened by a
// workspace with an action selected, its "Cue" tab below the tree.
namespace
{
// A show whose list "Main Show" holds the group "Intro" with the action
// "House Lights" (pre-wait 1.5 s), and whose first workspace opens the list's
// window with the action selected, as a workspace the user captured would.
juce::File makeShowWithAnActionSelected (const juce::File& file)
{
    projecttest::ProjectRig rig;
    auto& lists = *rig.data->getCueListManager();
    auto* list = lists.addCueList();
    list->setName ("Main Show");
    auto* intro = new CueGroup();
    intro->setName ("Intro");
    intro->setCueNumber ("1");
    list->insertCue (intro, 0, false);
    auto* lights = new CommentCue();
    lights->setName ("House Lights");
    lights->setPreWait (1500);
    intro->insertCue (lights, 0, false);

    // The tree's own record of what is open and selected.
    juce::ValueTree windowState ("CueListWindowState");
    {
        CueListComponent view (&lists, rig.data.get());
        view.setCueList (list);
        view.getCueTree().findItemForCue (intro)->setOpen (true);
        view.getCueTree().findItemForCue (lights)->setSelected (true, true);
        view.storeViewState (windowState);
        view.setCueList (nullptr);
    }

    file.getParentDirectory().createDirectory();
    EXPECT_TRUE (rig.project().doSaveProject (file, false, false));

    juce::String error;
    auto root = SafeValueTreeFile::read (file, error);
    EXPECT_TRUE (root.isValid()) << error;
    juce::ValueTree entry ("CueListWorkspaceEntry");
    entry.setProperty ("CueListId", list->getUid(), nullptr);
    entry.setProperty ("ListVisible", true, nullptr);
    entry.appendChild (windowState, nullptr);
    juce::ValueTree windows ("CueListWindows");
    windows.appendChild (entry, nullptr);
    juce::ValueTree workspace ("Workspace");
    workspace.setProperty ("WorkspaceId", 1, nullptr);
    workspace.setProperty ("WorkspaceName", "Show", nullptr);
    workspace.setProperty ("ViewMode", 1, nullptr);
    workspace.appendChild (windows, nullptr);
    auto workspaces = root.getOrCreateChildWithName ("Workspaces", nullptr);
    workspaces.removeAllChildren (nullptr);
    workspaces.appendChild (workspace, nullptr);
    EXPECT_TRUE (SafeValueTreeFile::write (root, file, error)) << error;
    return file;
}

// How many pixels of the area have the colour.
int countColour (const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour)
{
    int count = 0;
    area = area.getIntersection (image.getBounds());

    for (int y = area.getY(); y < area.getBottom(); y += 2)
        for (int x = area.getX(); x < area.getRight(); x += 2)
            count += ui::coloursMatch (image.getPixelAt (x, y), colour, 3) ? 1 : 0;

    return count;
}
} // namespace

// Alt+1 recalls the workspace: the list's window opens with the action
// selected, and the editor below the tree shows its "Cue" tab, the pre-wait
// reading 00:01:50 (the screenshot a reader looks at).
TEST_F (AppProcessTestBase, CueEditorShowsTheSelectedActionInTheListsWindow)
{
    AppProcess app (juce::File (juce::String (std::getenv ("HOME"))).getNonexistentChildFile ("cue-editor", ""));
    const auto show = makeShowWithAnActionSelected (app.getHome().getChildFile ("shows/Cue Editor.rack2"));
    juce::StringPairArray settings;
    settings.set ("ShowSaveDialogOnClose", "0");
    settings.set ("AskForCrashInfo", "0");
    settings.set ("silentProjectLoad", "1"); // no question about the audio device the file names
    ASSERT_TRUE (app.changeSettings (settings));

    ASSERT_TRUE (app.start ({ show.getFullPathName() }));
    const auto mainWindow = app.waitForWindow();
    ASSERT_NE (mainWindow, 0ul) << app.getOutput();
    ASSERT_TRUE (app.waitForStartUp()) << app.getOutput();
    ASSERT_TRUE (ui::pumpUntil ([&] { return app.findSplash() == 0; }, 20000));
    const auto main = readWindowGeometry (mainWindow);

    unsigned long listWindow = 0;
    ASSERT_TRUE (ui::pumpUntil ([&]
    {
        if (listWindow == 0)
        {
            ui::runTool ({ "xdotool", "mousemove", juce::String (main.x + 200), juce::String (main.y + 200) });
            ui::runTool ({ "xdotool", "windowfocus", "--sync", juce::String (mainWindow), "key", "--clearmodifiers", "alt+1" });
        }

        const auto found = app.findWindowsNamed ("Main Show");
        listWindow = found.isEmpty() ? 0 : found.getFirst();
        return listWindow != 0;
    }, 30000)) << app.getOutput();

    // On the screen once the editor's five text fields stand in the window's
    // lower part.
    const auto png = juce::File (KESTRUM_SCREENSHOT_FOLDER).getChildFile ("cue-editor.png");
    juce::Rectangle<int> area;
    const auto shot = ui::takeScreenshotShowing (png, [&] (const juce::Image& image)
    {
        area = readWindowGeometry (listWindow).toRectangle();
        const auto editorPart = area.withTrimmedTop (area.getHeight() / 2);
        return countColour (image, editorPart, juce::Colour (0xff565759)) > 1500;
    }, 20000);
    ASSERT_TRUE (shot.isValid());
    EXPECT_GT (countColour (shot, area.withTrimmedTop (area.getHeight() / 2), juce::Colour (0xff565759)), 1500)
        << "the cue editor did not show";

    ui::runTool ({ "xdotool", "mousemove", juce::String (main.x + 200), juce::String (main.y + 200) });
    ui::runTool ({ "xdotool", "windowfocus", "--sync", juce::String (mainWindow), "key", "--clearmodifiers", "ctrl+q" });
    EXPECT_EQ (app.waitForExit (20000), 0) << app.getOutput();
}
