#include "ControllerEditorRig.h"
#include "support/BuildPaths.h"
#include "ui/controllers/ControllerTopWindow.h"

#include <gtest/gtest.h>

// The window shows the strip, the editor and "Close" at fixed places; the
// close box and a real click on "Close" only hide it, and shown again it
// still edits the same controller in the same mode.
TEST (ControllerTopWindow, ClosingOnlyHidesTheWindowWhichKeepsItsState)
{
    KS_REQUIRE_DISPLAY();
    ControllerEditorRig rig;
    ControllerTopWindow window (&rig.manager(), rig.data.get());
    auto& view = window.getView();

    EXPECT_EQ (window.getName(), "Controllers");
    EXPECT_FALSE (window.isResizable());
    EXPECT_EQ (window.getBackgroundColour(), juce::Colours::black);
    EXPECT_TRUE (window.isOnDesktop());
    EXPECT_EQ (window.getContentComponent(), &view);
    EXPECT_EQ (view.getLocalBounds(), juce::Rectangle<int> (0, 0, 900, 800));
    EXPECT_EQ (view.controllerList.getBounds(), juce::Rectangle<int> (0, 0, 900, 60));
    EXPECT_EQ (view.controllerEditor.getBounds(), juce::Rectangle<int> (0, 62, 900, 703));
    EXPECT_EQ (view.closeButton.getBounds(), juce::Rectangle<int> (748, 771, 150, 24));

    // The rig's controller was there before the strip: clicking its button
    // edits it.
    ASSERT_EQ (view.controllerList.getNumButtons(), 1);
    view.controllerList.getButton (0)->triggerClick();
    view.setMapMode (true);
    ui::pumpMessages (20);
    ASSERT_EQ (view.controllerEditor.getController(), rig.controller);

    window.centreWithSize (window.getWidth(), window.getHeight());
    window.setVisible (true);
    window.toFront (true);
    ASSERT_TRUE (ui::pumpUntil ([&] { return view.closeButton.isShowing() && ui::windowIdOf (window) != 0; }));
    const auto png = juce::File (KESTRUM_SCREENSHOT_FOLDER).getChildFile ("controllers-window-strip.png");
    png.getParentDirectory().createDirectory();
    const auto shot = ui::takeScreenshotShowing (png, [&] (const juce::Image& image) {
        const auto strip = view.controllerList.getScreenPosition() + juce::Point<int> (84 + 40, 50);
        return image.isValid() && image.getPixelAt (strip.x, strip.y) == juce::Colour (0xff212125);
    });
    EXPECT_TRUE (shot.isValid());

    const auto close = ui::screenCentreOf (view.closeButton);
    ui::clickAt (close.x, close.y);
    ASSERT_TRUE (ui::pumpUntil ([&] { return ! window.isVisible(); }, 10000));

    window.setVisible (true);
    EXPECT_EQ (view.controllerEditor.getController(), rig.controller);
    EXPECT_TRUE (view.controllerEditor.isMapMode());
    EXPECT_TRUE (view.controllerList.getButton (0)->getToggleState());

    window.closeButtonPressed();
    EXPECT_FALSE (window.isVisible());
    EXPECT_TRUE (window.isOnDesktop());
}
