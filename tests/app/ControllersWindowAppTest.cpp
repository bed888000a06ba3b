#include "support/AppProcess.h"
#include "support/UiTestHarness.h"
#include "ui/toolkit/looks/UiColours.h"

#include <gtest/gtest.h>

// The controllers window in the built program, opened from the "Controllers"
// menu as a user opens it: in hardware-edit mode centred over the main window,
// in map mode where it was, and hidden by its close box and by "Close".
namespace
{
// The menu bar lies in the main window's title bar, inside its border, after
// the program's icon: "Project" is its first menu, "Controllers" its third.
constexpr int windowBorder = 4, titleBarHeight = 23, projectMenuX = 65;
constexpr int contentWidth = 900, contentHeight = 800;
const juce::Colour mapModeOn { 0xff29aae1 };

class ControllersWindowAppTest : public AppProcessTestBase
{
protected:
    void start()
    {
        app = std::make_unique<AppProcess> (juce::File (juce::String (std::getenv ("HOME"))).getNonexistentChildFile ("controllers", ""));
        juce::StringPairArray settings;
        settings.set ("AskForCrashInfo", "0");
        ASSERT_TRUE (app->changeSettings (settings));
        ASSERT_TRUE (app->start());
        ASSERT_TRUE (app->waitForStartUp (60000)) << app->getOutput();
        mainWindow = app->waitForWindow();
        ASSERT_NE (mainWindow, 0ul);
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

        for (const auto& key : keys)
        {
            ui::runTool ({ "xdotool", "key", key });
            ui::pumpMessages (200);
        }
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
        const auto border = (frame.width - contentWidth) / 2;
        return { frame.x + border, frame.y + frame.height - border - contentHeight, contentWidth, contentHeight };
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

    std::unique_ptr<AppProcess> app;
    unsigned long mainWindow = 0;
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
    EXPECT_GE (frame.width, contentWidth);
    EXPECT_GE (frame.height, contentHeight);
    EXPECT_LE (std::abs (frame.toRectangle().getCentreX() - main.toRectangle().getCentreX()), windowBorder + 1);
    EXPECT_LE (std::abs (frame.toRectangle().getCentreY() - main.toRectangle().getCentreY()), titleBarHeight + windowBorder);
    EXPECT_EQ (shownMode ("controllers-window-setup-mode.png"), "edit");

    // The close box, the title bar's last button.
    ui::clickAt (frame.x + frame.width - (frame.width - contentWidth) / 2 - titleBarHeight / 2,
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
