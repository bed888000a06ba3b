/*
 * Drives the options dialog and the performance monitor with key presses and mouse clicks in two
 * settings. With AppWindowRig the window lives in the test process, so its components can be
 * queried directly; with AppProcess the built program runs separately and is judged by its window
 * geometry, screen pixels, saved files and exit code. The helpers put a JACK device setup on disk
 * before start-up, open the dialog from outside and read saved XML back. Where saving is tested,
 * the settings file is deleted before the dialog opens, so finding it afterwards shows that it was
 * written again. The interface answers asynchronously, so most results are waited for with
 * pumpUntil rather than read at once.
 */
#include "AppWindowRig.h"
#include "app/topbar/ViewBar.h"
#include "processors/plugins/pluginSelection.h"
#include "support/AppProcess.h"
#include "ui/options/AudioDeviceSettingsPanel.h"
#include "ui/options/AudioHardwareOptionsComp.h"
#include "ui/options/AudioMidiOptionsWindow.h"
#include "ui/options/MidiOptionsComponent.h"
#include "app/main/ApplicationLooks.h"
#include "ui/options/PerformanceMonitor.h"
#include "ui/toolkit/looks/UiColours.h"

#include <gtest/gtest.h>

// The Audio & MIDI options and the performance monitor opened from the
// running main window with their keys, and in the built program.
namespace
{
// Background of the dark pages; it serves both as the sign that a page has been painted and as the
// colour its texts are measured against.
const juce::Colour pageColour { 0xff3b3b3b };

// Counts change messages, so a test can compare the count before and after an action. The
// broadcaster keeps a plain pointer to it, so it has to be removed before it goes out of scope.
struct Messages : public juce::ChangeListener
{
    void changeListenerCallback (juce::ChangeBroadcaster*) override { ++count; }
    int count = 0;
};

// The user chose the server's client before, as the program keeps it.
void writeChosenJackSetup (const juce::File& file)
{
    juce::PropertiesFile::Options options;
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    file.getParentDirectory().createDirectory();
    juce::PropertiesFile stored (file, options);
    const auto state = JackServer::makeAudioSettings();
    // The properties file keeps the element as text under this key, so the caller still owns it.
    // In the XML storage format a value that is itself XML is written as a nested element, not as
    // an attribute string.
    stored.setValue ("AudioMidiSettings", state.get());
    EXPECT_TRUE (stored.save());
}

// Ctrl+M in the running program's main window; the X window id of the
// "Audio & Midi Options" dialog, or 0 when none showed.
unsigned long openOptionsDialog (AppProcess& app, unsigned long mainWindow)
{
    // The pointer position is in screen coordinates, so the window's origin is added: a main
    // window at (50, 30) puts the pointer at (250, 230), inside the window.
    const auto main = readWindowGeometry (mainWindow);
    ui::runTool ({ "xdotool", "mousemove", juce::String (main.x + 200), juce::String (main.y + 200) });
    // One xdotool call chains both commands: --sync waits until the window has the focus, and only
    // then is the key sent to whatever is focused. Sent as two independent steps, the shortcut
    // could reach another window. --clearmodifiers keeps modifier keys that are still held from
    // altering it.
    ui::runTool ({ "xdotool", "windowfocus", "--sync", juce::String (mainWindow), "key", "--clearmodifiers", "ctrl+m" });
    unsigned long dialog = 0;
    // The dialog belongs to another process, so its window list is polled. If the 15 seconds run
    // out, the last search found nothing and dialog is still 0, which callers must check for.
    ui::pumpUntil ([&]
    {
        const auto found = app.findWindowsNamed ("Audio & Midi Options");
        dialog = found.isEmpty() ? 0 : found.getFirst();
        return dialog != 0;
    }, 15000);
    return dialog;
}

// What xmllint reads at the XPath in the file.
juce::String readWithXmllint (const juce::File& file, const juce::String& xpath)
{
    // string() turns the first match into text and gives an empty string when nothing matches, so
    // a missing attribute shows up as a failed comparison with the expected value. trim() drops
    // the line end that the tool prints.
    return ui::runTool ({ "xmllint", "--xpath", "string(" + xpath + ")", file.getFullPathName() }).trim();
}
} // namespace

// Ctrl+M opens the modal dialog over the main window, which takes no clicks
// meanwhile; its device page reads the JACK server, its texts read on the
// dark pages; Escape closes it, the device setup is saved, and the views of
// the selected plug-in hear of it.
TEST (AudioMidiOptionsInTheApplication, CtrlMOpensTheModalDialogOverABlockedWindow)
{
    KS_REQUIRE_DISPLAY();
    const auto settingsFile = getSettingsFolderFile ("AudioMidiSettings.xml");
    // Written before the rig is built, so the setup is already on disk when the application
    // starts.
    writeChosenJackSetup (settingsFile);
    AppWindowRig rig;
    ASSERT_TRUE (rig.jack.isRunning()) << rig.jack.getProblem();
    ASSERT_NE (rig.data().getAudioCore()->getCurrentAudioDevice(), nullptr);

    Messages selectionMessages;
    rig.data().getProcessorSelection()->addChangeListener (&selectionMessages);
    // The application is running by now and no longer needs the file for this test; with it gone,
    // the existence check at the end can pass only if it is written anew.
    settingsFile.deleteFile();
    auto& wireButton = rig.ui().getViewBar()->getViewModeBar().getButton (3);

    bool inspected = false;
    // Registered before the shortcut is typed, because the checks have to run while the dialog is
    // modal. The lambda captures locals by reference, so the test must not leave their scope
    // before it has run; the wait after the key press sees to that.
    ui::whenModal ([&] (juce::Component& modal)
    {
        // Set before any check, so the wait below can tell a dialog that was opened and closed
        // from one that never appeared.
        inspected = true;
        EXPECT_EQ (modal.getName(), "Audio & Midi Options");
        auto* window = ui::findChild<AudioMidiOptionsWindow> (modal);

        if (window == nullptr)
        {
            ADD_FAILURE() << "no options window in the dialog";
            // Leaving the modal state before returning lets the outer wait finish at once instead
            // of running into its 30 second limit.
            modal.exitModalState (0);
            return;
        }

        EXPECT_EQ (window->getWidth(), 860);
        EXPECT_EQ (window->getHeight(), 700);
        EXPECT_EQ (window->getTabs().getCurrentTabName(), "Audio Device Settings");
        EXPECT_TRUE (rig.ui().isCurrentlyBlockedByAnotherModalComponent());

        // A click on the main window's "Wire" button changes nothing.
        const auto wire = ui::screenCentreOf (wireButton);
        // The click lands on the button's place on the screen, as a user's would. The pause gives
        // a wrongly accepted click time to take effect; the view mode must still be 1 and the same
        // dialog still modal.
        ui::clickAt (wire.x, wire.y);
        ui::pumpMessages (300);
        EXPECT_EQ (rig.ui().getViewMode(), 1);
        EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), &modal);

        auto* page = ui::findChild<AudioHardwareOptionsComp> (modal);
        auto* panel = page != nullptr ? page->getSettingsPanel() : nullptr;

        if (panel == nullptr)
        {
            ADD_FAILURE() << "no device panel";
            modal.exitModalState (0);
            return;
        }

        // The status text is polled, since it need not be up to date at the moment the dialog
        // appears.
        EXPECT_TRUE (ui::pumpUntil ([&] { return panel->getStatusValue().getText() == "Audio Device is active"; }));


        // On the dark page every text reads.
        const auto screenshot = juce::File (KESTRUM_SCREENSHOT_FOLDER).getChildFile ("audio-midi-options-in-window.png");
        const auto screen = ui::takeScreenshotShowing (screenshot, [&] (const juce::Image& image)
        {
            // Samples an empty spot near the page's lower right corner: with that corner at (900,
            // 700) the pixel is (880, 640). Finding the page colour there shows that the dialog
            // has been painted before its texts are measured.
            const auto spot = page->getScreenBounds().getBottomRight() - juce::Point<int> (20, 60);
            return image.isValid() && ui::coloursMatch (image.getPixelAt (spot.x, spot.y), pageColour);
        });
        ASSERT_TRUE (screen.isValid());

        // The getters return a mix of pointers, references and component types; the casts give the
        // braced list the single element type it needs.
        for (juce::Component* text : { (juce::Component*) page->getDeviceTypeLabel(), (juce::Component*) page->getDeviceTypeBox(),
                                       (juce::Component*) panel->getOutputDeviceBox(), (juce::Component*) panel->getSampleRateBox(),
                                       (juce::Component*) &panel->getIoValue(), (juce::Component*) &panel->getLatencyValue(),
                                       (juce::Component*) &panel->getStatusValue(), (juce::Component*) &page->getKeepRateToggle(),
                                       (juce::Component*) &page->getOfflineLabel(), (juce::Component*) &page->getOfflineButton() })
        {
            ASSERT_NE (text, nullptr);
            SCOPED_TRACE (text->getScreenBounds().toString());
            // The contrast is measured on screenshot pixels, so a text lying partly off the screen
            // could not be judged properly.
            EXPECT_TRUE (screen.getBounds().contains (text->getScreenBounds()));
            // Each text is compared with what lies directly behind it: the three combo boxes with
            // their own background colour, the offline button with its button grey, and everything
            // else with the page colour. Using the page colour for a combo box would measure
            // against a colour that is not behind its text.
            const auto background = text->findColour (juce::ComboBox::backgroundColourId, false);
            const auto under = text == page->getDeviceTypeBox() || text == panel->getOutputDeviceBox() || text == panel->getSampleRateBox()
                                   ? background
                                   : text == &page->getOfflineButton() ? juce::Colour (0xff3c3c3c) : pageColour;
            EXPECT_GE (ui::strongestContrast (screen, text->getScreenBounds(), under), 4.5);
        }

        for (auto* label : { page->getDeviceTypeLabel(), &page->getOfflineLabel(), &panel->getIoValue(), &panel->getLatencyValue() })
            EXPECT_TRUE (ui::labelTextFits (*label)) << label->getText();

        ui::typeKeysUntilClosed (modal, { "Escape" });
    });

    // The project must be unmodified beforehand, or the same check after closing would say nothing
    // about the dialog.
    ASSERT_FALSE (rig.project().hasUnsavedChanges());
    // Taken just before the shortcut, so messages from building the rig do not count.
    const auto before = selectionMessages.count;
    ui::typeKeys (*rig.window, { "ctrl+m" });
    // Both conditions are needed: before the dialog opens there is no modal component either, so
    // the second alone would be met at once.
    ASSERT_TRUE (ui::pumpUntil ([&] { return inspected && juce::Component::getCurrentlyModalComponent() == nullptr; }, 30000));
    EXPECT_TRUE (ui::pumpUntil ([&] { return selectionMessages.count > before; }));
    EXPECT_FALSE (rig.ui().isCurrentlyBlockedByAnotherModalComponent());
    // Lets change messages still in the queue arrive, so a late one that marks the project as
    // changed is caught by the next check.
    ui::pumpMessages (100);
    EXPECT_FALSE (rig.project().hasUnsavedChanges()) << "a look at the options is no edit of the project";
    EXPECT_TRUE (settingsFile.existsAsFile());
    EXPECT_EQ (readWithXmllint (settingsFile, "//DEVICESETUP/@deviceType"), "JACK") << settingsFile.loadFileAsString();
    EXPECT_EQ (readWithXmllint (settingsFile, "//DEVICESETUP/@audioOutputDeviceName"), "system");

    // The listener is declared after the rig and is therefore destroyed first; it is taken off the
    // list while both still exist.
    rig.data().getProcessorSelection()->removeChangeListener (&selectionMessages);
}

// Ctrl+P opens the "Performance Monitor": an empty 600 × 600 panel with its
// options hidden, closed with Escape.
TEST (AudioMidiOptionsInTheApplication, CtrlPOpensThePerformanceMonitor)
{
    KS_REQUIRE_DISPLAY();
    AppWindowRig rig;
    ASSERT_TRUE (rig.jack.isRunning()) << rig.jack.getProblem();

    ui::typeKeys (*rig.window, { "ctrl+p" });
    ASSERT_TRUE (ui::pumpUntil ([] { return juce::Component::getCurrentlyModalComponent() != nullptr; }));
    auto* dialog = juce::Component::getCurrentlyModalComponent();
    EXPECT_EQ (dialog->getName(), "Performance Monitor");
    auto* monitor = ui::findChild<PerformanceMonitor> (*dialog);
    ASSERT_NE (monitor, nullptr);
    EXPECT_EQ (monitor->getWidth(), 600);
    EXPECT_EQ (monitor->getHeight(), 600);
    EXPECT_FALSE (monitor->getOptionsPanel().isVisible());
    EXPECT_TRUE (rig.ui().isCurrentlyBlockedByAnotherModalComponent());

    // Paints the component into an image of its own, independent of the screen. All 600 pixels of
    // row 300, halfway down, must have the page colour, so anything drawn across the middle would
    // lower the count.
    const auto image = ui::paintComponent (*monitor);
    EXPECT_EQ (ui::countInRow (image, 300, 0, 600, pageColour), 600);

    // Becomes null when the dialog is deleted, so the wait below covers its destruction and not
    // just the end of its modal state. The raw dialog pointer must not be used after that.
    juce::Component::SafePointer<juce::Component> open (dialog);
    ui::typeKeys (*dialog, { "Escape" });
    EXPECT_TRUE (ui::pumpUntil ([&] { return open == nullptr; }));
    EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), nullptr);
}

// The built program on the suite's JACK server: Ctrl+M shows the dialog on
// its device page (the screenshot a reader looks at), and Escape and the
// dialog's close button each close it with the device setup saved.
TEST_F (AppProcessTestBase, AudioMidiOptionsOpenWithCtrlMAndCloseEveryWay)
{
    // A folder name not yet in use keeps this run's settings apart from those of other runs.
    AppProcess app (juce::File (juce::String (std::getenv ("HOME"))).getNonexistentChildFile ("options", ""));
    const auto audioSettings = app.getSettingsFolder().getChildFile ("AudioMidiSettings.xml");
    writeChosenJackSetup (audioSettings);

    // The order matters: the setup is on disk before the program starts, and no key is sent until
    // the main window exists, start-up has finished and the splash window is gone.
    ASSERT_TRUE (app.start());
    const auto mainWindow = app.waitForWindow();
    ASSERT_NE (mainWindow, 0ul) << app.getOutput();
    ASSERT_TRUE (app.waitForStartUp()) << app.getOutput();
    ASSERT_TRUE (ui::pumpUntil ([&] { return app.findSplash() == 0; }, 20000));

    const auto main = readWindowGeometry (mainWindow);
    constexpr int border = 4, titleBar = 26; // the dialogs' title bar

    auto openDialog = [&] { return openOptionsDialog (app, mainWindow); };

    for (const char* way : { "Escape", "close button" })
    {
        SCOPED_TRACE (way);
        // Deleted on each pass, so the second way of closing cannot pass on the file that the
        // first one left.
        audioSettings.deleteFile();
        const auto dialog = openDialog();
        ASSERT_NE (dialog, 0ul) << app.getOutput();
        const auto geometry = readWindowGeometry (dialog);
        // The X window includes the dialog's frame: 860 + 2 * 4 = 868 wide, and 700 + 2 * 4 + 26 =
        // 734 high.
        EXPECT_EQ (geometry.width, 860 + 2 * border);
        EXPECT_EQ (geometry.height, 700 + 2 * border + titleBar);

        if (juce::String (way) == "Escape")
        {
            // The page reads the running server; a reader looks at it.
            const auto screenshot = juce::File (KESTRUM_SCREENSHOT_FOLDER).getChildFile ("audio-midi-options.png");
            const auto image = ui::takeScreenshotShowing (screenshot, [&] (const juce::Image& shot)
            {
                // The page's colour below its content, beside "OK".
                return shot.isValid()
                       && ui::coloursMatch (shot.getPixelAt (geometry.x + geometry.width - 300, geometry.y + geometry.height - 20), pageColour);
            });
            ASSERT_TRUE (image.isValid());
            ui::runTool ({ "xdotool", "windowfocus", "--sync", juce::String (dialog), "key", "Escape" });
        }
        else
        {
            // Aims 15 pixels inside the right border and halfway down the title bar. For a dialog
            // at (100, 50) that is 868 wide, the click goes to (949, 67).
            ui::clickAt (geometry.x + geometry.width - border - 15, geometry.y + border + titleBar / 2);
        }

        EXPECT_TRUE (ui::pumpUntil ([&] { return app.findWindowsNamed ("Audio & Midi Options").isEmpty(); }, 15000));
        // The file is written by the other process, so its appearance is waited for separately
        // from the window's disappearance.
        ASSERT_TRUE (ui::pumpUntil ([&] { return audioSettings.existsAsFile(); }, 10000));
        EXPECT_EQ (readWithXmllint (audioSettings, "//DEVICESETUP/@deviceType"), "JACK") << audioSettings.loadFileAsString();
        // Compared as a number, so the way the rate is spelled in the file does not matter.
        EXPECT_EQ (readWithXmllint (audioSettings, "//DEVICESETUP/@audioDeviceRate").getDoubleValue(), 48000.0);
    }

    ui::runTool ({ "xdotool", "mousemove", juce::String (main.x + 200), juce::String (main.y + 200) });
    ui::runTool ({ "xdotool", "windowfocus", "--sync", juce::String (mainWindow), "key", "--clearmodifiers", "ctrl+q" });
    // Quitting must end in exit code 0 within 20 seconds; on failure the program's output and the
    // last 3000 characters of its log are shown.
    EXPECT_EQ (app.waitForExit (20000), 0) << app.getOutput() << app.getDebugLog().loadFileAsString().getLastCharacters (3000);
}

// The built program with a default MIDI setup of two inputs and one output:
// the dialog's "MIDI Devices" tab lists them, and a click on the first
// input's "Hardware Device" cell opens its port menu over the cell (the
// screenshot a reader looks at); Escape closes menu and dialog.
TEST_F (AppProcessTestBase, MidiDevicesPageShowsTheDevicesAndOpensAPortMenu)
{
    AppProcess app (juce::File (juce::String (std::getenv ("HOME"))).getNonexistentChildFile ("mididevices", ""));
    writeChosenJackSetup (app.getSettingsFolder().getChildFile ("AudioMidiSettings.xml"));
    const auto midiSetup = app.getSettingsFolder().getChildFile ("DefaultMidiDeviceSetup.xml");
    // Has to be in place before the program starts. The first input's ThruDeviceId, 64, is the ID
    // of the one output, and no entry names a real port, so the test does not depend on attached
    // MIDI hardware.
    ASSERT_TRUE (midiSetup.replaceWithText (R"(<?xml version="1.0" encoding="UTF-8"?>
<MidiDeviceSetup>
  <MidiInputDevices>
    <InputDevice ID="10" HWname="No Device" HWindex="-1" UserLabel="Stage Keys" ThruDeviceId="64" Enabled="1"/>
    <InputDevice ID="11" HWname="No Device" HWindex="-1" UserLabel="Drum Pads" ThruDeviceId="-1" Enabled="0"/>
  </MidiInputDevices>
  <MidiOutputDevices>
    <OutputDevice ID="64" HWname="No Device" HWindex="-1" UserLabel="Monitor Synth" Enabled="1"/>
  </MidiOutputDevices>
</MidiDeviceSetup>
)"));

    // Where the tab and the cell lie in the dialog, from the same window
    // built here with the program's looks.
    juce::Rectangle<int> tabArea, cellArea, pageArea, channelTabArea;
    {
        // Only the rectangles outlive this block. The looks are declared first and the window
        // last, so the window is destroyed before the data and looks it was built with, and all of
        // it is gone before the program is started.
        ApplicationLooks looks;
        DataModule::Ptr data (new DataModule (false));
        auto* core = data->getAudioCore();
        AudioMidiOptionsWindow window (core, core->getMidiHandler(), data.get());
        auto& tabs = window.getTabs();
        auto* tab = tabs.getTabbedButtonBar().getTabButton (2);
        ASSERT_NE (tab, nullptr);
        EXPECT_EQ (tab->getButtonText(), "MIDI Devices");
        // Converts the tab's own bounds into the window's coordinates, so that they can later be
        // shifted to wherever the dialog appears on the screen.
        tabArea = window.getLocalArea (tab, tab->getLocalBounds());
        auto* channelTab = tabs.getTabbedButtonBar().getTabButton (1);
        channelTabArea = window.getLocalArea (channelTab, channelTab->getLocalBounds());

        // Every child of the channel page lies whole inside it.
        tabs.setCurrentTabIndex (1);
        auto* channels = tabs.getCurrentContentComponent();
        ASSERT_NE (channels, nullptr);

        for (auto* child : channels->getChildren())
            EXPECT_TRUE (channels->getLocalBounds().contains (child->getBounds()))
                << child->getComponentID() << " " << child->getBounds().toString() << " in " << channels->getLocalBounds().toString();

        tabs.setCurrentTabIndex (2);
        // The content component is that of the selected tab, so the tab has to be switched first;
        // the cast gives null if another kind of page sits there.
        auto* page = dynamic_cast<MidiOptionsComponent*> (tabs.getCurrentContentComponent());
        ASSERT_NE (page, nullptr);
        auto& table = page->getInputTable();
        // The last argument asks for the cell's position relative to the table itself, which is
        // what getLocalArea expects when the table is its source.
        cellArea = window.getLocalArea (&table, table.getCellPosition (MidiDeviceTableModel::hardwareColumn, 0, true));
        pageArea = window.getLocalArea (page, page->getLocalBounds());
    }

    ASSERT_TRUE (app.start());
    const auto mainWindow = app.waitForWindow();
    ASSERT_NE (mainWindow, 0ul) << app.getOutput();
    ASSERT_TRUE (app.waitForStartUp()) << app.getOutput();
    ASSERT_TRUE (ui::pumpUntil ([&] { return app.findSplash() == 0; }, 20000));

    const auto dialog = openOptionsDialog (app, mainWindow);
    ASSERT_NE (dialog, 0ul) << app.getOutput();
    const auto geometry = readWindowGeometry (dialog);
    constexpr int border = 4, titleBar = 26;
    // Screen position of the dialog's content, inside its frame: a dialog at (100, 50) has its
    // content at (104, 80). Adding a rectangle measured above gives the place to click or sample.
    const juce::Point<int> content (geometry.x + border, geometry.y + border + titleBar);
    const auto midiPageColour = juce::Colour (0xff4a4a4a);

    // The channel page first, for a reader to look at.
    ui::clickAt (content.x + channelTabArea.getCentreX(), content.y + channelTabArea.getCentreY());
    const auto channelShot = ui::takeScreenshotShowing (juce::File (KESTRUM_SCREENSHOT_FOLDER).getChildFile ("audio-channels-page.png"),
                                                        [&] (const juce::Image& shot)
    {
        // A pixel inside the channel page, at (620, 560) from the page's corner, must show this
        // grey before the picture is accepted.
        return shot.isValid()
               && ui::coloursMatch (shot.getPixelAt (content.x + pageArea.getX() + 620, content.y + pageArea.getY() + 560), juce::Colour (0xff3c3c3c));
    });
    EXPECT_TRUE (channelShot.isValid());
    ui::pumpMessages (300); // apart from the next click: not a double click

    ui::clickAt (content.x + tabArea.getCentreX(), content.y + tabArea.getCentreY());
    const auto pageShot = ui::takeScreenshotShowing (juce::File (KESTRUM_SCREENSHOT_FOLDER).getChildFile ("midi-devices-page-only.png"),
                                                     [&] (const juce::Image& shot)
    {
        return shot.isValid() && ui::coloursMatch (shot.getPixelAt (content.x + pageArea.getX() + 300, content.y + pageArea.getY() + 240), midiPageColour);
    });
    ASSERT_TRUE (pageShot.isValid());
    // Checks the pixel in the returned picture itself, because the comparison below takes its
    // colours from this picture.
    ASSERT_TRUE (ui::coloursMatch (pageShot.getPixelAt (content.x + pageArea.getX() + 300, content.y + pageArea.getY() + 240), midiPageColour))
        << "the MIDI page did not show";

    // The port menu opens below the clicked cell, over the rows.
    const auto cellCentre = content + cellArea.getCentre();
    // A point 12 pixels right of and 8 below the cell's lower left corner, where the menu should
    // cover the rows. For a cell at (200, 40) of height 24 that is (212, 72), before the content
    // offset is added.
    const auto underMenu = content + cellArea.getBottomLeft() + juce::Point<int> (12, 8);
    const auto before = pageShot.getPixelAt (underMenu.x, underMenu.y);
    ui::clickAt (cellCentre.x, cellCentre.y);
    const auto screenshot = juce::File (KESTRUM_SCREENSHOT_FOLDER).getChildFile ("midi-devices-page.png");
    const auto shot = ui::takeScreenshotShowing (screenshot, [&] (const juce::Image& image)
    {
        // The menu's own colour need not be known: it counts as open once this pixel differs from
        // the picture taken before the click by more than the tolerance of 8.
        return image.isValid() && ! ui::coloursMatch (image.getPixelAt (underMenu.x, underMenu.y), before, 8);
    });
    ASSERT_TRUE (shot.isValid());
    EXPECT_FALSE (ui::coloursMatch (shot.getPixelAt (underMenu.x, underMenu.y), before, 8)) << "no menu below the cell";

    // Escape closes the menu, a second the dialog; the program runs on.
    ui::runTool ({ "xdotool", "key", "Escape" });
    // Gives the menu time to close, so that the second Escape reaches the dialog and not the menu.
    ui::pumpMessages (500);
    ui::runTool ({ "xdotool", "windowfocus", "--sync", juce::String (dialog), "key", "Escape" });
    EXPECT_TRUE (ui::pumpUntil ([&] { return app.findWindowsNamed ("Audio & Midi Options").isEmpty(); }, 15000));
    // The dialog's window would also vanish if the program had ended, so this check tells the two
    // apart.
    EXPECT_TRUE (app.isRunning());

    const auto main = readWindowGeometry (mainWindow);
    ui::runTool ({ "xdotool", "mousemove", juce::String (main.x + 200), juce::String (main.y + 200) });
    ui::runTool ({ "xdotool", "windowfocus", "--sync", juce::String (mainWindow), "key", "--clearmodifiers", "ctrl+q" });
    EXPECT_EQ (app.waitForExit (20000), 0) << app.getOutput();
}
