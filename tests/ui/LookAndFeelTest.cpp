/*
 * Checks the palette constants, the colour ids and the drawing methods of HalvornLookAndFeel. The
 * colour tests compare plain ARGB values. The drawing tests paint into an off-screen image, either
 * by calling a draw method directly or by painting a component that carries the look, and then
 * probe single pixels or count matching ones along a row or column. The probe coordinates follow
 * from the sizes passed in, so a changed size means working them out again. Components and the
 * framework refer to a look by pointer, so a test that attaches one detaches it before it ends.
 */
#include "support/UiTestHarness.h"
#include "ui/toolkit/looks/HalvornLookAndFeel.h"
#include "ui/toolkit/buttons/IconButton.h"
#include "ui/toolkit/looks/UiColours.h"

using ui::pixelIs;

// The values are those stored projects and every panel paint with: each one is
// spelled out here rather than read back from the code under test.
TEST (UiColours, HoldTheProgramsSixteenColours)
{
    const std::pair<juce::Colour, juce::uint32> table[] = {
        { UiColours::baseRed, 0xffff0000 },          { UiColours::selection, 0xffa9b3c2 },
        { UiColours::panelBackground, 0xff3b3b3b },  { UiColours::titleBar, 0xff464646 },
        { UiColours::buttonOn, 0xff379bc0 },         { UiColours::input, 0xff25a7fc },
        { UiColours::itemBackground, 0xff282828 },   { UiColours::toggleOn, 0xff99eb3f },
        { UiColours::attention, 0xffff097a },        { UiColours::dialogBackground, 0xff3b3b3b },
        { UiColours::white, 0xffffffff },            { UiColours::black, 0xff000000 },
        { UiColours::windowBackground, 0xff151515 }, { UiColours::accent, 0xff99eb3f },
        { UiColours::output, 0xfffca525 },           { UiColours::waveformBackground, 0xff000000 },
    };

    // Three values occur twice (panelBackground and dialogBackground, toggleOn and accent, black
    // and waveformBackground), so the message gives the row's index: counted from 0 in reading
    // order, #3 is titleBar.
    for (size_t i = 0; i < std::size (table); ++i)
        EXPECT_EQ (table[i].first.getARGB(), table[i].second) << "constant #" << i;
}

TEST (HalvornLookAndFeel, SetsTheDefaultColoursOfTheFrameworksIds)
{
    HalvornLookAndFeel look;

    // The last two rows are derived from 0x3b, which is 59: darker (0.4) gives 59 / 1.4 = 42 =
    // 0x2a, and brighter (0.4) gives 255 - 196 / 1.4 = 115 = 0x73. Changing dialogBackground
    // changes both.
    const std::pair<int, juce::uint32> table[] = {
        { 0x1000100, 0xff3c3c3c }, { 0x1000101, 0xff99eb3f }, { 0x1000102, 0xffffffff }, { 0x1000103, 0xff000000 },
        { 0x1006501, 0xffffffff }, { 0x1000200, 0xff565759 }, { 0x1000201, 0xffffffff }, { 0x1000202, 0xffa9b3c2 },
        { 0x1000203, 0xff000000 }, { 0x1000205, 0xff000000 }, { 0x1000206, 0xff1e1e1e }, { 0x1000a00, 0xffffffff },
        { 0x1000b00, 0xff212125 }, { 0x1000c00, 0xff000000 }, { 0x1000d00, 0xffb2b2b2 }, { 0x1000300, 0xff1e1e1e },
        { 0x1000400, 0xffebebeb }, { 0x1000401, 0xff3c3c3c }, { 0x1002800, 0xff212125 }, { 0x1002810, 0xff000000 },
        { 0x1002820, 0xffffffff }, { 0x1001400, 0xffffffff }, { 0x1001500, 0xff565759 }, { 0x1001600, 0xffa9b3c2 },
        { 0x1001700, 0xff000000 }, { 0x1000600, 0xff000000 }, { 0x1000700, 0xfff0f0f0 }, { 0x1000800, 0xffffffff },
        { 0x1000900, 0xff3399ff }, { 0x1005814, 0xff000000 }, { 0x1000500, 0xff212125 }, { 0x1000503, 0xffa9b3c2 },
        { 0x1004100, 0xff212125 }, { 0x1001800, 0xffdcdcdc }, { 0x1001820, 0xff000000 }, { 0x1014011, 0xff6f798a },
        { 0x1014012, 0xff535353 }, { 0x1000281, 0xffffffff }, { 0x1000283, 0xff555555 }, { 0x1000284, 0xffffffff },
        { 0x1000285, 0xff29aae1 }, { 0x1003200, 0xff3b3b3b },
        // dialogBackground darker (0.4) and brighter (0.4)
        { 0x1003220, 0xff2a2a2a }, { 0x1003230, 0xff737373 },
    };

    for (const auto& [id, argb] : table)
    {
        // Must come before the comparison: findColour() answers black for an id that was not set,
        // so the rows expecting 0xff000000 would match by accident.
        ASSERT_TRUE (look.isColourSpecified (id)) << juce::String::toHexString (id);
        EXPECT_EQ (look.findColour (id).getARGB(), argb) << juce::String::toHexString (id);
    }

    // Ties the button's own enum to the raw ids in the table above, so renumbering the enum cannot
    // leave those two rows testing ids that IconButton no longer uses.
    EXPECT_EQ ((int) IconButton::backgroundColourId, 0x1014011);
    EXPECT_EQ ((int) IconButton::backgroundOnColourId, 0x1014012);

}

// The expected values follow the C++ remainder, which keeps the sign of the key: 22 % 9 is 4, -9 %
// 9 is 0 and so gives the first tint, -3 % 9 stays -3 and gives transparent. The smallest int
// leaves -2, and is in the table because taking its absolute value would overflow.
TEST (HalvornLookAndFeel, TintKeysWrapRoundTheNineTintsAndNegativeKeysHaveNone)
{
    HalvornLookAndFeel look;

    const std::pair<int, juce::uint32> table[] = {
        { 0, 0xff4fc4f6 }, { 8, 0xff8dbf67 }, { 9, 0xff4fc4f6 }, { 10, 0xfffcb150 },
        { 22, 0xff8de690 }, { -3, 0x00000000 }, { -9, 0xff4fc4f6 },
        // the hash of a name may be any int
        { std::numeric_limits<int>::min(), 0x00000000 },
    };

    for (const auto& [key, argb] : table)
        EXPECT_EQ (look.getTintColour (key).getARGB(), argb) << "key " << key;
}

//==============================================================================
TEST (HalvornLookAndFeel, LevelMeterLightsRoundedSevenths)
{
    HalvornLookAndFeel look;
    // Seven segments of 20 pixels plus a margin of 3 on either side make 146.
    constexpr int width = 146, height = 20; // segment pitch 20
    const auto unlit = juce::Colours::black.withAlpha ((juce::uint8) 0xcc)
                           .overlaidWith (UiColours::panelBackground.withAlpha ((juce::uint8) 0x99));

    struct Case
    {
        float level;
        int lit;
    };

    // The number lit is level * 7, rounded: 0.5 gives 3.5 and so 4 segments, 0.93 gives 6.51 and
    // so all 7, the same as full scale.
    for (const auto [level, lit] : { Case { 0.0f, 0 }, Case { 0.5f, 4 }, Case { 0.93f, 7 }, Case { 1.0f, 7 } })
    {
        const auto image = ui::paintInto (width, height, [&] (juce::Graphics& g) { look.drawLevelMeter (g, width, height, level); });

        for (int i = 0; i < 7; ++i)
        {
            // The middle of segment i, away from the gaps: 13 for the first, 133 for the last.
            const auto x = 3 + i * 20 + 10;
            // The seventh segment has the warning colour, and it shows only when all seven are
            // lit.
            const auto expected = i < lit ? (i == 6 ? UiColours::attention : UiColours::toggleOn) : unlit;
            EXPECT_TRUE (pixelIs (image, x, height / 2, expected, 30)) << "level " << level << ", segment " << i;
        }
    }
}

TEST (HalvornLookAndFeel, ProgressBarIsStripedWhenCompleteOrIndeterminate)
{
    HalvornLookAndFeel look;
    // The bar keeps a reference to this variable, so it is declared first and outlives the bar.
    // The progress that gets drawn is the argument given to drawProgressBar(), not this value.
    double shownProgress = 0.0;
    juce::ProgressBar bar (shownProgress);
    constexpr int width = 200, height = 16;

    auto paint = [&] (double progress)
    {
        return ui::paintInto (width, height, [&] (juce::Graphics& g) { look.drawProgressBar (g, bar, width, height, progress, {}); });
    };

    // Half way: accent up to the middle, the trough after it.
    const auto half = paint (0.5);
    EXPECT_TRUE (pixelIs (half, 50, height / 2, UiColours::accent));
    EXPECT_TRUE (pixelIs (half, 150, height / 2, juce::Colour (0xff202020)));

    // Nearly done is still a plain bar: one colour all along.
    const auto nearly = paint (0.999);
    // The end of the range is exclusive: columns 2 to 196 are 195 pixels, which is width - 5, so a
    // single pixel of another colour fails the test.
    EXPECT_EQ (ui::countInRow (nearly, height / 2, 2, width - 3, UiColours::accent), width - 5);

    // Complete or indeterminate: stripes of accent over the darkened accent.
    for (auto progress : { 1.0, -1.0 })
    {
        const auto image = paint (progress);
        const auto darkened = UiColours::accent.darker (0.4f);
        // The stripe is not the pure accent but 85% of the way from the darkened accent towards
        // it, hence the small tolerance when it is counted below.
        const auto stripe = darkened.interpolatedWith (UiColours::accent, 0.85f);
        const auto dark = ui::countInRow (image, height / 2, 2, width - 2, darkened);
        const auto striped = ui::countInRow (image, height / 2, 2, width - 2, stripe, 4);

        // Both colours must fill more than 40 of the 196 pixels counted. A plain bar in either
        // colour would leave the other count near zero.
        EXPECT_GT (dark, width / 5) << progress;
        EXPECT_GT (striped, width / 5) << progress;
    }
}

TEST (HalvornLookAndFeel, TableHeaderDrawsASeparatorAtEachVisibleColumnsRightEdge)
{
    HalvornLookAndFeel look;
    juce::TableHeaderComponent header;
    header.setLookAndFeel (&look);
    header.addColumn ("Name", 1, 80);
    header.addColumn ("Hidden", 2, 30);
    header.addColumn ("Type", 3, 50);
    // The hidden column must take no room: "Name" covers 0 to 79 and "Type" follows at once with
    // 80 to 129. Were the hidden one laid out, it would end at pixel 109.
    header.setColumnVisible (2, false);
    header.setBounds (0, 0, 200, 20);

    const auto image = ui::paintInto (200, 20, [&] (juce::Graphics& g) { look.drawTableHeaderBackground (g, header); });
    const auto grey = juce::Colour (0xffbababa);

    EXPECT_TRUE (pixelIs (image, 79, 10, juce::Colours::black));
    EXPECT_TRUE (pixelIs (image, 129, 10, juce::Colours::black));
    EXPECT_TRUE (pixelIs (image, 109, 10, grey)); // where the hidden column would end
    EXPECT_TRUE (pixelIs (image, 40, 10, grey));
    EXPECT_TRUE (pixelIs (image, 0, 10, juce::Colours::black)); // the outline
    // Columns 1 to 198 leave out the outline at both ends, so exactly the two separators remain.
    EXPECT_EQ (ui::countInRow (image, 10, 1, 199, juce::Colours::black), 2);

    header.setLookAndFeel (nullptr);
}

TEST (HalvornLookAndFeel, ComboBoxShowsArrowsOnlyWhileEnabled)
{
    HalvornLookAndFeel look;
    juce::Component parent;
    juce::ComboBox box;
    // The box has no look of its own and finds this one through its parent.
    parent.setLookAndFeel (&look);
    parent.addAndMakeVisible (box);
    parent.setBounds (0, 0, 120, 24);
    box.setBounds (0, 0, 120, 24);

    const auto arrowColour = look.findColour (juce::ComboBox::buttonColourId);
    // Paints the box afresh on each call and counts the pixels near the arrow colour over the
    // whole image, so the test does not depend on where the arrows are placed.
    auto arrowPixels = [&]
    {
        const auto image = ui::paintComponent (box);
        auto count = 0;

        for (int x = 0; x < image.getWidth(); ++x)
            count += ui::countInColumn (image, x, 0, image.getHeight(), arrowColour, 8);

        return count;
    };

    EXPECT_GT (arrowPixels(), 20);

    box.setEnabled (false);
    EXPECT_EQ (arrowPixels(), 0) << "disabled itself";

    // The box itself is enabled again first, so that the parent alone is the cause of the next
    // result.
    box.setEnabled (true);
    parent.setEnabled (false);
    EXPECT_EQ (arrowPixels(), 0) << "disabled through its parent";

    parent.setLookAndFeel (nullptr);
}

TEST (HalvornLookAndFeel, OnlyVerticalSlidersAreDrawnAsFaders)
{
    HalvornLookAndFeel look;
    const auto scaleMark = juce::Colour (0xff696969);

    // Returns how many pixels of a slider have the scale mark colour. The value stays at the
    // minimum, which puts the cap of a vertical slider at its lower end. At 40 pixels wide four
    // free marks would give 160, so a count above 40 leaves room for those the cap covers.
    auto scaleMarkPixels = [&] (juce::Slider::SliderStyle style, int w, int h)
    {
        juce::Slider slider (style, juce::Slider::NoTextBox);
        slider.setLookAndFeel (&look);
        slider.setRange (0.0, 1.0);
        slider.setValue (0.0);
        slider.setBounds (0, 0, w, h);
        const auto image = ui::paintComponent (slider);
        slider.setLookAndFeel (nullptr);

        auto count = 0;

        for (int y = 0; y < h; ++y)
            count += ui::countInRow (image, y, 0, w, scaleMark, 1);

        return count;
    };

    // Four full-width scale marks, some of them partly under the cap.
    EXPECT_GT (scaleMarkPixels (juce::Slider::LinearVertical, 40, 200), 40);

    for (auto style : { juce::Slider::LinearHorizontal, juce::Slider::Rotary, juce::Slider::TwoValueVertical })
        EXPECT_EQ (scaleMarkPixels (style, 200, 200), 0) << (int) style;
}

TEST (HalvornLookAndFeel, TickBoxColourFollowsTheState)
{
    HalvornLookAndFeel look;
    juce::Component owner;

    struct Case
    {
        bool ticked, enabled, over;
        juce::Colour expected;
    };

    // The hovered row brightens the grey of the plain one: 0x64 is 100, and 255 - 155 / 1.4 gives
    // 144. The box is never drawn as pressed; the last argument below stays false.
    const Case table[] = {
        { true, true, false, UiColours::accent },
        { false, true, false, juce::Colour (0xff646464) },
        { true, false, false, UiColours::accent.darker (0.5f) },
        { false, true, true, juce::Colour (0xff646464).brighter (0.4f) },
    };

    for (const auto& c : table)
    {
        const auto image = ui::paintInto (20, 20, [&] (juce::Graphics& g)
                                          { look.drawTickBox (g, owner, 0, 0, 20, 20, c.ticked, c.enabled, c.over, false); });
        EXPECT_TRUE (pixelIs (image, 10, 10, c.expected));
        EXPECT_TRUE (pixelIs (image, 1, 10, juce::Colours::black)); // the outline
    }
}

// With the look as the program's default, plain text must still appear: a
// typeface name the framework cannot find draws nothing at all.
TEST (HalvornLookAndFeel, TextIsDrawnWhenTheLookIsTheDefault)
{
    HalvornLookAndFeel look;
    juce::LookAndFeel::setDefaultLookAndFeel (&look);
    // Typefaces found earlier, under another default look, would otherwise be served from the
    // cache and this look's choice would go untested.
    juce::Typeface::clearTypefaceCache();

    const auto image = ui::paintInto (200, 40, [] (juce::Graphics& g)
    {
        g.setColour (juce::Colours::white);
        g.setFont (18.0f);
        g.drawText ("Audio device", 0, 0, 200, 40, juce::Justification::centred);
    });

    // The framework holds a bare pointer to the look, a local of this test, so the default is
    // reset before the look is destroyed. The cache is emptied again so that later tests do not
    // get typefaces found through it.
    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    juce::Typeface::clearTypefaceCache();

    auto inked = 0;

    // Counts whatever is not fully transparent, so the soft edges of the letters count as ink too.
    for (int y = 0; y < image.getHeight(); ++y)
        inked += image.getWidth() - ui::countInRow (image, y, 0, image.getWidth(), juce::Colours::transparentBlack, 0);

    EXPECT_GT (inked, 100);
}

TEST (HalvornLookAndFeel, AlertBoxShowsTheIconOfItsKind)
{
    KS_REQUIRE_DISPLAY(); // an alert window is on the desktop from its construction

    HalvornLookAndFeel look;

    struct Case
    {
        juce::MessageBoxIconType type;
        juce::uint32 iconColour;
    };

    for (const auto& c : { Case { juce::MessageBoxIconType::QuestionIcon, 0xff41aaf7 },
                           Case { juce::MessageBoxIconType::WarningIcon, 0xffff4295 },
                           Case { juce::MessageBoxIconType::InfoIcon, 0xff48e87d },
                           Case { juce::MessageBoxIconType::NoIcon, 0 } })
    {
        juce::AlertWindow alert ("Title", "A message long enough to need some room", c.type);
        alert.setLookAndFeel (&look);
        alert.setSize (400, 160);
        const auto image = ui::paintInto (400, 160, [&] (juce::Graphics& g)
        {
            // Left empty, so that no message text is drawn over the pixels probed below.
            juce::TextLayout layout;
            look.drawAlertBox (g, alert, { 20, 20, 360, 120 }, layout);
        });
        alert.setLookAndFeel (nullptr);

        // The icon's box: (15, 40, 70, 70).
        auto inIcon = 0;

        for (int y = 40; y < 110; ++y)
            inIcon += ui::countInRow (image, y, 15, 85, juce::Colour (c.iconColour), 8);

        // Without an icon there is no colour to count, so the middle of the icon's box, (15 + 35,
        // 40 + 35), must show the plain background instead.
        if (c.iconColour != 0)
        {
            EXPECT_GT (inIcon, 200) << juce::String::toHexString ((int) c.iconColour);
        }
        else
        {
            EXPECT_TRUE (pixelIs (image, 50, 75, juce::Colour (0xffdcdcdc))) << "no icon";
        }

        EXPECT_TRUE (pixelIs (image, 0, 80, juce::Colours::black)) << "the outline";
        EXPECT_TRUE (pixelIs (image, 200, 150, juce::Colour (0xffdcdcdc)));
    }
}
