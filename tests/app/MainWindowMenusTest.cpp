#include "AppWindowRig.h"
#include "app/commands/AppCommands.h"
#include "app/main/AppServices.h"
#include "storage/AppSettings.h"
#include "app/main/ApplicationLooks.h"
#include "app/main/Kestrum2Application.h"
#include "app/commands/KeyMappingsFile.h"
#include "app/main/MainWindow.h"
#include "app/main/UiComponent.h"
#include "cues/CueTestSupport.h"
#include "cues/lists/CueList.h"
#include "cues/lists/CueListManager.h"
#include "engine/AudioCore.h"
#include "processors/chains/ChainManager.h"
#include "processors/plugins/PluginListFile.h"
#include "processors/snapshots/GlobalSnapshotList.h"
#include "project/ProjectRig.h"
#include "project/files/ProjectStream.h"
#include "support/JackServer.h"
#include "support/TestPlugins.h"
#include "support/UiTestHarness.h"
#include "ui/PluginManagerRows.h"
#include "ui/plugins/PluginManagerComp.h"
#include "ui/toolkit/meters/MeterUpdater.h"

#include <gtest/gtest.h>

// The main window as the application builds it, with the program's command
// manager, on the private JACK server: its menu bar, its keys and the user's
// key mappings, driven through the X server.

TEST (MainWindow, TheMenuBarSitsInTheTitleBar)
{
    KS_REQUIRE_DISPLAY();
    AppWindowRig rig;
    ASSERT_TRUE (rig.jack.isRunning()) << rig.jack.getProblem();

    auto* menuBar = rig.window->getMenuBarComponent();
    ASSERT_NE (menuBar, nullptr);
    EXPECT_EQ (menuBar->getBounds(), juce::Rectangle<int> (40, 6, 390, 20));

    // The content starts below the title bar: the menu bar takes no room.
    EXPECT_EQ (rig.ui().getY(), 4 + 23);

    rig.window->setFullScreen (true); // maximised
    ui::pumpMessages (200);
    EXPECT_EQ (menuBar->getBounds(), juce::Rectangle<int> (40, 2, 390, 20));
    rig.window->setFullScreen (false);
    ui::pumpMessages (200);
    EXPECT_EQ (menuBar->getBounds(), juce::Rectangle<int> (40, 6, 390, 20));

    rig.commands.invokeDirectly (AppCommands::fullScreen, false);
    ui::pumpMessages (200);
    EXPECT_TRUE (rig.window->isInFullScreenMode());
    EXPECT_TRUE (rig.ui().isFullScreen());
    EXPECT_EQ (menuBar->getBounds(), juce::Rectangle<int> (40, 2, 390, 20));
    EXPECT_TRUE (menuBar->isShowing());

    rig.commands.invokeDirectly (AppCommands::fullScreen, false);
    ui::pumpMessages (200);
    EXPECT_FALSE (rig.window->isInFullScreenMode());
    EXPECT_EQ (menuBar->getBounds(), juce::Rectangle<int> (40, 6, 390, 20));
}

// The "View" menu opened with a click on its title, as a user opens it: the
// screenshot stays in the build folder for a reader to look at.
TEST (MainWindow, OpensTheViewMenuFromTheMenuBar)
{
    KS_REQUIRE_DISPLAY();
    AppWindowRig rig;
    ASSERT_TRUE (rig.jack.isRunning()) << rig.jack.getProblem();

    auto* menuBar = dynamic_cast<juce::MenuBarComponent*> (rig.window->getMenuBarComponent());
    ASSERT_NE (menuBar, nullptr);

    // The titles lie side by side at the widths the look gives them.
    auto& look = menuBar->getLookAndFeel();
    const auto names = rig.ui().getMenuBarNames();
    auto x = 0;

    for (int i = 0; i < 3; ++i)
        x += look.getMenuBarItemWidth (*menuBar, i, names[i]);

    const auto viewTitle = menuBar->localPointToGlobal (juce::Point<int> (x + look.getMenuBarItemWidth (*menuBar, 3, names[3]) / 2,
                                                                          menuBar->getHeight() / 2));
    ui::clickAt (viewTitle.x, viewTitle.y);

    juce::Component* popup = nullptr;
    ASSERT_TRUE (ui::pumpUntil ([&] {
        auto& desktop = juce::Desktop::getInstance();

        for (int i = desktop.getNumComponents(); --i >= 0;)
            if (auto* c = desktop.getComponent (i); c != rig.window.get() && c->isShowing() && c->getHeight() > 100)
                popup = c;

        return popup != nullptr;
    }));
    ui::pumpMessages (300);

    // The menu opens below its title, and its texts read on its background.
    const auto area = popup->getScreenBounds();
    EXPECT_NEAR (area.getY(), menuBar->getScreenBounds().getBottom(), 8);
    const auto background = look.findColour (juce::PopupMenu::backgroundColourId);
    const auto screen = ui::takeScreenshotShowing (juce::File (KESTRUM_SCREENSHOT_FOLDER).getChildFile ("menus.png"),
                                                   [&] (const juce::Image& shot)
                                                   { return ui::strongestContrast (shot, area.reduced (6).withHeight (22), background) >= 4.5; });
    ASSERT_TRUE (screen.isValid());
    EXPECT_GE (ui::strongestContrast (screen, area.reduced (6).withHeight (22), background), 4.5);
}

TEST (MainWindow, MenusListTheirItemsInOrder)
{
    KS_REQUIRE_DISPLAY();
    AppWindowRig rig;
    ASSERT_TRUE (rig.jack.isRunning()) << rig.jack.getProblem();

    auto describe = [&] (int index)
    {
        std::function<juce::StringArray (const juce::PopupMenu&)> list = [&] (const juce::PopupMenu& menu)
        {
            juce::StringArray lines;

            for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
            {
                const auto& item = it.getItem();

                if (item.isSeparator)
                    lines.add ("-");
                else if (item.subMenu != nullptr)
                    lines.add (item.text + " [" + list (*item.subMenu).joinIntoString (", ") + "]");
                else
                    lines.add (juce::String::toHexString (item.itemID) + " " + item.text + (item.isEnabled ? "" : " (off)")
                               + (item.isTicked ? " (ticked)" : ""));
            }

            return lines;
        };

        return list (rig.ui().getMenuForIndex (index, rig.ui().getMenuBarNames()[index])).joinIntoString ("; ");
    };

    EXPECT_EQ (rig.ui().getMenuBarNames(), juce::StringArray ({ "Project", "Plugins", "Controllers", "View", "Options", "Help" }));
    EXPECT_EQ (describe (0), "100010 New Project; -; 100011 Open Project; 100014 Close Project; Recent Projects []; -; "
                             "100012 Save Project; 100013 Save As; 100017 Save As Template; 100016 Rename Project; -; "
                             "100531 Project Options; 100015 Exit");
    EXPECT_EQ (describe (1), "a Add Plugin; 100700 Duplicate selected plugin; 100701 Remove selected plugin");
    EXPECT_EQ (describe (2), "100501 Hardware Controllers Setup; 100502 Map Controllers");
    EXPECT_EQ (describe (3), "Plugin Editors [100550 Plugin Audio Routing (ticked), 100551 Plugin Midi Panel (ticked), "
                             "100552 Plugin Snapshot Panel (ticked), 100553 Plugin Preset List (ticked)]; "
                             "100560 Navigator (ticked); 100562 Global Snapshots Panel (ticked); 100561 Cue List Panel (ticked); "
                             "100564 Transport Panel (ticked); 100565 Workspace Panel (ticked); -; "
                             "101001 Chains (ticked); 101003 Patch View; 101004 Wire View; "
                             "101002 Live Cue List; -; 100499 Full Screen");
    EXPECT_EQ (describe (4), "100510 Audio & Midi Options; 100500 Plugin Manager; 100530 Program Options; "
                             "100531 Project Options; 100540 Keyboard Shortcuts");
    EXPECT_EQ (describe (5), "3e9 About");
    EXPECT_EQ (describe (6), "");

    // Recent projects, most recent first, by name.
    const auto older = rig.folder.getChildFile ("Older Show.rack2");
    const auto newer = rig.folder.getChildFile ("New Show.rack2");
    ASSERT_TRUE (rig.data().getProject()->doSaveProject (older, true, false));
    ASSERT_TRUE (rig.data().getProject()->doSaveProject (newer, true, false));
    EXPECT_TRUE (describe (0).contains ("Recent Projects [64 New Show, 65 Older Show]")) << describe (0);

    // The full-screen tick follows the window.
    rig.ui().toggleFullScreen();
    EXPECT_TRUE (describe (3).endsWith ("100499 Full Screen (ticked)"));
    rig.ui().toggleFullScreen();
}

// With a plug-in chooser, "Add Plugin" adds the chosen plug-in patched by the
// default patch; "Add Plugin Before Selected" puts it in front of the
// selected one, which only a plug-in outside any chain offers.
TEST (MainWindow, TheAddPluginItemsWireTheNewPlugin)
{
    KS_REQUIRE_DISPLAY();
    AppWindowRig rig;
    ASSERT_TRUE (rig.jack.isRunning()) << rig.jack.getProblem();

    appSettings->setValue ("defaultInputPatchCh", 0);
    appSettings->setValue ("defaultOutputPatchCh", 0);
    appSettings->setValue ("defaultMidiPatchCh", 0);

    auto& data = rig.data();
    auto* plugins = data.getPluginManager();
    auto* router = data.getAudioCore()->getRouter();
    juce::Rectangle<int> anchor;
    data.pluginChooser = [&anchor] (juce::Rectangle<int> area)
    {
        anchor = area;
        return std::make_unique<juce::PluginDescription> (testplugins::describe (testplugins::Kind::gain));
    };

    auto itemIds = [&]
    {
        juce::StringArray ids;
        const auto menu = rig.ui().getMenuForIndex (1, "Plugins");

        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
            if (it.getItem().isEnabled)
                ids.add (juce::String::toHexString (it.getItem().itemID));

        return ids.joinIntoString (" ");
    };

    EXPECT_EQ (itemIds(), "a 100700 100701");

    rig.ui().menuItemSelected (UiComponent::addPluginItem, 1);
    ASSERT_EQ (plugins->getNumPlugins(), 1);
    auto* first = plugins->getPlugin (0);
    const auto firstId = (std::uint32_t) first->getProcessorId();
    EXPECT_EQ (anchor.getTopLeft(), rig.window->localPointToGlobal (juce::Point<int> (119, 11)));

    for (int channel = 0; channel < 2; ++channel)
    {
        EXPECT_TRUE (router->isConnected (1, channel, firstId, channel)) << "input " << channel;
        EXPECT_TRUE (router->isConnected (firstId, channel, 2, channel)) << "output " << channel;
    }

    data.selectProcessor (first);
    EXPECT_EQ (itemIds(), "a b c 100700 100701");

    rig.ui().menuItemSelected (UiComponent::addPluginBeforeItem, 1);
    ASSERT_EQ (plugins->getNumPlugins(), 2);
    const auto before = (std::uint32_t) (plugins->getPlugin (0) == first ? plugins->getPlugin (1) : plugins->getPlugin (0))->getProcessorId();

    for (int channel = 0; channel < 2; ++channel)
    {
        EXPECT_TRUE (router->isConnected (1, channel, before, channel)) << "input " << channel;
        EXPECT_TRUE (router->isConnected (before, channel, firstId, channel)) << "into the selected one " << channel;
        EXPECT_FALSE (router->isConnected (1, channel, firstId, channel)) << "input left on the selected one " << channel;
    }

    // A chain selected: nothing to insert next to.
    data.getAudioCore()->getChainManager()->createChain ("Vocals");
    data.selectProcessor (data.getAudioCore()->getChainManager()->getChain (0));
    EXPECT_EQ (itemIds(), "a 100700 100701");
}

// Keys pressed in the window, through the X server, reach the commands.
TEST (MainWindow, KeysReachTheCommands)
{
    KS_REQUIRE_DISPLAY();
    AppWindowRig rig;
    ASSERT_TRUE (rig.jack.isRunning()) << rig.jack.getProblem();
    auto& data = rig.data();

    // Ctrl+C adds a chain (it copies nothing): Return takes the chain settings.
    ui::whenModal ([] (juce::Component& modal) { ui::typeKeys (modal, { "Return" }); });
    ui::typeKeys (rig.ui(), { "ctrl+c" });
    EXPECT_TRUE (ui::pumpUntil ([&] { return data.getAudioCore()->getChainManager()->getNumChains() == 1; }));

    // Ctrl+S saves the project to its file.
    const auto show = rig.folder.getChildFile ("Show.rack2");
    ASSERT_TRUE (data.getProject()->doSaveProject (show, true, false));
    ASSERT_EQ (countSavedSnapshots (show), 0);
    data.getGlobalSnapshotList()->createSnapshotWithDialog ("Verse");
    ui::typeKeys (rig.ui(), { "ctrl+s" });
    EXPECT_TRUE (ui::pumpUntil ([&] { return countSavedSnapshots (show) == 1; }));

    // Shift+Escape stops the running cues.
    auto* list = data.getCueListManager()->addCueList();
    auto* cue = new cuetest::RecordingCue ("Long", nullptr, 1000000);
    list->insertCue (cue, 0, false);
    list->setNextCue (cue);
    list->go();
    ASSERT_TRUE (ui::pumpUntil ([&] { return list->getNumRunningCues() == 1; }));
    ui::typeKeys (rig.ui(), { "shift+Escape" });
    EXPECT_TRUE (ui::pumpUntil ([&] { return list->getNumRunningCues() == 0; }));
}

// The walk from the main window to the main component and on to the focus
// ends there when the focus is inside it, so the application's own commands
// (Quit) are found last rather than lost in a loop.
TEST (MainWindow, QuitIsReachedWithTheFocusInAChild)
{
    KS_REQUIRE_DISPLAY();
    JackServer jack;
    ASSERT_TRUE (jack.isRunning()) << jack.getProblem();

    Kestrum2Application app;
    app.initialise ({});
    ASSERT_NE (app.getMainWindow(), nullptr);
    auto& window = *app.getMainWindow();
    window.toFront (true);

    juce::TextEditor child;
    window.getUiComponent()->addAndMakeVisible (child);
    child.setBounds (10, 10, 100, 24);
    ui::pumpMessages (200);
    child.grabKeyboardFocus();
    ui::pumpUntil ([&] { return child.hasKeyboardFocus (false); });

    juce::ApplicationCommandInfo info (0);
    EXPECT_EQ (commandManager->getTargetForCommand (juce::StandardApplicationCommandIDs::quit, info),
               static_cast<juce::ApplicationCommandTarget*> (&app));
    EXPECT_EQ (commandManager->getKeyMappings()->findCommandForKeyPress (juce::KeyPress ('q', juce::ModifierKeys::commandModifier, 0)),
               juce::StandardApplicationCommandIDs::quit);
    EXPECT_EQ (commandManager->getTargetForCommand (AppCommands::saveProject, info),
               static_cast<juce::ApplicationCommandTarget*> (window.getUiComponent()));

    window.getUiComponent()->removeChildComponent (&child);
    app.shutdown();
}

// A changed key goes to "KeyCommands.xml" alone and is there after a restart;
// a damaged file leaves every default key, the log says why and the file is
// kept aside.
TEST (MainWindow, KeepsTheUsersKeyMappings)
{
    KS_REQUIRE_DISPLAY();
    const auto file = KeyMappingsFile::getFile();
    file.deleteFile();

    {
        AppWindowRig rig;
        ASSERT_TRUE (rig.jack.isRunning()) << rig.jack.getProblem();
        rig.commands.getKeyMappings()->addKeyPress (AppCommands::fireNextCue, juce::KeyPress (juce::KeyPress::F9Key));
        ASSERT_TRUE (rig.ui().saveKeyMappings());
    }

    const auto xml = juce::parseXML (file);
    ASSERT_NE (xml, nullptr);
    EXPECT_TRUE (xml->hasTagName ("KEYMAPPINGS"));
    EXPECT_EQ (xml->getStringAttribute ("basedOnDefaults"), "1");
    ASSERT_EQ (xml->getNumChildElements(), 1) << xml->toString();
    EXPECT_EQ (xml->getChildElement (0)->getTagName(), "MAPPING");
    EXPECT_EQ (xml->getChildElement (0)->getStringAttribute ("commandId").getHexValue32(), AppCommands::fireNextCue);
    EXPECT_TRUE (file.loadFileAsString().startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));

    {
        AppWindowRig rig;
        auto* keys = rig.commands.getKeyMappings();
        EXPECT_TRUE (keys->containsMapping (AppCommands::fireNextCue, juce::KeyPress (juce::KeyPress::F9Key)));
        EXPECT_TRUE (keys->containsMapping (AppCommands::saveProject, juce::KeyPress ('s', juce::ModifierKeys::commandModifier, 0)));

        // F9 fires the armed list's next cue.
        auto* list = rig.data().getCueListManager()->addCueList();
        auto* cue = new cuetest::RecordingCue ("Intro");
        list->insertCue (cue, 0, false);
        list->setNextCue (cue);
        ui::typeKeys (rig.ui(), { "F9" });
        EXPECT_TRUE (ui::pumpUntil ([&] { return cue->begins == 1; }));
    }

    // Damaged, or well-formed with entries of the wrong kind beside a good
    // one (F9 for the next cue): all or nothing.
    const juce::String goodEntry ("<MAPPING commandId=\"101300\" key=\"F9\"/>");
    const juce::StringArray damaged { "<KEYMAPPINGS basedOnDefaults=\"1\"><MAPPING commandId=\"101300\"",
                                      "<SETTINGS/>",
                                      "<KEYMAPPINGS basedOnDefaults=\"1\">" + goodEntry + "<MAPPING commandId=\"start\" key=\"F10\"/></KEYMAPPINGS>",
                                      "<KEYMAPPINGS basedOnDefaults=\"1\">" + goodEntry + "<MAPPING commandId=\"7ffff\" key=\"F10\"/></KEYMAPPINGS>",
                                      "<KEYMAPPINGS basedOnDefaults=\"1\">" + goodEntry + "<MAPPING commandId=\"100012\" key=\"ctrl + nothing\"/></KEYMAPPINGS>",
                                      "<KEYMAPPINGS basedOnDefaults=\"1\">" + goodEntry + "<MAPPING commandId=\"100012\"/></KEYMAPPINGS>",
                                      "<KEYMAPPINGS basedOnDefaults=\"1\">" + goodEntry + "<KEY commandId=\"100012\" key=\"F10\"/></KEYMAPPINGS>",
                                      "<KEYMAPPINGS basedOnDefaults=\"perhaps\">" + goodEntry + "</KEYMAPPINGS>" };

    for (const auto& text : damaged)
    {
        SCOPED_TRACE (text);
        ASSERT_TRUE (file.replaceWithText (text));
        const auto logFile = juce::File::createTempFile ("log");
        {
            juce::FileLogger log (logFile, {});
            debugLogger = &log;
            AppWindowRig rig;
            auto* keys = rig.commands.getKeyMappings();
            EXPECT_TRUE (keys->getKeyPressesAssignedToCommand (AppCommands::fireNextCue).isEmpty());
            EXPECT_TRUE (keys->containsMapping (AppCommands::saveProject, juce::KeyPress ('s', juce::ModifierKeys::commandModifier, 0)));
            debugLogger = nullptr;
        }

        const auto logged = logFile.loadFileAsString();
        logFile.deleteFile();
        EXPECT_TRUE (logged.contains ("KeyCommands.xml")) << logged;

        // Kept aside, where the next save of the keys does not reach it.
        const auto aside = file.getSiblingFile ("KeyCommands.refused.xml");
        EXPECT_EQ (aside.loadFileAsString(), text);
        aside.deleteFile();
    }

    file.deleteFile();
}

namespace
{
// The plug-in manager dialogs on the desktop.
juce::Array<juce::DialogWindow*> findDialogs()
{
    juce::Array<juce::DialogWindow*> found;
    auto& desktop = juce::Desktop::getInstance();

    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* dialog = dynamic_cast<juce::DialogWindow*> (desktop.getComponent (i)))
            if (dialog->getName() == "Plugin Manager" && dynamic_cast<PluginManagerComp*> (dialog->getContentComponent()) != nullptr)
                found.add (dialog);

    return found;
}
} // namespace

// "Plugin Manager" from the Options menu's command opens one dialog over the
// main window; asking again brings that one forward instead of a second.
TEST (MainWindow, ThePluginManagerCommandOpensOneDialog)
{
    KS_REQUIRE_DISPLAY();
    AppWindowRig rig;
    ASSERT_TRUE (rig.jack.isRunning()) << rig.jack.getProblem();

    ASSERT_TRUE (rig.commands.invokeDirectly (AppCommands::pluginManager, false));
    ASSERT_TRUE (ui::pumpUntil ([&] { return findDialogs().size() == 1 && findDialogs()[0]->isShowing(); }));
    EXPECT_TRUE (rig.commands.invokeDirectly (AppCommands::pluginManager, false));
    ui::pumpMessages (300);
    EXPECT_EQ (findDialogs().size(), 1);

    const auto screenshot = juce::File (KESTRUM_SCREENSHOT_FOLDER).getChildFile ("plugin-manager-empty.png");
    ASSERT_TRUE (ui::takeScreenshot (screenshot));
    const auto bounds = findDialogs()[0]->getScreenBounds();
    EXPECT_TRUE (rig.window->getScreenBounds().contains (bounds.getCentre()));
}

// The dialog in the running main window after a user's VST3 scan over the test
// plug-ins in ~/.vst3: the program's own scanner survives the crasher and the
// hanger, whose rows stand out in the crash colour.
TEST (MainWindow, ThePluginManagerShowsAVst3ScanWithItsCrashedRows)
{
    KS_REQUIRE_DISPLAY();
    const auto scanner = juce::File (KESTRUM_APP_EXECUTABLE).getSiblingFile ("PluginScannerX64");

    if (! scanner.existsAsFile())
        KS_MISSING_DEPENDENCY() << "the program is not built";

    ASSERT_EQ (testplugins::linkIntoUserVst3Folder().size(), 6u);
    {
        AppWindowRig rig;
        ASSERT_TRUE (rig.jack.isRunning()) << rig.jack.getProblem();
        ASSERT_TRUE (rig.commands.invokeDirectly (AppCommands::pluginManager, false));
        ASSERT_TRUE (ui::pumpUntil ([&] { return findDialogs().size() == 1 && findDialogs()[0]->isShowing(); }));
        auto* dialog = findDialogs()[0];
        auto& manager = *dynamic_cast<PluginManagerComp*> (dialog->getContentComponent());

        // The test's own binary has no scanner beside it; the program's does.
        manager.setScannerExecutable (scanner);
        // Long enough for a sound plug-in on a loaded machine, in a sanitizer
        // build too (1.5 s ended the scanner before it had listed any).
        manager.setScanTiming (50, 4000);

        // A real click on the scan button, then its menu's VST3 line. The menu
        // opens at the pointer, which may highlight a line of its own before any
        // key would reach it: the line is chosen by its text.
        ui::whenModal ([] (juce::Component& menu)
        {
            EXPECT_TRUE (ui::chooseMenuItem ("Scan for new or updated VST3 plug-ins", &menu));
        }, 10000, dialog);
        const auto button = ui::screenCentreOf (manager.getScanButton());
        ui::clickAt (button.x, button.y);
        ASSERT_TRUE (ui::pumpUntil ([&] { return manager.isScanning(); }, 10000));
        ASSERT_TRUE (ui::pumpUntil ([&] { return ! manager.isScanning(); }, 30000));
        EXPECT_EQ (manager.getRows().getNumChildren(), 6);
        ui::pumpMessages (300);

        const auto file = juce::File (KESTRUM_SCREENSHOT_FOLDER).getChildFile ("plugin-manager.png");
        ASSERT_TRUE (ui::takeScreenshot (file));
        const auto crashed = rowsDrawnIn (juce::ImageFileFormat::loadFrom (file), manager, "Crashed", juce::Colour (0xfff300ff));
        EXPECT_EQ (crashed.total, 2);
        EXPECT_EQ (crashed.drawn, 2);
    }

    // Later tests in this binary start from an empty plug-in list again.
    testplugins::userVst3Folder().deleteRecursively();

    for (const auto* name : { PluginListFile::fileName, PluginListFile::refusedFileName })
        getSettingsFolderFile (name).deleteFile();
}
