/*
 * Checks the layout, colours and click behaviour of small toolkit widgets. Layouts are compared as
 * exact rectangles, so the expected numbers include the rounding of whole-pixel division; painting
 * is checked by reading single pixels or counting them. Change messages arrive through the message
 * loop, so ChangeCounter's count is read after pumping, except where a test shows that nothing was
 * sent at once. Tests that open a real window first require a display.
 */
#include "support/UiTestHarness.h"
#include "ui/toolkit/ColourPalettePicker.h"
#include "ui/toolkit/buttons/FlatButton.h"
#include "ui/toolkit/looks/HalvornLookAndFeel.h"
#include "ui/toolkit/buttons/LiquidButtonBar.h"
#include "ui/toolkit/buttons/OkCancelButtons.h"
#include "ui/toolkit/looks/UiColours.h"

using ui::pixelIs;

namespace
{
    // Counts deliveries rather than changes: JUCE merges change messages that are still waiting,
    // so several changes before the loop runs can arrive as one callback.
    struct ChangeCounter : public juce::ChangeListener
    {
        void changeListenerCallback (juce::ChangeBroadcaster*) override { ++count; }
        int count = 0;
    };
}

TEST (LiquidButtonBar, SharesItsWidthAmongTheChildren)
{
    struct Case
    {
        int width, height, children, top, bottom, left, right;
        std::vector<juce::Rectangle<int>> expected;
    };

    // In the first row each child has a cell of 303 / 3 = 101 pixels, starts 1 pixel into it and
    // is 3 narrower, so 98. In the second the margins leave 303 - 10 - 5 = 288, so cells of 144:
    // the children start at 11 and 155, are 141 wide, and 30 - 2 - 4 = 24 high. The last row has
    // no children to share the width among.
    const Case table[] = {
        { 303, 30, 3, 0, 0, 0, 0, { { 1, 0, 98, 30 }, { 102, 0, 98, 30 }, { 203, 0, 98, 30 } } },
        { 303, 30, 2, 2, 4, 10, 5, { { 11, 2, 141, 24 }, { 155, 2, 141, 24 } } },
        { 100, 20, 0, 0, 0, 0, 0, {} },
    };

    for (const auto& c : table)
    {
        LiquidButtonBar bar;
        juce::OwnedArray<juce::TextButton> buttons;

        for (int i = 0; i < c.children; ++i)
            bar.addAndMakeVisible (buttons.add (new juce::TextButton()));

        // The margins are set before the size, so the layout that the resize starts already sees
        // them.
        bar.marginTop = c.top;
        bar.marginBottom = c.bottom;
        bar.marginLeft = c.left;
        bar.marginRight = c.right;
        bar.setSize (c.width, c.height);

        for (int i = 0; i < c.children; ++i)
            EXPECT_EQ (buttons[i]->getBounds(), c.expected[(size_t) i]) << c.width << " " << c.children << " " << i;
    }

    LiquidButtonBar bar;
    // Both start as the opposite of what is expected, so the checks fail unless the bar really
    // reports its values. Clicks have to pass through the bar itself and still reach its buttons.
    bool clicks = true, childClicks = false;
    bar.getInterceptsMouseClicks (clicks, childClicks);
    EXPECT_FALSE (clicks);
    EXPECT_TRUE (childClicks);
}

TEST (ColourPalettePicker, SpreadsItsHuesAroundTheWheelWithoutRed)
{
    ColourPalettePicker picker (4, 4);
    ASSERT_EQ (picker.getNumButtons(), 16);
    EXPECT_EQ (picker.getSelectedColour(), juce::Colour());

    for (int i = 0; i < 16; ++i)
    {
        const auto colour = picker.getButton (i)->getColour();
        // Sixteen colours divide the wheel by 17: the first hue is 1/17, about 0.059, and the last
        // 16/17, about 0.941. Hues 0 and 1, which are both red, are never reached. The tolerance
        // allows for colours stored in 8 bits per channel.
        EXPECT_NEAR (colour.getHue(), (float) (i + 1) / 17.0f, 0.004f) << i;
        EXPECT_NEAR (colour.getSaturation(), 0.8f, 0.01f) << i;
        EXPECT_EQ (colour.getAlpha(), 0xff) << i;
        EXPECT_NEAR (colour.getBrightness(), 1.0f, 0.01f) << i;
        EXPECT_NE (colour, UiColours::baseRed) << i;
        EXPECT_EQ (picker.getButton (i)->getName(), juce::String ("pickerButton"));
    }

    // The first is an orange-red: red ahead, some green, little blue.
    const auto first = picker.getButton (0)->getColour();
    // Hue 1/17 at saturation 0.8 and full brightness gives red 255, green about 123 and blue 51.
    EXPECT_EQ (first.getRed(), 0xff);
    EXPECT_GT (first.getGreen(), first.getBlue());
}

TEST (ColourPalettePicker, LaysItsButtonsOutInTheGridAndPaintsThemFlat)
{
    ColourPalettePicker picker (8, 2);
    picker.setSize (165, 41);   // cells of 20 x 20, the rest unused

    ASSERT_EQ (picker.getNumButtons(), 16);
    // Buttons run row by row: with 8 columns, button 7 ends the first row at x 7 * 20 = 140, and
    // button 9 is the second in the second row, at 20, 20.
    EXPECT_EQ (picker.getButton (0)->getBounds(), juce::Rectangle<int> (0, 0, 20, 20));
    EXPECT_EQ (picker.getButton (7)->getBounds(), juce::Rectangle<int> (140, 0, 20, 20));
    EXPECT_EQ (picker.getButton (9)->getBounds(), juce::Rectangle<int> (20, 20, 20, 20));

    auto& button = *picker.getButton (9);
    // Pressed on purpose: even then its corners and middle must have exactly its own colour, with
    // no border, shading or rounding.
    button.setState (juce::Button::buttonDown);
    const auto image = ui::paintComponent (button);

    for (auto corner : { juce::Point<int> (0, 0), { 19, 19 }, { 10, 10 } })
        EXPECT_TRUE (pixelIs (image, corner.x, corner.y, button.getColour(), 0)) << corner.toString();

    // A grid without cells has no buttons, and still lays out.
    picker.setGridSize (0, 3);
    EXPECT_EQ (picker.getNumButtons(), 0);
    picker.setGridSize (2, 1);
    picker.setSize (40, 40);
    // Two columns and one row in 40 by 40 give cells of 20 by 40, so cells need not be square.
    EXPECT_EQ (picker.getButton (1)->getBounds(), juce::Rectangle<int> (20, 0, 20, 40));
}

TEST (ColourPalettePicker, AClickSelectsItsColourAndTellsLaterOn)
{
    ColourPalettePicker picker (4, 4);
    ChangeCounter counter;
    picker.addChangeListener (&counter);

    juce::TextButton stranger;
    // The callback is first called with a button from outside the grid, which must not disturb the
    // picker or the real choice that follows.
    picker.buttonClicked (&stranger);
    picker.buttonClicked (picker.getButton (5));
    EXPECT_EQ (picker.getSelectedColour(), picker.getButton (5)->getColour());
    EXPECT_EQ (counter.count, 0) << "the change message is sent asynchronously";
    EXPECT_TRUE (ui::pumpUntil ([&] { return counter.count == 1; }));

    picker.getButton (11)->triggerClick();
    // A triggered click is itself delivered later, so the selected colour is read only once the
    // second message has arrived.
    EXPECT_TRUE (ui::pumpUntil ([&] { return counter.count == 2; }));
    EXPECT_EQ (picker.getSelectedColour(), picker.getButton (11)->getColour());

    // The counter is destroyed before the picker, so it has to be taken off the listeners first.
    picker.removeChangeListener (&counter);
}

TEST (OkCancelButtons, SplitTheirWidth)
{
    OkCancelButtons buttons;
    buttons.setSize (201, 24);
    // Half of 201 is 100 in whole pixels. Each button is 98 wide with 4 pixels between them, and
    // the last column stays unused.
    EXPECT_EQ (buttons.getOkButton().getBounds(), juce::Rectangle<int> (0, 0, 98, 24));
    EXPECT_EQ (buttons.getCancelButton().getBounds(), juce::Rectangle<int> (102, 0, 98, 24));
    EXPECT_EQ (buttons.getOkButton().getButtonText(), juce::String ("OK"));
    EXPECT_EQ (buttons.getCancelButton().getButtonText(), juce::String ("Cancel"));
}

// The buttons end the modal dialog that holds them; only OK tells listeners.
TEST (OkCancelButtons, EndTheirDialogAndOnlyOkSendsAChange)
{
    KS_REQUIRE_DISPLAY();

    for (const auto& [press, expectedResult, expectedMessages] : { std::make_tuple ("OK", 1, 1), std::make_tuple ("Cancel", 0, 0) })
    {
        juce::Component content;
        content.setSize (220, 80);
        OkCancelButtons buttons;
        content.addAndMakeVisible (buttons);
        buttons.setBounds (10, 40, 200, 24);

        ChangeCounter counter;
        buttons.addChangeListener (&counter);

        juce::DialogWindow::LaunchOptions options;
        // The content lives on this stack frame, so the dialog must not delete it.
        options.content.setNonOwned (&content);
        options.dialogTitle = "Chain";
        options.useNativeTitleBar = false;

        // Set up before runModal, which doesn't return until the dialog has ended; the press has
        // to come from inside its loop.
        ui::whenModal ([press = juce::String (press)] (juce::Component& modal) { ui::pressButton (modal, press); });
        EXPECT_EQ (options.runModal(), expectedResult) << press;

        // For OK this ends as soon as the message arrives, within 5 seconds. For Cancel none is
        // expected, so it waits out 300 ms to give a wrong message time to show up.
        ui::pumpUntil ([&] { return counter.count > 0; }, expectedMessages > 0 ? 5000 : 300);
        EXPECT_EQ (counter.count, expectedMessages) << press;
        buttons.removeChangeListener (&counter);
    }
}

TEST (FlatButton, PaintsFlatWithAnOutlineAndItsCornerText)
{
    HalvornLookAndFeel look;
    FlatButton button ("v", {}, "Recall the view set");
    button.setLookAndFeel (&look);
    button.setColour (juce::TextButton::buttonColourId, juce::Colour (0xff303030));
    button.setColour (juce::TextButton::buttonOnColourId, UiColours::buttonOn);
    button.setColour (juce::TextButton::textColourOffId, UiColours::output);
    button.setSize (100, 30);

    EXPECT_EQ (button.getButtonText(), juce::String ("v")) << "no text given: the name stays";
    EXPECT_EQ (button.getTooltip(), juce::String ("Recall the view set"));

    auto image = ui::paintComponent (button);
    EXPECT_TRUE (pixelIs (image, 0, 0, UiColours::black));
    EXPECT_TRUE (pixelIs (image, 99, 29, UiColours::black));
    EXPECT_TRUE (pixelIs (image, 5, 5, juce::Colour (0xff303030)));
    // Covers columns 75 to 96 and rows 18 to 28, near the bottom right of the 100 by 30 button.
    const juce::Rectangle<int> corner (75, 18, 22, 11);
    const auto inCorner = [&] (const juce::Image& im)
    {
        int count = 0;

        for (int y = corner.getY(); y < corner.getBottom(); ++y)
            count += ui::countInRow (im, y, corner.getX(), corner.getRight(), UiColours::output, 40);

        return count;
    };
    // Without corner text the area must hold none of the text colour. That shows the centred "v"
    // doesn't reach it, so the pixels counted next come from the corner text.
    EXPECT_EQ (inCorner (image), 0);

    button.setCornerText ("12");
    image = ui::paintComponent (button);
    EXPECT_GT (inCorner (image), 0) << "the corner text in the button text's colour";

    button.setToggleState (true, juce::dontSendNotification);
    image = ui::paintComponent (button);
    EXPECT_TRUE (pixelIs (image, 5, 5, UiColours::buttonOn));

    button.setLookAndFeel (nullptr);
}

// Only the left button presses it: owners open menus on the right one.
TEST (FlatButton, ARealRightClickDoesNotTriggerIt)
{
    KS_REQUIRE_DISPLAY();

    FlatButton button ("b", "Strings", {});
    button.setSize (80, 40);
    int clicks = 0;
    button.onClick = [&] { ++clicks; };
    ui::TestWindow shown (button);
    const auto centre = ui::screenCentreOf (button);

    // Right, middle, then left. The left click comes last, so when a click is counted the other
    // two have already been sent; the further 100 ms let a late one show up, and the total must
    // still be 1.
    ui::clickAt (centre.x, centre.y, 3);
    ui::clickAt (centre.x, centre.y, 2);
    ui::clickAt (centre.x, centre.y, 1);
    EXPECT_TRUE (ui::pumpUntil ([&] { return clicks > 0; }));
    ui::pumpMessages (100);
    EXPECT_EQ (clicks, 1);
    EXPECT_FALSE (button.isDown());
}
