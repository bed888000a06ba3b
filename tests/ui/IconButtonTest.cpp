/*
 * Checks which drawing an icon button shows, how the button paints itself and how the icon store
 * hands out drawings. The state tests give one drawing several names, because the button keeps
 * copies and the name tells which was picked. The painting tests render the button to an image and
 * compare single pixels or counts of them. Corners, opacity and the icon's place follow the size,
 * so fields such as the margin are set first and the size after them.
 */
#include "support/UiTestHarness.h"
#include "resources/Icons.h"
#include "ui/toolkit/looks/HalvornLookAndFeel.h"
#include "ui/toolkit/buttons/IconButton.h"

using ui::pixelIs;

namespace
{
    // The drawing is the same each time and only the name differs. An unknown icon would give null
    // here, so this relies on "power" being compiled in.
    std::unique_ptr<juce::Drawable> namedIcon (const juce::String& name)
    {
        auto icon = Icons::create ("power");
        icon->setName (name);
        return icon;
    }

    juce::String shownIcon (const IconButton& button)
    {
        return button.getCurrentIcon() != nullptr ? button.getCurrentIcon()->getName() : juce::String ("none");
    }

    // A button under the program's look, in a parent that can be disabled.
    struct ButtonFixture : public ::testing::Test
    {
        ButtonFixture()
        {
            parent.setLookAndFeel (&look);
            parent.setBounds (0, 0, 200, 200);
            parent.addAndMakeVisible (button);
        }

        // The button has no look of its own and finds this one through its parent. The look is
        // declared first, so it outlives both components, and the parent lets go of it before any
        // of them is destroyed.
        ~ButtonFixture() override { parent.setLookAndFeel (nullptr); }

        HalvornLookAndFeel look;
        juce::Component parent;
        IconButton button { "power", "Power" };
    };
}

TEST (IconButton, ShowsTheIconOfItsStateFallingBackInOrder)
{
    struct Case
    {
        bool hasDown, hasToggled, toggledOn, held;
        const char* expected;
    };

    // A button that is toggled on tries the toggled icon, then the down icon, then the normal one.
    // A held button that is off tries down, then normal.
    const Case table[] = {
        { false, false, false, false, "normal" },
        { false, false, true, false, "normal" },  // only a normal icon: shown when toggled on too
        { true, false, true, false, "down" },     // the down icon stands in for a missing toggled one
        { true, true, true, false, "toggled" },
        { true, true, false, true, "down" },
        { false, false, false, true, "normal" },
    };

    for (const auto& c : table)
    {
        IconButton button ("b", {});
        button.setSize (30, 30);
        const auto normal = namedIcon ("normal");
        const auto down = namedIcon ("down");
        const auto toggled = namedIcon ("toggled");

        button.setImages (normal.get(), c.hasDown ? down.get() : nullptr, c.hasToggled ? toggled.get() : nullptr);
        button.setToggleState (c.toggledOn, juce::dontSendNotification);
        button.setState (c.held ? juce::Button::buttonDown : juce::Button::buttonNormal);

        EXPECT_EQ (shownIcon (button), c.expected) << c.hasDown << c.hasToggled << c.toggledOn << c.held;
        ASSERT_NE (button.getCurrentIcon(), nullptr);
        EXPECT_EQ (button.getCurrentIcon()->getParentComponent(), &button);
        EXPECT_EQ (button.getNumChildComponents(), 1) << "one icon at a time";
        // Both start as true, so the check passes only if the query really reports false. An icon
        // that took clicks would keep them from the button beneath it.
        bool clicks = true, childClicks = true;
        button.getCurrentIcon()->getInterceptsMouseClicks (clicks, childClicks);
        EXPECT_FALSE (clicks || childClicks);
    }
}

TEST (IconButton, SetImagesCopiesAndReplacesOnlyWhatIsGiven)
{
    IconButton button ("b", {});
    button.setSize (30, 30);
    button.setClickingTogglesState (true);

    auto normal = namedIcon ("normal");
    auto down = namedIcon ("down");
    button.setImages (normal.get(), down.get(), nullptr);

    // The caller's drawables stay the caller's.
    normal.reset();
    down.reset();
    EXPECT_EQ (shownIcon (button), "normal");

    const auto toggled = namedIcon ("toggled");
    // Null means "leave as it is", not "remove": the normal icon stays on show now and comes back
    // when the toggle goes off at the end.
    button.setImages (nullptr, nullptr, toggled.get());
    EXPECT_EQ (shownIcon (button), "normal");
    EXPECT_NE (button.getCurrentIcon(), toggled.get());

    button.setToggleState (true, juce::dontSendNotification);
    EXPECT_EQ (shownIcon (button), "toggled");

    // Replacing the icon on show puts up the new copy.
    const auto other = namedIcon ("other toggled");
    button.setImages (nullptr, nullptr, other.get());
    EXPECT_EQ (shownIcon (button), "other toggled");
    // The old copy has to leave the button when the new one goes in, or there would be two
    // children.
    EXPECT_EQ (button.getNumChildComponents(), 1);

    button.setToggleState (false, juce::dontSendNotification);
    EXPECT_EQ (shownIcon (button), "normal");
}

TEST (IconButton, ShapeAndOpacityFollowTheSize)
{
    struct Case
    {
        int w, h;
        bool opaque;
        float cornerRadius;
    };

    // Each radius is 0.15 of the shorter side, which is the width in these rows: 31 gives 4.65 and
    // 40 gives 6.0, while 10 would give 1.5 and is raised to 3. The change from square to rounded
    // falls between 30 and 31.
    const Case table[] = {
        { 30, 30, true, 4.5f },
        { 31, 31, false, 4.65f },
        { 20, 40, true, 3.0f },
        { 40, 100, false, 6.0f },
        { 10, 10, true, 3.0f }, // never below the minimum
    };

    for (const auto& c : table)
    {
        IconButton button ("b", {});
        button.setSize (c.w, c.h);
        EXPECT_EQ (button.isOpaque(), c.opaque) << c.w << "x" << c.h;
        EXPECT_EQ (button.roundedCorners, ! c.opaque) << c.w << "x" << c.h;
        EXPECT_NEAR (button.getCornerRadius(), c.cornerRadius, 1e-4f) << c.w << "x" << c.h;
    }

    IconButton round ("b", {});
    // At 20 by 20 the button is within the sizes that are opaque when square, so it is the round
    // shape that turns opacity off.
    round.roundShape = true;
    round.setSize (20, 20);
    EXPECT_FALSE (round.isOpaque()) << "a circle never fills its corners";
}

TEST_F (ButtonFixture, PaintsSquareOrRoundedBackgrounds)
{
    // The fill expected when no colour is set on the button. darker (1.5f) divides each channel by
    // 2.5, so 111, 121, 138 become 44, 48, 55 for the outline.
    const auto background = juce::Colour (0xff6f798a);

    button.setSize (30, 30);
    auto image = ui::paintComponent (button);
    EXPECT_TRUE (pixelIs (image, 0, 0, background.darker (1.5f))) << "square: outlined corner";
    EXPECT_TRUE (pixelIs (image, 2, 2, background));

    button.setSize (31, 31);
    image = ui::paintComponent (button);
    EXPECT_EQ (image.getPixelAt (0, 0).getAlpha(), 0) << "rounded: corner left clear";
    // The middle of the top edge, clear of both corners. The edge of a rounded shape is blended,
    // hence the tolerance of 4.
    EXPECT_TRUE (pixelIs (image, 15, 0, background.darker (1.5f), 4)) << "dark rim";
    EXPECT_TRUE (pixelIs (image, 3, 15, background));

    button.setToggleState (true, juce::dontSendNotification);
    image = ui::paintComponent (button);
    EXPECT_TRUE (pixelIs (image, 3, 15, juce::Colour (0xff535353))) << "the on colour";
}

TEST_F (ButtonFixture, DisabledButtonDarkensAndFadesItsIcon)
{
    const auto icon = Icons::create ("power");
    button.setImages (icon.get(), nullptr, nullptr);
    button.setSize (30, 30);
    ASSERT_NE (button.getCurrentIcon(), nullptr);
    EXPECT_FLOAT_EQ (button.getCurrentIcon()->getAlpha(), 1.0f);

    // The button is disabled first by itself, then through its parent, since a component counts as
    // disabled when its parent is. The cast gives both entries the same type, which the braced
    // list needs.
    for (auto* disabled : { (juce::Component*) &button, &parent })
    {
        disabled->setEnabled (false);
        // Read before the button is painted again, so the fade has to be applied when the
        // enablement changes, not during painting.
        EXPECT_FLOAT_EQ (button.getCurrentIcon()->getAlpha(), 0.4f);
        // darker (0.35f) divides by 1.35, taking 111, 121, 138 to 82, 89, 102.
        EXPECT_TRUE (pixelIs (ui::paintComponent (button), 2, 2, juce::Colour (0xff6f798a).darker (0.35f)));

        disabled->setEnabled (true);
        EXPECT_FLOAT_EQ (button.getCurrentIcon()->getAlpha(), 1.0f);
    }
}

TEST_F (ButtonFixture, CaptionContrastsWithTheBackgroundAndCirclesHaveNone)
{
    button.setButtonText ("WWW");
    button.setSize (80, 30);

    // The tolerance of 16 lets in nearly solid letter pixels but not an outline: white made darker
    // by 1.5 is 102 in each channel, far from black.
    auto countNear = [] (const juce::Image& image, juce::Colour colour)
    {
        auto count = 0;

        for (int y = 0; y < image.getHeight(); ++y)
            count += ui::countInRow (image, y, 0, image.getWidth(), colour, 16);

        return count;
    };

    struct Case
    {
        juce::uint32 background;
        bool round;
        int black, white; // > 0: some expected; 0: none
    };

    const Case table[] = {
        { 0xffffffff, false, 1, 0 },
        { 0xff535353, false, 0, 1 },
        { 0xffffffff, true, 0, 0 }, // the circle's own colours only
    };

    for (const auto& c : table)
    {
        button.roundShape = c.round;
        button.setColour (IconButton::backgroundColourId, juce::Colour (c.background));
        button.setSize (80, 30);
        const auto image = ui::paintComponent (button);

        EXPECT_EQ (countNear (image, juce::Colours::black) > 0, c.black > 0) << juce::String::toHexString (c.background) << c.round;

        // On white the fill itself would count as white, so only the dark background can prove
        // that the text is white.
        if (c.background != 0xffffffff)
        {
            EXPECT_EQ (countNear (image, juce::Colours::white) > 0, c.white > 0) << juce::String::toHexString (c.background);
        }
    }

    // The circle sits in the middle of a wide button.
    const auto circle = ui::paintComponent (button);
    EXPECT_EQ (circle.getPixelAt (2, 15).getAlpha(), 0);
    EXPECT_TRUE (pixelIs (circle, 40, 15, juce::Colours::white));
}

TEST_F (ButtonFixture, IconIsPlacedInsideItsMargins)
{
    const auto icon = Icons::create ("add"); // square drawing
    button.setImages (icon.get(), nullptr, nullptr);

    button.setSize (60, 30);
    auto bounds = button.getCurrentIcon()->getBoundsInParent();
    // Insets: max (3, 60 / 6) = 10 across, max (3, 30 / 6) = 5 down; a square
    // drawing is centred in the 40 x 20 area left (its component bounds
    // round outwards by a pixel).
    EXPECT_TRUE (juce::Rectangle<int> (10, 5, 40, 20).expanded (1).contains (bounds)) << bounds.toString();
    EXPECT_NEAR (bounds.getCentreX(), 30, 1);
    EXPECT_NEAR (bounds.getHeight(), 20, 2);

    // The margin leaves 60 - 2 * 7 = 46 each way, and the icon gets the upper half, 23 high. The
    // drawing is square, so that height limits it. The new size then makes the button place its
    // icon again.
    button.iconAboveText = true;
    button.imageMargin = 7.0f;
    button.setSize (60, 60);
    bounds = button.getCurrentIcon()->getBoundsInParent();
    // Upper half inside the margin: (7, 7, 46, 23).
    EXPECT_TRUE (juce::Rectangle<int> (7, 7, 46, 23).expanded (1).contains (bounds)) << bounds.toString();
    EXPECT_NEAR (bounds.getHeight(), 23, 2);
}

// A real click on a real window: the toggle flips and its icon follows.
TEST (IconButton, ClickOnScreenTogglesAndSwapsTheIcon)
{
    KS_REQUIRE_DISPLAY();

    HalvornLookAndFeel look;
    juce::DocumentWindow window ("Buttons", juce::Colours::black, 0);
    window.setLookAndFeel (&look);
    window.setUsingNativeTitleBar (false);

    // The window owns the button from setContentOwned on, so this plain pointer stays good until
    // the window is destroyed at the end of the test.
    auto* button = new IconButton ("mute", "Mute");
    button->setClickingTogglesState (true);
    // The temporary drawings live until the call returns, which is long enough because setImages
    // copies them.
    button->setImages (namedIcon ("normal").get(), nullptr, namedIcon ("toggled").get());
    button->setSize (40, 40);
    window.setContentOwned (button, true);
    window.setTopLeftPosition (200, 200);
    window.setVisible (true);
    window.toFront (true);
    // The window needs time to appear and settle; screen bounds read too early could send the
    // click elsewhere.
    ui::pumpMessages (200);

    const auto centre = button->getScreenBounds().getCentre();
    ui::clickAt (centre.x, centre.y);

    EXPECT_TRUE (ui::pumpUntil ([&] { return button->getToggleState(); }));
    EXPECT_EQ (shownIcon (*button), "toggled");

    window.setLookAndFeel (nullptr);
}

// A damaged drawing would show as an empty button: every compiled-in icon must
// parse and draw something.
TEST (Icons, EveryCompiledInIconDraws)
{
    const auto names = Icons::getNames();
    // Two known names keep the loop below from passing on an empty list.
    EXPECT_TRUE (names.contains ("title-close"));
    EXPECT_TRUE (names.contains ("alert-warning"));

    for (const auto& name : names)
    {
        const auto image = Icons::createImage (name, 32, 32);
        ASSERT_TRUE (image.isValid()) << name;

        auto inked = 0;

        // With zero tolerance only fully clear pixels are counted, so what remains of the 32 holds
        // some ink, however faint.
        for (int y = 0; y < 32; ++y)
            inked += 32 - ui::countInRow (image, y, 0, 32, juce::Colours::transparentBlack, 0);

        EXPECT_GT (inked, 10) << name;
    }

    // A sheet of them all, in the build folder, for a reader to look at.
    const auto sheet = ui::paintInto (names.size() * 56, 56, [&] (juce::Graphics& g)
    {
        g.fillAll (juce::Colour (0xff3b3b3b));

        for (int i = 0; i < names.size(); ++i)
            g.drawImageAt (Icons::createImage (names[i], 48, 48), i * 56 + 4, 4);
    });
    const auto sheetFile = juce::File (KESTRUM_SCREENSHOT_FOLDER).getChildFile ("icons.png");
    sheetFile.getParentDirectory().createDirectory();
    // A stream opened on an existing file writes at its end, so the old picture has to go first.
    sheetFile.deleteFile();

    if (auto out = sheetFile.createOutputStream())
        juce::PNGImageFormat().writeImageToStream (sheet, *out);

    EXPECT_EQ (Icons::create ("no-such-icon"), nullptr);
    EXPECT_FALSE (Icons::createImage ("no-such-icon", 16, 14).isValid());
}

// The small insert buttons of a chain strip: the icon alone, on whatever the
// strip shows behind it.
TEST_F (ButtonFixture, WithoutBackgroundOnlyTheIconIsDrawn)
{
    button.setImages (Icons::get ("add"), nullptr, nullptr);
    button.noBackground = true;
    button.setSize (17, 17);
    EXPECT_FALSE (button.isOpaque());

    const auto image = ui::paintComponent (button);
    EXPECT_TRUE (pixelIs (image, 0, 0, juce::Colours::transparentBlack)) << "no frame";
    EXPECT_TRUE (pixelIs (image, 1, 8, juce::Colours::transparentBlack)) << "no fill";
    // Row 8 is the middle of 17, and fewer than 14 clear pixels means that at least 4 carry ink.
    EXPECT_LT (ui::countInRow (image, 8, 0, 17, juce::Colours::transparentBlack), 14) << "the plus is there";

    // Icons are parsed once; each request hands out a copy of its own.
    auto first = Icons::create ("add");
    auto second = Icons::create ("add");
    ASSERT_NE (first, nullptr);
    EXPECT_NE (first.get(), second.get());
    // get returns the one stored drawing, the same pointer each time, which stays with the store;
    // create returns a new one that the caller owns.
    EXPECT_NE (first.get(), Icons::get ("add"));
    EXPECT_EQ (Icons::get ("add"), Icons::get ("add"));
    EXPECT_EQ (Icons::get ("no-such-icon"), nullptr);
}
