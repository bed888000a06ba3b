/*
 * Runs the whole main window on a JACK server and checks plug-in windows from outside, through X11
 * window properties, screen pixels and real clicks and keys. Each test builds its own rig and adds
 * gain plug-ins through addGain, then follows the window manager, which keeps the view sets and
 * the selection the tests query. Because clicks, window changes and OSC messages arrive through
 * the message loop, a step is mostly followed by pumpUntil or pumpMessages before its result is
 * read. The last test carries the view sets through save, close and reopen, then recalls them by
 * program action and by OSC.
 */
#include "AppWindowRig.h"
#include "../control/OscTools.h"
#include "app/topbar/ViewBar.h"
#include "control/ControllerManager.h"
#include "control/ProgramActionControl.h"
#include "processors/plugins/PluginContainer.h"
#include "processors/plugins/PluginManager.h"
#include "processors/plugins/pluginSelection.h"
#include "support/TestPlugins.h"
#include "ui/plugins/PluginHeaderWindow.h"
#include "ui/plugins/PluginUIWindow.h"
#include "ui/plugins/PluginWindowManager.h"
#include "ui/toolkit/looks/UiColours.h"

#include <gtest/gtest.h>

namespace
{
// A plug-in the user adds to the running program.
PluginContainer* addGain (AppWindowRig& rig, const juce::String& name)
{
    std::shared_ptr<PluginContainer> plugin;
    rig.data().addNewPlugin (plugin, testplugins::describe (testplugins::Kind::gain), true, nullptr);
    // EXPECT rather than ASSERT, since gtest's ASSERT returns without a value and can't be used in
    // a function that returns one. The test goes on after a failure, hence the null check below.
    EXPECT_NE (plugin, nullptr);

    if (plugin != nullptr)
        plugin->setName (name, true);

    // The local shared pointer ends here, so the caller's raw pointer is good only while the
    // running program itself holds the plug-in.
    return plugin.get();
}
} // namespace

// Two plug-ins added to the running program: the last one added opens its
// window by itself, the user opens the other; both stand above the main
// window, and a real click selects one, which its header shows.
TEST (PluginWindowsInTheApplication, OpenAboveTheMainWindowAndShowTheSelection)
{
    KS_REQUIRE_DISPLAY();
    AppWindowRig rig;
    ASSERT_TRUE (rig.jack.isRunning()) << rig.jack.getProblem();
    auto* manager = rig.ui().getPluginWindowManager();
    ASSERT_NE (manager, nullptr);
    EXPECT_EQ (manager->getNumViewSets(), 1);
    EXPECT_EQ (manager->getActiveViewSetIndex(), 0);
    EXPECT_EQ (rig.data().getPluginWindows(), manager);

    auto* keys = addGain (rig, "Keys");
    auto* vox = addGain (rig, "Vox");
    ASSERT_TRUE (ui::pumpUntil ([&] { return manager->isPluginWindowOpen (vox); }));
    // Read only after the window of Vox, added later, has opened; asked any earlier, a closed
    // window would prove nothing.
    EXPECT_FALSE (manager->isPluginWindowOpen (keys)) << "only the last one added opens";

    manager->showPluginWindow (keys);
    auto* keysWindow = manager->getPluginWindow (keys);
    auto* voxWindow = manager->getPluginWindow (vox);
    ASSERT_NE (keysWindow, nullptr);
    const auto main = rig.window->getScreenBounds();
    keysWindow->setWindowPosition (main.getPosition() + juce::Point<int> (60, 120));
    voxWindow->setWindowPosition (main.getPosition() + juce::Point<int> (520, 160));
    ui::pumpMessages (300);

    // The hex text has no 0x prefix and its letters may differ in case from the property's, so it
    // is searched for within the property, ignoring case.
    const auto mainId = juce::String::toHexString ((juce::int64) ui::windowIdOf (*rig.window));

    // Header and editor are two native windows, and each needs WM_TRANSIENT_FOR naming the main
    // window for a window manager to keep it above that one.
    for (juce::Component* w : { (juce::Component*) keysWindow, (juce::Component*) &keysWindow->getEditorWindow() })
        EXPECT_TRUE (ui::readWindowProperty (ui::windowIdOf (*w), "WM_TRANSIENT_FOR").containsIgnoreCase (mainId));

    // 26 pixels down is still in the header: the editor's pixel is read below from 33 down.
    const auto click = keysWindow->getScreenPosition() + juce::Point<int> (60, 26);
    ui::clickAt (click.x, click.y);
    ASSERT_TRUE (ui::pumpUntil ([&] { return manager->getSelectedProcessor() == keys; }));
    EXPECT_FALSE (vox->isSelected());
    ui::pumpMessages (300);

    // Taken after the windows are placed and clicked; k also serves as the expected position after
    // full screen.
    const auto k = keysWindow->getScreenPosition();
    const auto v = voxWindow->getScreenPosition();
    // The shot is tested for both the selected outline and the editor's colour, as header and
    // editor are separate windows and one may be painted before the other.
    const auto screen = ui::takeScreenshotShowing (juce::File (KESTRUM_SCREENSHOT_FOLDER).getChildFile ("plugin-windows.png"),
                                                   [&] (const juce::Image& shot)
                                                   { return ui::pixelIs (shot, k.x, k.y + 12, PluginHeaderWindow::selectedOutline, 3)
                                                            && ui::pixelIs (shot, k.x + 1, k.y + 33 + 10, juce::Colour (0xff202a33), 3); });
    ASSERT_TRUE (screen.isValid());
    EXPECT_TRUE (ui::pixelIs (screen, k.x, k.y + 12, PluginHeaderWindow::selectedOutline, 3)) << "the selected header's outline";
    // The last column is the width less one: a header 300 wide starting at x 100 has its right
    // outline at 399.
    EXPECT_TRUE (ui::pixelIs (screen, k.x + keysWindow->getWidth() - 1, k.y + 20, PluginHeaderWindow::selectedOutline, 3));
    EXPECT_TRUE (ui::pixelIs (screen, v.x, v.y + 12, PluginHeaderWindow::backgroundFor (false), 3));
    EXPECT_TRUE (ui::pixelIs (screen, k.x + 1, k.y + 33 + 10, juce::Colour (0xff202a33), 3)) << "the editor below the header";

    // Full screen and back: the windows close and open again where they were.
    rig.ui().toggleFullScreen();
    ui::pumpMessages (200);
    EXPECT_TRUE (manager->isPluginWindowOpen (keys));
    rig.ui().toggleFullScreen();
    ui::pumpMessages (200);
    EXPECT_TRUE (manager->isPluginWindowOpen (vox));
    EXPECT_EQ (manager->getPluginWindow (keys)->getScreenPosition(), k);

    rig.ui().resetViewSets();
    EXPECT_FALSE (manager->isPluginWindowOpen (keys));
    EXPECT_EQ (manager->getNumViewSets(), 1);
    EXPECT_EQ (manager->getActiveViewSet()->getNumItems(), 0);
}

// An open plug-in's two native windows carry its name, the editor's with
// "UI" after it; renamed by the user in the top bar with the windows open,
// both follow, as a window manager's title bar and window list read them.
TEST (PluginWindowsInTheApplication, TheirNativeTitlesFollowARename)
{
    KS_REQUIRE_DISPLAY();
    AppWindowRig rig;
    ASSERT_TRUE (rig.jack.isRunning()) << rig.jack.getProblem();
    auto* manager = rig.ui().getPluginWindowManager();

    auto* eq = addGain (rig, "EQ Main");
    ASSERT_TRUE (ui::pumpUntil ([&] { return manager->isPluginWindowOpen (eq); }));
    // Kept to the end of the test: the same pointer after the rename shows that the window was
    // retitled, not closed and made again.
    auto* header = manager->getPluginWindow (eq);
    // Clear of the top bar's name, which the windows would cover.
    header->setWindowPosition (rig.window->getScreenPosition() + juce::Point<int> (300, 250));
    rig.data().getProcessorSelection()->selectOnly (eq);

    const auto titles = [&]
    {
        return juce::StringArray { ui::readWindowProperty (ui::windowIdOf (*header), "WM_NAME"),
                                   ui::readWindowProperty (ui::windowIdOf (header->getEditorWindow()), "WM_NAME") };
    };
    // The property's text comes with quotation marks around it, so the expected names are quoted
    // as well.
    const auto quoted = [] (const char* header, const char* editor)
    { return juce::StringArray { juce::String (header).quoted(), juce::String (editor).quoted() }; };

    ASSERT_TRUE (ui::pumpUntil ([&] { return titles() == quoted ("EQ Main", "EQ MainUI"); })) << titles().joinIntoString (", ");

    auto& label = rig.ui().getViewBar()->getSelectedLabel();
    ASSERT_TRUE (ui::pumpUntil ([&] { return label.getText() == "EQ Main"; }));
    ui::clickCentreOf (label);
    // xdotool sends its keys to whatever has the keyboard focus, so typing must wait until the
    // label's editor is open.
    ASSERT_TRUE (ui::pumpUntil ([&] { return label.isBeingEdited(); }));
    // Selects the old name so that the typed one replaces it instead of being added to it.
    ui::runTool ({ "xdotool", "key", "ctrl+a" });
    ui::runTool ({ "xdotool", "type", "--delay", "20", "EQ Two" });
    ui::runTool ({ "xdotool", "key", "Return" });
    ASSERT_TRUE (ui::pumpUntil ([&] { return eq->getName() == "EQ Two"; })) << eq->getName();

    ASSERT_EQ (manager->getPluginWindow (eq), header) << "the windows stayed open";
    EXPECT_TRUE (ui::pumpUntil ([&] { return titles() == quoted ("EQ Two", "EQ TwoUI"); })) << titles().joinIntoString (", ");
}

// The view sets are part of the project: saved, opened again, and a close
// leaves one empty set; a remote client recalls them over OSC.
TEST (PluginWindowsInTheApplication, ViewSetsTravelWithTheProjectAndFollowOsc)
{
    KS_REQUIRE_DISPLAY();
    AppWindowRig rig;
    ASSERT_TRUE (rig.jack.isRunning()) << rig.jack.getProblem();
    auto* manager = rig.ui().getPluginWindowManager();
    rig.data().getPluginManager()->getKnownPlugins().addType (testplugins::describe (testplugins::Kind::gain));
    appSettings->setValue ("OpenPluginWindowWhenAddingPlugin", false);

    auto* keys = addGain (rig, "Keys");
    manager->showPluginWindow (keys);
    manager->getPluginWindow (keys)->setWindowPosition ({ 140, 110 });
    ui::pumpMessages (100);
    manager->renameViewSet (manager->getViewSet (0), "Stage");
    auto* drums = manager->addViewSet (false);
    manager->renameViewSet (drums, "Drums");
    // The id is kept for the comparison after reopening, as closing leaves a single set and the
    // pointer can't be relied on.
    const auto drumsId = drums->getId();
    ui::pumpMessages (100);
    EXPECT_TRUE (rig.project().hasUnsavedChanges()) << "a change of the view sets is a change of the project";

    const auto show = rig.folder.getChildFile ("Views.rack2");
    ASSERT_TRUE (rig.project().doSaveProject (show, true, false));
    ASSERT_TRUE (rig.project().closeProject());
    EXPECT_EQ (manager->getNumViewSets(), 1);
    EXPECT_FALSE (manager->isPluginWindowOpen (keys));

    // Given a file, closeProject goes on to open it.
    ASSERT_TRUE (rig.project().closeProject (show));
    ui::pumpMessages (200);
    ASSERT_EQ (manager->getNumViewSets(), 2);
    EXPECT_EQ (manager->getViewSet (0)->getName(), "Stage");
    EXPECT_EQ (manager->getViewSet (1)->getId(), drumsId);
    // Opening makes the plug-in anew, so it is looked up again; the saved view set item must point
    // to this one.
    auto* reopened = rig.data().getPluginManager()->getPlugin (0);
    ASSERT_NE (reopened, nullptr);
    ASSERT_EQ (manager->getViewSet (0)->getNumItems(), 1);
    EXPECT_EQ (manager->getViewSet (0)->getItem (0)->getProcessor(), reopened);
    EXPECT_EQ (manager->getViewSet (0)->getItem (0)->getStoredBounds().getPosition(), juce::Point<int> (140, 110));
    EXPECT_FALSE (rig.project().hasUnsavedChanges()) << "opening is no change";

    // A controller's program action recalls by index: its first id the 11th set.
    while (manager->getNumViewSets() < 12)
        manager->addViewSet (false);

    // The two opened sets were filled up to 12, so index 10 exists and isn't the last; landing
    // there can't come from stopping at the end.
    rig.ui().getProgramActions()->setParameterValue (ProgramActionControl::firstViewSetId, 1.0f, nullptr, nullptr);
    EXPECT_EQ (manager->getActiveViewSetIndex(), 10);

    // Only the steps from here on need oscsend and oscdump, so the project checks above run
    // without them.
    if (! osctools::haveLiblo())
        KS_MISSING_DEPENDENCY() << "liblo-tools is not installed";

    // A remote client, as a project's OSC controller is made after the main
    // component: it hears the view-set messages.
    OSCcontroller controller (&rig.data());
    const auto port = osctools::connectToSomeFreePort (controller);
    ASSERT_NE (port, 0);
    // Both ends are on one machine and need different UDP ports, so the search is given the port
    // after the controller's.
    const auto dumpPort = osctools::freeUdpPort (port + 1);
    controller.setHostAddress ("127.0.0.1");
    controller.setSendPort (dumpPort);
    osctools::OscDump dump (dumpPort);
    // Set 1 already has this name, so the rename brings about the message and leaves the name as
    // it was.
    ASSERT_TRUE (dump.waitFor ("/ViewSets/Changed", [&] { manager->renameViewSet (manager->getViewSet (1), "Drums"); }))
        << "oscdump listens, and hears of changed view sets";

    // Starts from set 0, so that reaching index 1 shows the remote message at work; the argument
    // counts from 0, like the manager's index.
    manager->recallViewSet (0);
    osctools::oscsend (port, { "/ViewSets/Recall", "i", "1" });
    ASSERT_TRUE (ui::pumpUntil ([&] { return manager->getActiveViewSetIndex() == 1; }));
    EXPECT_TRUE (dump.waitFor ("/ViewSets/Recall i 1")) << dump.lines().joinIntoString ("\n");
}
