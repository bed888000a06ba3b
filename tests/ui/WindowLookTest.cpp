/*
 * Draws title bars, tabs and title bar buttons through the application's look-and-feel classes and
 * checks the resulting pixels, shapes and bounds. Most tests paint off screen into an image, which
 * makes a window count as inactive; the active title bar needs a real display and keyboard focus.
 * TabBar ties a tab bar to a look for as long as a test needs both. Expected positions are exact
 * pixels, so a change to a look's layout has to be matched here.
 */
#include "support/UiTestHarness.h"
#include "app/main/ksMainWindow.h"
#include "ui/toolkit/looks/KestrumLook.h"
#include "ui/toolkit/looks/SpecialLooks.h"
#include "ui/toolkit/looks/UiColours.h"

using ui::pixelIs;

namespace
{
    constexpr int titleWidth = 400, titleHeight = 26;

    // Calls the look directly, so the window needs no native peer. The whole width is offered for
    // the title, without an icon, and the final false asks for the name to be centred and not on
    // the left.
    juce::Image paintTitleBar (juce::LookAndFeel& look, juce::DocumentWindow& window)
    {
        return ui::paintInto (titleWidth, titleHeight, [&] (juce::Graphics& g)
                              { look.drawDocumentWindowTitleBar (window, g, titleWidth, titleHeight, 0, titleWidth, nullptr, false); });
    }

    // Pixels of the title bar, above its bottom line and right of x, that are
    // not the background: what text or dots put there.
    int markedPixels (const juce::Image& image, int fromX, juce::Colour background)
    {
        auto marked = 0;

        // Each row adds its width from fromX on, less its background pixels: from 36 that is 364
        // minus the count, so an untouched row adds 0. The last row is left out because the bar's
        // bottom line would count as marks.
        for (int y = 0; y < titleHeight - 1; ++y)
            marked += (titleWidth - fromX) - ui::countInRow (image, y, fromX, titleWidth, background);

        return marked;
    }
}

TEST (KestrumLook, MainWindowTitleBarShowsTheThreeDotsAndNoName)
{
    KestrumLook look;
    // The last argument keeps the window off the desktop, so no display is needed.
    ksMainWindow window ("Kestrum", UiColours::windowBackground, juce::DocumentWindow::allButtons, false);

    // Off the desktop a window is never the active one.
    const auto inactive = UiColours::titleBar.brighter (0.1f);
    const auto image = paintTitleBar (look, window);

    const std::pair<int, juce::Colour> dots[] = {
        { 9, juce::Colour (0xff29aae1) }, { 19, juce::Colour (0xfff300ff) }, { 29, UiColours::accent }
    };

    // The samples lie 7 pixels above and below the centre line at y 12, so they catch a dot that
    // is too large or placed too high or low.
    for (const auto& [centreX, colour] : dots)
    {
        EXPECT_TRUE (pixelIs (image, centreX, 12, colour));
        EXPECT_TRUE (pixelIs (image, centreX, 5, inactive)) << "above the dot";
        EXPECT_TRUE (pixelIs (image, centreX, 19, inactive)) << "below the dot";
    }

    EXPECT_TRUE (pixelIs (image, 2, 12, inactive));
    // Counting starts at 36, to the right of the last dot centred on 29, so a name drawn anywhere
    // after the dots would show up.
    EXPECT_EQ (markedPixels (image, 36, inactive), 0) << "nothing but the dots";
}

TEST (KestrumLook, OtherWindowsShowTheirNameOnTheLightenedInactiveBar)
{
    KestrumLook look;
    // A plain DocumentWindow, not a ksMainWindow: the same look has to tell the two apart and
    // write the name instead of the dots.
    juce::DocumentWindow window ("Cue List WWWW", juce::Colours::black, juce::DocumentWindow::allButtons, false);

    const auto inactive = UiColours::titleBar.brighter (0.1f);
    const auto image = paintTitleBar (look, window);

    EXPECT_TRUE (pixelIs (image, 2, 12, inactive));
    EXPECT_TRUE (pixelIs (image, 9, 12, inactive)) << "no dots";
    EXPECT_GT (markedPixels (image, titleWidth / 4, inactive), 40) << "the name is written";
    // Counting from 0 and from 100 gives the same number only if the first 100 columns are
    // untouched, which holds for a short centred name but not for one on the left.
    EXPECT_EQ (markedPixels (image, 0, inactive), markedPixels (image, titleWidth / 4, inactive))
        << "centred: nothing in the first quarter";

    // Readable from a distance on the bar, active or not.
    for (const auto bar : { UiColours::titleBar, inactive })
        EXPECT_GE (ui::strongestContrast (image, { 0, 0, titleWidth, titleHeight - 1 }, bar), 4.5) << bar.toDisplayString (false);
}

TEST (KestrumLook, ActiveMainWindowHasTheDarkerTitleBar)
{
    KS_REQUIRE_DISPLAY();

    KestrumLook look;
    ksMainWindow window ("Kestrum", UiColours::windowBackground, juce::DocumentWindow::allButtons);
    window.setLookAndFeel (&look);
    window.setUsingNativeTitleBar (false);
    window.setBounds (50, 50, 400, 200);
    window.setVisible (true);
    window.toFront (true);

    // Focus is granted by the window manager and not by toFront itself, so the test waits for it,
    // and treats its absence as a limit of the environment and not as a failure of the look.
    if (! ui::pumpUntil ([&] { return window.isActiveWindow(); }, 10000))
        KS_MISSING_DEPENDENCY() << "the virtual display gave the window no focus";

    const auto image = ui::paintComponent (window);
    // The same spot as in the inactive tests, which expect the lightened colour there.
    EXPECT_TRUE (pixelIs (image, 2, 12, UiColours::titleBar));
    EXPECT_TRUE (pixelIs (image, 9, 12, juce::Colour (0xff29aae1)));

    window.setLookAndFeel (nullptr);
}

//==============================================================================
namespace
{
    // A bar with two tabs, the first one in front, drawn by SpecialLooks. The size set here is
    // only a starting value: tests that depend on the depth of the bar set their own bounds.
    struct TabBar
    {
        explicit TabBar (juce::TabbedButtonBar::Orientation orientation) : bar (orientation)
        {
            bar.setLookAndFeel (&look);
            bar.addTab ("One", juce::Colours::transparentBlack, -1);
            bar.addTab ("Two", juce::Colours::transparentBlack, -1);
            bar.setCurrentTabIndex (0);
            bar.setBounds (0, 0, 300, 300);
            bar.resized();
        }

        // Runs before either member is destroyed, so the bar has let go of the look by the time
        // the look goes.
        ~TabBar() { bar.setLookAndFeel (nullptr); }

        // The bounds are in the button's own coordinates, so negative values mean that the shape
        // reaches beyond its left or top edge. The two false arguments stand for the mouse being
        // neither over nor down.
        juce::Rectangle<float> shapeBounds (int index)
        {
            juce::Path path;
            look.createTabButtonShape (*bar.getTabButton (index), path, false, false);
            return path.getBounds();
        }

        SpecialLooks look;
        juce::TabbedButtonBar bar;
    };
}

TEST (SpecialLooks, TabsAreFortyPixelsWithNoOverlap)
{
    SpecialLooks look;
    EXPECT_EQ (look.getTabButtonSpaceAroundImage(), 4);
    EXPECT_EQ (look.getTabButtonOverlap (10), 0);
    EXPECT_EQ (look.getTabButtonOverlap (40), 0);

    TabBar tabs (juce::TabbedButtonBar::TabsAtTop);
    tabs.bar.setBounds (0, 0, 300, 24);
    EXPECT_EQ (tabs.look.getTabButtonBestWidth (*tabs.bar.getTabButton (0), 24), 40);
    // The laid-out width, not just the preferred one: two tabs of 40 need 80 of the 300 pixels, so
    // the bar has no reason to shrink them.
    EXPECT_EQ (tabs.bar.getTabButton (0)->getWidth(), 40);
    EXPECT_EQ (tabs.bar.getTabButton (1)->getWidth(), 40);
}

TEST (SpecialLooks, TabShapeFlaresAtTheBaseExceptOnTheLeft)
{
    // Left: a plain rectangle 2 px narrower than the tab, corners rounded.
    {
        TabBar tabs (juce::TabbedButtonBar::TabsAtLeft);
        tabs.bar.setBounds (0, 0, 30, 200);
        const auto area = tabs.bar.getTabButton (0)->getActiveArea();
        const auto bounds = tabs.shapeBounds (0);

        EXPECT_EQ (bounds, juce::Rectangle<float> (0.0f, 0.0f, (float) area.getWidth() - 2.0f, (float) area.getHeight()));

        juce::Path shape;
        tabs.look.createTabButtonShape (*tabs.bar.getTabButton (0), shape, false, false);
        // Rounding does not change the bounds of a path, so the corner has to be probed with
        // points: one close to the tip lies outside, one 3 pixels in lies inside.
        EXPECT_FALSE (shape.contains (0.3f, 0.3f)) << "the corner is rounded";
        EXPECT_TRUE (shape.contains (3.0f, 3.0f));
    }

    // Top: the full area, flaring out to 4 px beyond both sides and below.
    {
        TabBar tabs (juce::TabbedButtonBar::TabsAtTop);
        tabs.bar.setBounds (0, 0, 300, 24);
        const auto area = tabs.bar.getTabButton (0)->getActiveArea().toFloat();
        const auto bounds = tabs.shapeBounds (0);

        EXPECT_NEAR (bounds.getY(), 0.0f, 0.01f);
        // The tolerance allows for how the curve is drawn, but still demands a flare: the left
        // edge must lie between -5.5 and -2.5.
        EXPECT_NEAR (bounds.getX(), -4.0f, 1.5f);
        EXPECT_NEAR (bounds.getRight(), area.getWidth() + 4.0f, 1.5f);
        EXPECT_NEAR (bounds.getBottom(), area.getHeight() + 4.0f, 1.5f);
        EXPECT_GT (bounds.getBottom(), area.getHeight() + 2.0f);
    }

    // Bottom and right flare the other way.
    {
        TabBar tabs (juce::TabbedButtonBar::TabsAtBottom);
        tabs.bar.setBounds (0, 0, 300, 24);
        // With tabs at the bottom the base is the upper edge, so the flare shows as a negative
        // top.
        EXPECT_LT (tabs.shapeBounds (0).getY(), -2.0f);
    }
    {
        TabBar tabs (juce::TabbedButtonBar::TabsAtRight);
        tabs.bar.setBounds (0, 0, 30, 200);
        // Here the base is the left edge, so the flare shows as a negative left.
        EXPECT_LT (tabs.shapeBounds (0).getX(), -2.0f);
    }
}

TEST (SpecialLooks, FrontTabIsFilledWithThePanelColourAndTheOthersFaded)
{
    TabBar tabs (juce::TabbedButtonBar::TabsAtTop);
    tabs.bar.setBounds (0, 0, 300, 24);

    const auto front = ui::paintComponent (*tabs.bar.getTabButton (0));
    const auto back = ui::paintComponent (*tabs.bar.getTabButton (1));

    // Just below the top edge, clear of the outline and the text.
    const auto area = tabs.bar.getTabButton (0)->getActiveArea();
    // Both tabs are sampled at this one point. It is taken from the first tab, and fits the second
    // because both have the same size.
    const auto x = area.getCentreX(), y = area.getY() + 3;
    EXPECT_TRUE (pixelIs (front, x, y, UiColours::panelBackground));
    // The faded fill lets the shadow below it show through.
    EXPECT_LT (back.getPixelAt (x, y).getAlpha(), 0xf0);
    // Together with the check above, the fill has to be there without being opaque: an alpha from
    // 0x41 to 0xef passes.
    EXPECT_GT (back.getPixelAt (x, y).getAlpha(), 0x40);
}

//==============================================================================
TEST (HalvornLookAndFeel, TitleBarButtonsAreImagesPlacedCloseOutermost)
{
    HalvornLookAndFeel look;

    // The look hands over a raw pointer that the caller must delete, hence the unique_ptr around
    // each.
    std::unique_ptr<juce::Button> close (look.createDocumentWindowButton (juce::DocumentWindow::closeButton));
    std::unique_ptr<juce::Button> minimise (look.createDocumentWindowButton (juce::DocumentWindow::minimiseButton));
    std::unique_ptr<juce::Button> maximise (look.createDocumentWindowButton (juce::DocumentWindow::maximiseButton));
    ASSERT_NE (close, nullptr);
    ASSERT_NE (minimise, nullptr);
    ASSERT_NE (maximise, nullptr);
    // The button kinds are the bits 1, 2 and 4, so 8 matches none and must give null. The
    // temporary unique_ptr would still free a button if one came back.
    EXPECT_EQ (std::unique_ptr<juce::Button> (look.createDocumentWindowButton (8)), nullptr);

    EXPECT_EQ (close->getName(), juce::String ("closeWindowButton"));
    auto* closeImage = dynamic_cast<juce::ImageButton*> (close.get());
    ASSERT_NE (closeImage, nullptr);
    EXPECT_EQ (closeImage->getNormalImage().getBounds(), juce::Rectangle<int> (0, 0, 16, 14));
    EXPECT_EQ (close->getBounds().getWidth(), 16) << "sized to its image";

    juce::DocumentWindow window ("w", juce::Colours::black, 0, false);

    // Title bar 26 high: buttons 26 - 3 = 23 wide; on the right, close at
    // 400 - 23 - 5, then maximise 28 to its left, then minimise 23 further.
    look.positionDocumentWindowButtons (window, 0, 0, 400, 26, minimise.get(), maximise.get(), close.get(), false);
    // 400 - 23 - 5 = 372 for close, 372 - 28 = 344 for maximise and 344 - 23 = 321 for minimise.
    // So there is a gap of 5 pixels beside close and none between the other two.
    EXPECT_EQ (close->getBounds(), juce::Rectangle<int> (372, 0, 23, 26));
    EXPECT_EQ (maximise->getBounds(), juce::Rectangle<int> (344, 0, 23, 26));
    EXPECT_EQ (minimise->getBounds(), juce::Rectangle<int> (321, 0, 23, 26));

    // On the left: close, minimise, maximise, side by side from x 4.
    look.positionDocumentWindowButtons (window, 0, 0, 400, 26, minimise.get(), maximise.get(), close.get(), true);
    // Each button starts where the one before ends: 4, then 4 + 23 = 27, then 27 + 23 = 50. Close
    // stays outermost, but without the extra gap it has on the right.
    EXPECT_EQ (close->getX(), 4);
    EXPECT_EQ (minimise->getX(), 27);
    EXPECT_EQ (maximise->getX(), 50);
}
