#include "app/main/ApplicationLooks.h"
#include "app/main/BuildDate.h"
#include "app/crash/KsSplashScreen.h"
#include "support/AppProcess.h"
#include "support/UiTestHarness.h"

#include <gtest/gtest.h>

// The splash screen: its picture and labels, and in the started program its
// place, its stacking and how it leaves.
namespace
{
const juce::Rectangle<int> versionBounds { 16, 364, 311, 24 }, copyBounds { 269, 364, 311, 24 };

// The picture's pixel under a point of the 600 × 400 splash.
juce::Colour pictureAt (const juce::Image& picture, int x, int y)
{
    return picture.getPixelAt (x * picture.getWidth() / 600, y * picture.getWidth() / 600);
}

using SplashProcessTest = AppProcessTestBase;
} // namespace

TEST (KsSplashScreen, ShowsThePictureWithReadableLabels)
{
    KS_REQUIRE_DISPLAY();

    const auto picture = KsSplashScreen::loadPicture();
    ASSERT_TRUE (picture.isValid());
    EXPECT_EQ (picture.getBounds(), juce::Rectangle<int> (0, 0, 700, 467));
    EXPECT_FALSE (picture.hasAlphaChannel());

    ApplicationLooks looks;
    juce::Component::SafePointer<KsSplashScreen> splash (new KsSplashScreen());
    EXPECT_EQ (splash->getWidth(), 600);
    EXPECT_EQ (splash->getHeight(), 400);
    EXPECT_TRUE (splash->isAlwaysOnTop());
    EXPECT_TRUE (splash->isOpaque());

    EXPECT_EQ (splash->getVersionLabel().getBounds(), versionBounds);
    EXPECT_EQ (splash->getCopyLabel().getBounds(), copyBounds);
    EXPECT_EQ (splash->getVersionLabel().getText(), "Version: " + juce::String (JUCE_APPLICATION_VERSION_STRING) + " Compiled " + getBuildDate());
    EXPECT_EQ (splash->getCopyLabel().getText(), "halvorn " + getBuildYear());

    const auto image = ui::paintComponent (*splash);
    ui::saveImage (image, "splash.png");

    // The picture fills the splash; the labels stand on its dark foot.
    for (const auto& point : { juce::Point<int> (5, 5), juce::Point<int> (300, 120), juce::Point<int> (590, 395) })
        EXPECT_TRUE (ui::pixelIs (image, point.x, point.y, pictureAt (picture, point.x, point.y), 8));

    for (auto* label : { &splash->getVersionLabel(), &splash->getCopyLabel() })
    {
        SCOPED_TRACE (label->getText());
        EXPECT_TRUE (ui::labelTextFits (*label));
        EXPECT_GE (ui::strongestContrast (image, label->getBounds(), pictureAt (picture, label->getX() + 2, label->getY() + 2)), 4.5);
    }

    delete splash.getComponent();
}

// Without a project to open, the splash stands on top, 600 × 400 where the
// centring of the picture put it, in front of the main window; it goes at the
// first tick after 6 s from its creation, which came after the start.
TEST_F (SplashProcessTest, StaysOnTopForSixSeconds)
{
    AppProcess app (juce::File (juce::String (std::getenv ("HOME"))).getNonexistentChildFile ("splash-timed", ""));
    const auto started = juce::Time::getMillisecondCounterHiRes();
    ASSERT_TRUE (app.start());

    unsigned long splash = 0;
    ASSERT_TRUE (ui::pumpUntil ([&] { return (splash = app.findSplash()) != 0; }, 15000)) << app.getOutput();

    const auto area = juce::Rectangle<int> (0, 0, 1280, 1024);
    const auto geometry = readWindowGeometry (splash);
    EXPECT_EQ (geometry.toRectangle(), juce::Rectangle<int> (area.getCentreX() - 350, area.getCentreY() - 467 / 2, 600, 400));
    EXPECT_TRUE (ui::readWindowProperty (splash, "_NET_WM_STATE").contains ("_NET_WM_STATE_ABOVE"));

    ASSERT_TRUE (app.waitForStartUp());
    ASSERT_NE (app.waitForWindow(), 0ul);
    const auto startUpSeconds = (juce::Time::getMillisecondCounterHiRes() - started) / 1000.0;

    if (startUpSeconds < 5.0)
    {
        ui::pumpMessages (300);
        const auto picture = KsSplashScreen::loadPicture();
        const auto screen = ui::takeScreenshotShowing (juce::File (KESTRUM_SCREENSHOT_FOLDER).getChildFile ("splash-on-start.png"),
                                                       [&] (const juce::Image& shot)
                                                       { return bool (ui::pixelIs (shot, geometry.x + 5, geometry.y + 5, pictureAt (picture, 5, 5), 8)); },
                                                       3000);
        ASSERT_TRUE (screen.isValid());

        for (const auto& point : { juce::Point<int> (5, 5), juce::Point<int> (590, 395) })
            EXPECT_TRUE (ui::pixelIs (screen, geometry.x + point.x, geometry.y + point.y, pictureAt (picture, point.x, point.y), 8))
                << "the splash is not in front";
    }

    ASSERT_TRUE (ui::pumpUntil ([&] { return app.findSplash() == 0; }, 20000));
    const auto goneAfter = (juce::Time::getMillisecondCounterHiRes() - started) / 1000.0;
    EXPECT_GE (goneAfter, 6.0);
    EXPECT_TRUE (app.isRunning());
}

// With a project to open at start the splash is not kept on top; a click in
// the main window removes it at once, long before its 6 s.
TEST_F (SplashProcessTest, AClickRemovesItAndAProjectToOpenTakesItOffTop)
{
    AppProcess app (juce::File (juce::String (std::getenv ("HOME"))).getNonexistentChildFile ("splash-click", ""));
    juce::StringPairArray values;
    values.set ("OpenProjectOnStartup", "1");
    ASSERT_TRUE (app.changeSettings (values));

    ASSERT_TRUE (app.start());
    const auto window = app.waitForWindow();
    ASSERT_NE (window, 0ul);

    // Taken off the top once the main window stands (a new native window).
    EXPECT_TRUE (ui::pumpUntil ([&]
    {
        const auto splash = app.findSplash();
        return splash != 0 && ! ui::readWindowProperty (splash, "_NET_WM_STATE").contains ("_NET_WM_STATE_ABOVE");
    }, 10000)) << "still on top, or gone before the click";

    // Clicked once the program reports its start-up complete, as a user
    // clicks a window that is up, into the main window standing then: the
    // one first found may since have been replaced by a new native window,
    // and a click at the old one's place (read as nothing) hit the root.
    ASSERT_TRUE (app.waitForStartUp());
    ASSERT_NE (app.findSplash(), 0ul) << "gone before the click";
    WindowGeometry geometry;
    ASSERT_TRUE (ui::pumpUntil ([&]
    {
        const auto mains = app.findMainWindows();
        geometry = mains.isEmpty() ? WindowGeometry() : readWindowGeometry (mains.getFirst());
        return ! geometry.toRectangle().isEmpty();
    })) << "no main window to click";
    ui::clickAt (geometry.x + 40, geometry.y + 60);
    EXPECT_TRUE (ui::pumpUntil ([&] { return app.findSplash() == 0; }, 5000)) << "the click left it";
}
