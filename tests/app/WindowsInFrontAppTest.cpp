#include "AppWindowRig.h"
#include "app/topbar/StatusBar.h"
#include "app/topbar/ViewBar.h"
#include "cues/lists/CueList.h"
#include "cues/lists/CueListManager.h"
#include "project/ProjectRig.h"
#include "storage/SafeValueTreeFile.h"
#include "support/AppProcess.h"
#include "ui/cues/CueListWindow.h"
#include "ui/cues/CueListWindowManager.h"
#include "ui/plugins/PluginHeaderWindow.h"
#include "ui/plugins/PluginWindowManager.h"

#include <gtest/gtest.h>

// What the program tells stands in front of its own windows, and its own
// windows leave the status bar's alarm field in sight where they first open.
namespace
{
// The program's top-level windows that the X server maps, bottom first, as
// it stacks them.
juce::Array<unsigned long> stackedWindows()
{
    juce::Array<unsigned long> ids;

    // xwininfo lists the children top first. Run with a limit: a display
    // that stopped answering would hold the read for good.
    for (const auto& line : juce::StringArray::fromLines (ui::runTool ({ "xwininfo", "-root", "-children" })))
        if (const auto text = line.trim(); text.startsWith ("0x"))
            ids.insert (0, (unsigned long) text.upToFirstOccurrenceOf (" ", false, false).getHexValue64());

    return ids;
}

// A show whose list "Main Show" opens its window when the show is loaded:
// the layout of its last state has the list's window open, never placed.
juce::File makeShowThatOpensAListWindow (const juce::File& file)
{
    projecttest::ProjectRig rig;
    auto* list = rig.data->getCueListManager()->addCueList();
    list->setName ("Main Show");
    file.getParentDirectory().createDirectory();
    EXPECT_TRUE (rig.project().doSaveProject (file, false, false));

    juce::String error;
    auto root = SafeValueTreeFile::read (file, error);
    EXPECT_TRUE (root.isValid()) << error;
    juce::ValueTree entry ("CueListWorkspaceEntry");
    entry.setProperty ("CueListId", list->getUid(), nullptr);
    entry.setProperty ("ListVisible", true, nullptr);
    juce::ValueTree windows ("CueListWindows");
    windows.appendChild (entry, nullptr);
    auto lastState = root.getOrCreateChildWithName ("GlobalSnapshot", nullptr);
    auto workspace = lastState.getOrCreateChildWithName ("Workspace", nullptr);
    workspace.removeChild (workspace.getChildWithName ("CueListWindows"), nullptr);
    workspace.appendChild (windows, nullptr);
    EXPECT_TRUE (SafeValueTreeFile::write (root, file, error)) << error;
    return file;
}

class WindowsInFrontAppTest : public AppProcessTestBase
{
};
} // namespace

// A settings file refused at start-up, with a show that opens a cue list
// window after the notice: the notice stands above every window of the
// program, the list's window included.
TEST_F (WindowsInFrontAppTest, ANoticeAtStartUpStandsInFrontOfTheWindowsTheShowOpens)
{
    AppProcess app (juce::File (juce::String (std::getenv ("HOME"))).getNonexistentChildFile ("notice-in-front", ""));
    juce::StringPairArray settings;
    settings.set ("AskForCrashInfo", "0");
    settings.set ("silentProjectLoad", "1");
    ASSERT_TRUE (app.changeSettings (settings));
    ASSERT_TRUE (app.getSettingsFolder().getChildFile ("filterPresets.xml").replaceWithText ("<PRESETS><PRESET"));
    const auto show = makeShowThatOpensAListWindow (app.getHome().getChildFile ("show/Show.rack2"));

    ASSERT_TRUE (app.start ({ show.getFullPathName() }));
    ASSERT_TRUE (app.waitForStartUp (60000)) << app.getOutput();
    ASSERT_TRUE (app.waitForLogLine ("loadProject - done", 60000)) << app.getDebugLog().loadFileAsString();
    const auto mainWindow = app.waitForWindow();
    ASSERT_NE (mainWindow, 0ul);

    const auto noticeTitle = juce::String ("Settings file refused: filterPresets.xml");
    ASSERT_TRUE (ui::pumpUntil ([&] { return app.findWindowsNamed (noticeTitle).size() == 1 && app.findWindowsNamed ("Main Show").size() == 1; }, 20000))
        << "the notice and the list's window";
    ASSERT_TRUE (ui::pumpUntil ([&] { return app.findSplash() == 0; }, 20000));

    const auto notice = app.findWindowsNamed (noticeTitle).getFirst();
    const auto listWindow = app.findWindowsNamed ("Main Show").getFirst();
    const auto noticeAboveAll = [&] {
        const auto stack = stackedWindows();
        return stack.indexOf (notice) >= 0 && stack.indexOf (notice) > stack.indexOf (listWindow)
               && stack.indexOf (notice) > stack.indexOf (mainWindow);
    };
    EXPECT_TRUE (ui::pumpUntil (noticeAboveAll, 10000)) << "the notice is hidden";
    EXPECT_TRUE (readWindowGeometry (notice).toRectangle().intersects (readWindowGeometry (listWindow).toRectangle()))
        << "the test shows nothing: the two do not overlap";
    EXPECT_TRUE (ui::takeScreenshot (juce::File (KESTRUM_SCREENSHOT_FOLDER).getChildFile ("notice-in-front-of-cue-list.png")));
}

// Where a cue list window and a plug-in's windows open when they have no
// place of their own: none of them covers the field where the status bar
// shows a lost device.
TEST (WindowsInFront, TheProgramsWindowsOpenClearOfTheAlarmField)
{
    KS_REQUIRE_DISPLAY();
    AppWindowRig rig;
    ASSERT_TRUE (rig.jack.isRunning()) << rig.jack.getProblem();
    auto& bar = rig.ui().getViewBar()->getStatusBar();
    ASSERT_TRUE (bar.isShowing());
    const auto alarm = bar.getAlarmArea() + bar.getScreenPosition();
    ASSERT_FALSE (alarm.isEmpty());

    auto* list = rig.data().getCueListManager()->addCueList();
    auto* listWindow = rig.ui().getCueListWindowManager()->show (list);
    ASSERT_NE (listWindow, nullptr);
    ASSERT_TRUE (ui::pumpUntil ([&] { return listWindow->isShowing(); }));
    EXPECT_FALSE (listWindow->getScreenBounds().intersects (alarm)) << listWindow->getScreenBounds().toString() << " covers " << alarm.toString();
    EXPECT_GE (listWindow->getHeight(), listWindow->getMinimumHeight());

    auto& plugins = *rig.ui().getPluginWindowManager();
    std::shared_ptr<PluginContainer> gain;
    rig.data().addNewPlugin (gain, testplugins::describe (testplugins::Kind::gain), true, nullptr);
    ASSERT_NE (gain, nullptr);
    plugins.showPluginWindow (gain.get());
    ASSERT_TRUE (ui::pumpUntil ([&] { return plugins.isPluginWindowOpen (gain.get()); }));
    auto* header = plugins.getPluginWindow (gain.get());
    ASSERT_NE (header, nullptr);
    ui::pumpMessages (200);
    const auto headerAndEditor = header->getScreenBounds().withHeight (header->getHeight() + header->getEditorWindowSize().y);
    EXPECT_FALSE (headerAndEditor.intersects (alarm)) << headerAndEditor.toString() << " covers " << alarm.toString();

    EXPECT_TRUE (ui::takeScreenshot (juce::File (KESTRUM_SCREENSHOT_FOLDER).getChildFile ("windows-clear-of-alarm-field.png")));
    plugins.closePluginWindow (gain.get());
}
