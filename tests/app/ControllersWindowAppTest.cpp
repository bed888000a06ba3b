#include "project/ProjectRig.h"
#include "../control/OscTools.h"
#include "control/ControllerManager.h"
#include "control/maps/ControllerMap.h"
#include "control/midi/MidiController.h"
#include "control/osc/OSCcontroller.h"
#include "support/AppProcess.h"
#include "support/UiTestHarness.h"
#include "ui/toolkit/looks/UiColours.h"

#include <gtest/gtest.h>

// The controllers window in the built program, opened from the "Controllers"
// menu as a user opens it: in hardware-edit mode centred over the main window,
// in map mode where it was, and hidden by its close box and by "Close"; and
// pictured in both modes with a show's controllers in it.
namespace
{
// The controllers window's content; "Controllers" is the third menu of the
// main window's menu bar (support/AppProcess.h places its first).
constexpr int controllersContentWidth = 900, controllersContentHeight = 800;
const juce::Colour mapModeOn { 0xff29aae1 };

// A show, saved by the model as the program saves it: a loose VST3 gain
// plug-in, an OSC controller listening on `port` (of `bindAddress`, when one
// is given), and after it a MIDI controller of three controls whose knob
// drives the gain in the active map.
juce::File makeControllersShow (const juce::File& file, int port, const juce::String& bindAddress = {})
{
    projecttest::ProjectRig rig;
    std::shared_ptr<PluginContainer> gain;
    rig.data->addPlugin (gain, testplugins::describe (testplugins::Kind::gain), 0, true, nullptr);
    EXPECT_NE (gain, nullptr);

    auto* manager = rig.data->getControllerManager();
    auto* osc = new OSCcontroller (rig.data.get());
    manager->addController (osc);
    osc->setName ("Tablet");
    osc->setHostAddress ("127.0.0.1");
    osc->setReceivePort (port);
    osc->setSendPort (port + 1);

    if (bindAddress.isNotEmpty())
        EXPECT_TRUE (osc->setBindAddress (bindAddress));

    auto* midi = new MidiController (*rig.data);
    manager->addController (midi);
    midi->setName ("Desk");
    auto* knob = midi->createControl (KsControl::knob);
    knob->setName ("Gain Knob");
    midi->createControl (KsControl::fader)->setName ("Level");
    midi->createControl (KsControl::button)->setName ("Mute");

    if (gain != nullptr)
        EXPECT_NE (manager->getActiveMap()->addAssignment (knob, gain->getControllableId(), 0), nullptr);

    file.getParentDirectory().createDirectory();
    EXPECT_TRUE (rig.project().doSaveProject (file, false, false));
    return file;
}

class ControllersWindowAppTest : public AppProcessTestBase
{
protected:
    // The program with an empty project, or with the show when asked: its
    // OSC controller listens on oscPort (one free now unless the test chose
    // one), on bindAddress when one is given.
    void start (bool withShow = false, const juce::String& bindAddress = {})
    {
        app = std::make_unique<AppProcess> (juce::File (juce::String (std::getenv ("HOME"))).getNonexistentChildFile ("controllers", ""));
        juce::StringPairArray settings;
        settings.set ("AskForCrashInfo", "0");
        settings.set ("silentProjectLoad", "1");
        ASSERT_TRUE (app->changeSettings (settings));
        juce::StringArray arguments;

        if (withShow)
        {
            ASSERT_TRUE (app->writeKnownPlugins ({ testplugins::describe (testplugins::Kind::gain) }));
            if (oscPort == 0)
                oscPort = osctools::freeUdpPort (45000 + juce::Random::getSystemRandom().nextInt (3000));

            arguments.add (makeControllersShow (app->getHome().getChildFile ("Show.rack2"), oscPort, bindAddress).getFullPathName());
        }

        ASSERT_TRUE (app->start (arguments));
        ASSERT_TRUE (app->waitForStartUp (60000)) << app->getOutput();

        if (withShow)
            ASSERT_TRUE (app->waitForLogLine ("loadProject - done", 60000)) << app->getDebugLog().loadFileAsString();

        mainWindow = app->waitForWindow();
        ASSERT_NE (mainWindow, 0ul);
    }

    static void pressKeys (const juce::StringArray& keys)
    {
        for (const auto& key : keys)
        {
            ui::runTool ({ "xdotool", "key", key });
            ui::pumpMessages (200);
        }
    }

    // Controllers ▸ the item at that place (1 the first): a click on the
    // first menu, Right twice, then Down to the item.
    void chooseControllersItem (int item) const
    {
        const auto frame = readWindowGeometry (mainWindow);
        ui::clickAt (frame.x + projectMenuX, frame.y + windowBorder + titleBarHeight / 2);
        ui::pumpMessages (300);
        juce::StringArray keys { "Right", "Right" };

        for (int i = 0; i < item; ++i)
            keys.add ("Down");

        keys.add ("Return");
        pressKeys (keys);
    }

    unsigned long controllersWindow() const { return app->findWindowsNamed ("Controllers").getFirst(); }

    bool waitForControllersWindow (bool shown) const
    {
        return ui::pumpUntil ([&] { return (controllersWindow() != 0) == shown; }, 20000);
    }

    // The content's area on the screen, inside the window's border and title
    // bar, whatever their size.
    juce::Rectangle<int> contentArea() const
    {
        const auto frame = readWindowGeometry (controllersWindow());
        const auto border = (frame.width - controllersContentWidth) / 2;
        return { frame.x + border, frame.y + frame.height - border - controllersContentHeight, controllersContentWidth, controllersContentHeight };
    }

    // The editor's mode, read off the screen: its mode button at (98, 0, 96,
    // 32) of the editor, 62 px below the content's top, is blue in map mode
    // and green in hardware-edit mode. Empty until the button shows either.
    juce::String shownMode (const juce::String& shotName) const
    {
        const auto content = contentArea();
        const juce::Point<int> spot { content.getX() + 98 + 6, content.getY() + 62 + 16 };
        juce::String mode;
        const auto shot = ui::takeScreenshotShowing (juce::File (KESTRUM_SCREENSHOT_FOLDER).getChildFile (shotName), [&] (const juce::Image& image)
        {
            // By hue: without a controller the editor is disabled and draws
            // its buttons dimmed.
            const auto pixel = image.getPixelAt (spot.x, spot.y);
            const auto hueOf = [&] (juce::Colour c) { return pixel.getSaturation() > 0.4f && std::abs (pixel.getHue() - c.getHue()) < 0.03f; };
            mode = hueOf (mapModeOn) ? "map" : (hueOf (UiColours::toggleOn) ? "edit" : "");
            return mode.isNotEmpty();
        });
        return shot.isValid() ? mode : juce::String();
    }

    // Sends a key to the main window, as a user's key reaches it: with the
    // pointer over it and the X focus on it.
    void keyToMainWindow (const juce::String& key) const
    {
        const auto geometry = readWindowGeometry (mainWindow);
        ui::runTool ({ "xdotool", "mousemove", juce::String (geometry.x + 200), juce::String (geometry.y + 200) });
        ui::runTool ({ "xdotool", "windowfocus", "--sync", juce::String (mainWindow), "key", "--clearmodifiers", key });
    }

    // Right click on the OSC controller's button, the strip's first cell, and
    // the menu's item at that place (1 the first).
    void chooseOscControllerItem (int item) const
    {
        const auto content = contentArea();
        ui::clickAt (content.getX() + 42, content.getY() + 30, 3);
        ui::pumpMessages (300);
        juce::StringArray keys;

        for (int i = 0; i < item; ++i)
            keys.add ("Down");

        keys.add ("Return");
        pressKeys (keys);
    }

    std::unique_ptr<AppProcess> app;
    unsigned long mainWindow = 0;
    int oscPort = 0;
};
} // namespace

// "Hardware Controllers Setup" shows the window in hardware-edit mode, its
// content 900 × 800, centred over the main window; "Map Controllers" shows it
// in map mode where it was. The close box and "Close" hide it.
TEST_F (ControllersWindowAppTest, TheMenuShowsTheWindowInEachModeAndItsCloseButtonsHideIt)
{
    ASSERT_NO_FATAL_FAILURE (start());
    EXPECT_EQ (controllersWindow(), 0ul);

    chooseControllersItem (1);
    ASSERT_TRUE (waitForControllersWindow (true)) << "Hardware Controllers Setup showed no window";
    const auto frame = readWindowGeometry (controllersWindow());
    const auto main = readWindowGeometry (mainWindow);
    EXPECT_GE (frame.width, controllersContentWidth);
    EXPECT_GE (frame.height, controllersContentHeight);
    EXPECT_LE (std::abs (frame.toRectangle().getCentreX() - main.toRectangle().getCentreX()), windowBorder + 1);
    EXPECT_LE (std::abs (frame.toRectangle().getCentreY() - main.toRectangle().getCentreY()), titleBarHeight + windowBorder);
    EXPECT_EQ (shownMode ("controllers-window-setup-mode.png"), "edit");

    // The close box, the title bar's last button.
    ui::clickAt (frame.x + frame.width - (frame.width - controllersContentWidth) / 2 - titleBarHeight / 2,
                 contentArea().getY() - titleBarHeight / 2);
    ASSERT_TRUE (waitForControllersWindow (false)) << "the close box left the window shown";

    chooseControllersItem (2);
    ASSERT_TRUE (waitForControllersWindow (true)) << "Map Controllers showed no window";
    EXPECT_EQ (readWindowGeometry (controllersWindow()).toRectangle(), frame.toRectangle());
    EXPECT_EQ (shownMode ("controllers-window-map-mode.png"), "map");

    // "Close" at (748, 771, 150, 24) of the content.
    const auto close = contentArea().getPosition() + juce::Point<int> (748 + 75, 771 + 12);
    ui::clickAt (close.x, close.y);
    ASSERT_TRUE (waitForControllersWindow (false)) << "\"Close\" left the window shown";

    // Shown again from the menu, it keeps its place.
    chooseControllersItem (1);
    ASSERT_TRUE (waitForControllersWindow (true));
    EXPECT_EQ (readWindowGeometry (controllersWindow()).toRectangle(), frame.toRectangle());
    EXPECT_EQ (shownMode ("controllers-window-setup-mode.png"), "edit");
}

// Pictures for a reader: in map mode the MIDI controller (the last of the
// show, so the edited one) with its mapped knob selected and the tree opened
// down to the gain's parameter; in hardware-edit mode the OSC controller's
// settings in their call-out from the strip's menu. The window, once shown,
// covers the main window's menu bar: its own mode button switches modes.
TEST_F (ControllersWindowAppTest, PicturesOfBothModesWithAShow)
{
    ASSERT_NO_FATAL_FAILURE (start (true));
    const auto folder = juce::File (KESTRUM_SCREENSHOT_FOLDER);

    chooseControllersItem (1);
    ASSERT_TRUE (waitForControllersWindow (true));
    const auto content = contentArea();
    const auto modeButton = content.getPosition() + juce::Point<int> (98 + 48, 62 + 16);
    ui::clickAt (modeButton.x, modeButton.y);
    ui::pumpMessages (300);

    // The tree (227, 126) in the content, 24 px rows: "Kestrum Commands",
    // then "Plugins", selected by a click beside its open box; the keys open
    // it, the plug-in and its parameters.
    const juce::Rectangle<int> tree { content.getX() + 227, content.getY() + 126, 671, 637 };
    ui::clickAt (tree.getX() + 200, tree.getY() + 24 + 12);
    ui::pumpMessages (300);
    pressKeys ({ "Right", "Down", "Right", "Down", "Down", "Down", "Right" });

    // The knob's row wears its badge, and the gain's parameter row its green.
    bool mapped = false;
    ui::takeScreenshotShowing (folder.getChildFile ("controllers-window.png"), [&] (const juce::Image& image)
    {
        for (int y = tree.getY(); y < tree.getBottom(); y += 4)
            if (ui::countInRow (image, y, tree.getX(), tree.getRight(), UiColours::toggleOn, 8) > 300)
                return mapped = ui::countInRow (image, content.getY() + 94 + 6, content.getX(), content.getX() + 225, UiColours::accent, 8) > 30;

        return false;
    });
    EXPECT_TRUE (mapped);

    // Right click on the OSC controller's button, the strip's first cell:
    // "Controller settings" is the menu's second item.
    ui::clickAt (modeButton.x, modeButton.y);
    ui::pumpMessages (300);
    ui::clickAt (content.getX() + 42, content.getY() + 30, 3);
    ui::pumpMessages (300);
    pressKeys ({ "Down", "Down", "Return" });

    const juce::Colour panel { 0xff2d2a2a };
    bool settingsShown = false;
    ui::takeScreenshotShowing (folder.getChildFile ("controllers-window-edit.png"), [&] (const juce::Image& image)
    {
        for (int y = content.getY() + 70; y < content.getBottom(); y += 4)
            if (ui::countInRow (image, y, content.getX(), content.getRight(), panel, 2) > 300)
                return settingsShown = true;

        return false;
    });
    EXPECT_TRUE (settingsShown);
}

namespace
{
// The OSC controller's settings panel in its call-out, found on the screen
// by its colour: the area of its first full row of panel colour, 400 wide.
juce::Rectangle<int> findOscSettingsPanel (const juce::Image& image, juce::Rectangle<int> within)
{
    const juce::Colour panel { 0xff2d2a2a };

    for (int y = within.getY(); y < within.getBottom(); ++y)
    {
        if (ui::countInRow (image, y, within.getX(), within.getRight(), panel, 2) < 390)
            continue;

        for (int x = within.getX(); x < within.getRight(); ++x)
            if (ui::coloursMatch (image.getPixelAt (x, y), panel, 2))
                return { x, y - 2, 400, 500 }; // the panel paints from its top edge; its first label row starts below

        break;
    }

    return {};
}
} // namespace

// A show whose OSC controller's input port another program holds: the user is
// told at once by a notice that holds nothing (the menus still answer), and
// the controller's settings say it does not listen as soon as they open.
TEST_F (ControllersWindowAppTest, AnOscPortInUseIsToldAndTheSettingsSaySo)
{
    oscPort = osctools::freeUdpPort (45000 + juce::Random::getSystemRandom().nextInt (3000));
    juce::DatagramSocket holder (false);
    ASSERT_TRUE (holder.bindToPort (oscPort, "127.0.0.1"));

    ASSERT_NO_FATAL_FAILURE (start (true));
    EXPECT_TRUE (ui::pumpUntil ([&] { return app->findWindowsNamed ("OSC controller not listening").size() == 1; }, 20000))
        << app->getDebugLog().loadFileAsString();

    chooseControllersItem (1);
    ASSERT_TRUE (waitForControllersWindow (true)) << "the menu did not answer while the notice stands";
    chooseOscControllerItem (2);

    const auto content = contentArea();
    juce::Rectangle<int> panel;
    const auto shot = ui::takeScreenshotShowing (juce::File (KESTRUM_SCREENSHOT_FOLDER).getChildFile ("osc-port-in-use.png"),
                                                 [&] (const juce::Image& image)
    {
        panel = findOscSettingsPanel (image, content);
        return ! panel.isEmpty();
    });
    ASSERT_FALSE (panel.isEmpty()) << "the settings did not open";

    // The status line, (10, 385, 380, 22) of the panel, holds readable text.
    const juce::Rectangle<int> statusLine { panel.getX() + 10, panel.getY() + 385, 380, 22 };
    EXPECT_GE (ui::strongestContrast (shot, statusLine, juce::Colour (0xff2d2a2a)), 4.5);
}

// With the controllers window open, the notice of a taken port closes by its
// "Close", by Escape once the user clicked it, and by its title bar's close;
// once the user chose a port that is free, the notice of the taken one goes
// by itself. Each port the test holds brings a notice of its own.
TEST_F (ControllersWindowAppTest, ANoticeOverTheControllersWindowClosesAndGoesOnceThePortIsFree)
{
    std::vector<std::unique_ptr<juce::DatagramSocket>> holders;
    juce::Array<int> held;

    for (int from = 45000 + juce::Random::getSystemRandom().nextInt (3000); held.size() < 4; from = held.getLast() + 1)
    {
        held.add (osctools::freeUdpPort (from));
        holders.push_back (std::make_unique<juce::DatagramSocket> (false));
        ASSERT_TRUE (holders.back()->bindToPort (held.getLast(), "127.0.0.1"));
    }

    oscPort = held[0];
    ASSERT_NO_FATAL_FAILURE (start (true));
    const auto notice = [&] { return app->findWindowsNamed (OSCcontroller::receiverNoticeTitle).getFirst(); };
    const auto waitForNotice = [&] (bool shown) { return ui::pumpUntil ([&] { return (notice() != 0) == shown; }, 20000); };
    ASSERT_TRUE (waitForNotice (true)) << app->getDebugLog().loadFileAsString();

    chooseControllersItem (1);
    ASSERT_TRUE (waitForControllersWindow (true));
    ui::pumpMessages (500);

    // The notice's content is 560 x 220 with "Close" (100 x 28) at its bottom
    // centre, 10 px from the edge.
    const auto noticeFrame = [&] { return readWindowGeometry (notice()).toRectangle(); };
    const auto clickNotice = [&] (int fromBottom)
    {
        const auto frame = noticeFrame();
        const auto border = (frame.getWidth() - 560) / 2;
        ui::clickAt (frame.getCentreX(), frame.getBottom() - border - fromBottom);
    };

    ASSERT_TRUE (noticeFrame().intersects (readWindowGeometry (controllersWindow()).toRectangle()));
    clickNotice (10 + 14);
    EXPECT_TRUE (waitForNotice (false)) << "\"Close\" left the notice standing";

    // A port typed into the OSC controller's settings, then OK at (170, 453,
    // 112, 38) of the panel.
    const auto choosePort = [&] (int port)
    {
        chooseOscControllerItem (2);
        juce::Rectangle<int> panel;
        ui::takeScreenshotShowing (juce::File (KESTRUM_SCREENSHOT_FOLDER).getChildFile ("osc-port-notice.png"), [&] (const juce::Image& image)
        {
            // The call-out may stand partly above the window.
            panel = findOscSettingsPanel (image, image.getBounds());
            return ! panel.isEmpty();
        });
        ASSERT_FALSE (panel.isEmpty()) << "the settings did not open";
        ui::clickAt (panel.getX() + 10 + 50, panel.getY() + 141 + 12);
        ui::pumpMessages (300);
        pressKeys ({ "ctrl+a" });
        ui::runTool ({ "xdotool", "type", "--delay", "40", juce::String (port) });
        ui::pumpMessages (300);
        ui::clickAt (panel.getX() + 170 + 56, panel.getY() + 453 + 19);
    };

    ASSERT_NO_FATAL_FAILURE (choosePort (held[1]));
    ASSERT_TRUE (waitForNotice (true)) << "no notice of port " << held[1];
    clickNotice (120); // on its text, which takes the keyboard only when asked
    pressKeys ({ "Escape" });
    EXPECT_TRUE (waitForNotice (false)) << "Escape left the notice standing";

    ASSERT_NO_FATAL_FAILURE (choosePort (held[2]));
    ASSERT_TRUE (waitForNotice (true)) << "no notice of port " << held[2];
    const auto frame = noticeFrame();
    const auto border = (frame.getWidth() - 560) / 2;
    ui::clickAt (frame.getRight() - border - titleBarHeight / 2, frame.getY() + border + titleBarHeight / 2);
    EXPECT_TRUE (waitForNotice (false)) << "the title bar's close left the notice standing";

    // Mended by the user: the notice of the taken port goes.
    ASSERT_NO_FATAL_FAILURE (choosePort (held[3]));
    ASSERT_TRUE (waitForNotice (true)) << "no notice of port " << held[3];
    ASSERT_NO_FATAL_FAILURE (choosePort (osctools::freeUdpPort (held[3] + 1)));
    EXPECT_TRUE (waitForNotice (false)) << "the notice of a mended fault stays";
    EXPECT_TRUE (app->isRunning());
}

// A show whose OSC controller's port another program holds as it opens: the
// notice tells it; once that program ends, the controller takes the port by
// itself, the notice goes, and a message sent there is answered.
TEST_F (ControllersWindowAppTest, AControllerTakesItsPortOnceAnotherProgramLetsItGo)
{
    if (! osctools::haveLiblo())
        KS_MISSING_DEPENDENCY() << "needs oscsend and oscdump (liblo-tools)";

    oscPort = osctools::freeUdpPort (45000 + juce::Random::getSystemRandom().nextInt (3000));
    auto holder = std::make_unique<osctools::OscDump> (oscPort);
    ASSERT_TRUE (ui::pumpUntil ([&] { return osctools::freeUdpPort (oscPort) != oscPort; }, 10000)) << "oscdump did not take the port";

    ASSERT_NO_FATAL_FAILURE (start (true));
    const auto notice = [&] { return app->findWindowsNamed (OSCcontroller::receiverNoticeTitle).getFirst(); };
    ASSERT_TRUE (ui::pumpUntil ([&] { return notice() != 0; }, 20000)) << app->getDebugLog().loadFileAsString();

    holder.reset();
    EXPECT_TRUE (ui::pumpUntil ([&] { return notice() == 0; }, 10 * OSCcontroller::receiverRetryMs))
        << "the notice stayed after the port was let go";
    EXPECT_TRUE (app->waitForLogLine ("OSC port " + juce::String (oscPort) + " listens now", 10000));

    osctools::OscDump dump (oscPort + 1);
    EXPECT_TRUE (dump.waitFor ("/ViewSets/Update", [&] { osctools::oscsend (oscPort, { "/Init" }); }))
        << "the controller did not hear the freed port";
    EXPECT_TRUE (app->isRunning());
}

// A show that asks for an OSC input open to the network, which this computer
// never allowed: the input stays on this computer, the user is told by a
// notice, and the keys of the main window answer meanwhile (Ctrl+Q quits).
TEST_F (ControllersWindowAppTest, AnOscAddressNotAllowedHereIsToldWithoutHoldingTheKeys)
{
    ASSERT_NO_FATAL_FAILURE (start (true, "0.0.0.0"));
    EXPECT_TRUE (ui::pumpUntil ([&] { return app->findWindowsNamed ("OSC input kept on this computer").size() == 1; }, 20000))
        << app->getDebugLog().loadFileAsString();

    keyToMainWindow ("ctrl+q");
    EXPECT_EQ (app->waitForExit (20000), 0) << "the keys were held";
}

// "/Command/*/*" matches every command address and "Quit" first: a wildcard
// runs no command that ends or replaces the show, while the exact address
// still quits. Each "/Init" is answered after every message before it, and
// the command of a message before it, have been handled.
TEST_F (ControllersWindowAppTest, AWildcardCommandNeverEndsTheShow)
{
    if (! osctools::haveLiblo())
        GTEST_SKIP() << "needs oscsend and oscdump (liblo-tools)";

    ASSERT_NO_FATAL_FAILURE (start (true));
    osctools::OscDump dump (oscPort + 1);
    const auto answers = [&]
    {
        int n = 0;

        for (const auto& line : dump.lines())
            n += line.contains ("/ViewSets/Update") ? 1 : 0;

        return n;
    };
    ASSERT_TRUE (dump.waitFor ("/ViewSets/Update", [&] { osctools::oscsend (oscPort, { "/Init" }); }));

    for (auto* pattern : { "/Command/*/*", "/Command/Project/*", "/Command/*/Quit", "/Command/General/Exi?" })
    {
        SCOPED_TRACE (pattern);
        osctools::oscsend (oscPort, { pattern });

        for (int round = 0; round < 2; ++round)
        {
            const auto before = answers();
            osctools::oscsend (oscPort, { "/Init" });
            ASSERT_TRUE (ui::pumpUntil ([&] { return answers() > before; }, 15000));
        }

        EXPECT_TRUE (app->isRunning());
        EXPECT_FALSE (app->getDebugLog().loadFileAsString().contains ("systemRequestedQuit"));
    }

    osctools::oscsend (oscPort, { "/Command/Application/Quit" });
    EXPECT_EQ (app->waitForExit (20000), 0);
}

// "Save controller to file" with a name typed without ".ctrl2" writes the
// name with it, where "Load From File" looks; saving under that name again
// asks first: "No" keeps the file, "Yes" replaces it.
TEST_F (ControllersWindowAppTest, SaveToFileGivesTheExtensionAndAsksBeforeReplacing)
{
    ASSERT_NO_FATAL_FAILURE (start (true));
    chooseControllersItem (1);
    ASSERT_TRUE (waitForControllersWindow (true));
    const auto saved = app->getHome().getChildFile ("Tablet.ctrl2");

    // The chooser opens in the home folder; its file name box sits 62 px
    // above its bottom edge, across its middle.
    const auto saveAs = [&] (const juce::String& name)
    {
        chooseOscControllerItem (3);
        ASSERT_TRUE (ui::pumpUntil ([&] { return app->findWindowsNamed ("Save Controller").size() == 1; }, 20000));
        const auto chooser = readWindowGeometry (app->findWindowsNamed ("Save Controller").getFirst());
        ui::clickAt (chooser.x + chooser.width / 2, chooser.y + chooser.height - 62);
        ui::pumpMessages (200);
        pressKeys ({ "ctrl+a" });
        ui::runTool ({ "xdotool", "type", "--delay", "40", name });
        pressKeys ({ "Return" });
    };

    ASSERT_NO_FATAL_FAILURE (saveAs ("Tablet"));
    ASSERT_TRUE (ui::pumpUntil ([&] { return saved.existsAsFile(); }, 20000));
    EXPECT_FALSE (app->getHome().getChildFile ("Tablet").exists());
    const auto written = saved.loadFileAsString();

    // The question, not the chooser, has the title now.
    const auto answer = [&] (const juce::String& key)
    {
        ASSERT_TRUE (ui::pumpUntil ([&] { return app->findWindowsNamed ("Save Controller").size() == 1
                                                 && readWindowGeometry (app->findWindowsNamed ("Save Controller").getFirst()).height < 300; },
                                    20000)) << "no question before replacing";
        pressKeys ({ key });
        ASSERT_TRUE (ui::pumpUntil ([&] { return app->findWindowsNamed ("Save Controller").isEmpty(); }, 20000));
    };

    ASSERT_TRUE (saved.replaceWithText ("kept"));
    ASSERT_NO_FATAL_FAILURE (saveAs ("Tablet"));
    ASSERT_NO_FATAL_FAILURE (answer ("Escape"));
    EXPECT_EQ (saved.loadFileAsString(), "kept");

    ASSERT_NO_FATAL_FAILURE (saveAs ("Tablet"));
    ASSERT_NO_FATAL_FAILURE (answer ("Return"));
    EXPECT_TRUE (ui::pumpUntil ([&] { return saved.loadFileAsString() == written; }, 20000));
}
