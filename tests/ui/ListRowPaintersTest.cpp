/*
 * Checks the helpers that paint list rows by painting into images and reading the pixels back.
 * Text is measured by the ink it leaves, or matched pixel by pixel against a reference drawing.
 * The first two tests cover the painter of a whole row: its colours, font, indent and squeezing.
 * The last covers the separate background and text style calls, which work through the colour and
 * font they leave set in the graphics context.
 */
#include "support/UiTestHarness.h"
#include "ui/toolkit/lists/ListRowPainters.h"
#include "ui/toolkit/looks/UiColours.h"

using ui::pixelIs;

namespace
{
    constexpr int rowWidth = 200, rowHeight = 20;

    // Pixels of the row that differ from the colour at its right end, where
    // no text reaches: the ink of the text.
    juce::Rectangle<int> inkBounds (const juce::Image& image)
    {
        const auto background = image.getPixelAt (image.getWidth() - 1, 1);
        juce::Rectangle<int> ink;

        // The last pixel row is not searched. A row without ink gives an empty rectangle.
        for (int y = 0; y < image.getHeight() - 1; ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                if (! ui::coloursMatch (image.getPixelAt (x, y), background, 8))
                    ink = ink.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1) : ink.getUnion ({ x, y, 1, 1 });

        return ink;
    }

    // How many pixels of the row are within reach of the colour: glyph cores
    // of a 15 px font are solid in the text colour whatever the font.
    int countNear (const juce::Image& image, juce::Colour colour)
    {
        int count = 0;

        for (int y = 0; y < image.getHeight(); ++y)
            count += ui::countInRow (image, y, 0, image.getWidth(), colour, 24);

        return count;
    }

    bool sameImage (const juce::Image& a, const juce::Image& b)
    {
        // Reading `b` beyond its edge gives a clear pixel, not an error, so the sizes can wait
        // until the end, where a larger or smaller `b` is caught.
        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
                if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                    return false;

        return a.getBounds() == b.getBounds();
    }

    // A default-constructed colour stands for "none given". The final 3 passed on is the text's
    // indent.
    juce::Image row (bool selected, juce::Colour background, juce::Colour text, const juce::String& label = "MMMM")
    {
        return ui::paintInto (rowWidth, rowHeight, [&] (juce::Graphics& g)
        {
            paintListRow (label, 7, g, rowWidth, rowHeight, selected, background, text, 3);
        });
    }
}

TEST (ListRowPainters, RowColoursFollowSelectionAndGivenColours)
{
    const juce::Colour none, blue (0xff379bc0), orange (0xfffca525);
    const auto halfSelection = blue.overlaidWith (UiColours::selection.withAlpha ((juce::uint8) 0x80));

    struct Case
    {
        const char* what;
        bool selected;
        juce::Colour background, text, expectedBackground, expectedText;
    };

    const Case table[] = {
        { "unselected, nothing given: untouched, white text", false, none, none, none, UiColours::white },
        { "unselected on a background, given text colour", false, blue, orange, blue, orange },
        { "selected, no background: the selection colour", true, none, none, UiColours::selection, UiColours::black },
        { "selected over a background: half selection, text colour ignored", true, blue, orange, halfSelection, UiColours::black },
    };

    for (const auto& c : table)
    {
        const auto image = row (c.selected, c.background, c.text);
        // Two points that the text doesn't reach: near the right end, and in the bottom row left
        // of the indent.
        EXPECT_TRUE (pixelIs (image, rowWidth - 2, 1, c.expectedBackground)) << c.what;
        EXPECT_TRUE (pixelIs (image, 1, rowHeight - 1, c.expectedBackground)) << c.what;
        EXPECT_GT (countNear (image, c.expectedText), 10) << c.what;

        // None of the other text colours may appear, which is how a selected row proves that it
        // ignores the given orange.
        for (auto other : { UiColours::white, UiColours::black, orange })
            if (other != c.expectedText)
            {
                EXPECT_EQ (countNear (image, other), 0) << c.what;
            }
    }
}

// Sizes are compared with text drawn in the same run, so they hold whatever
// fonts the machine has.
TEST (ListRowPainters, TextIsFifteenPixelsFittedFromTheIndentAndSqueezedBeforeItIsCut)
{
    // Draws what the painter should produce: one line that keeps 3 pixels free on both sides,
    // hence width - 6. minimumScale is how far the text may be squeezed before it is cut.
    const auto reference = [] (float height, int width, float minimumScale, const juce::String& text)
    {
        return ui::paintInto (width, rowHeight, [&] (juce::Graphics& g)
        {
            g.setColour (UiColours::white);
            g.setFont (height);
            g.drawFittedText (text, 3, 0, width - 6, rowHeight, juce::Justification::centredLeft, 1, minimumScale);
        });
    };

    const auto ink = inkBounds (row (false, {}, {}, "H"));
    EXPECT_EQ (ink.getHeight(), inkBounds (reference (15.0f, rowWidth, 1.0f, "H")).getHeight());
    EXPECT_NE (ink.getHeight(), inkBounds (reference (13.0f, rowWidth, 1.0f, "H")).getHeight());
    EXPECT_GE (ink.getX(), 3);

    // A text a tenth too long is squeezed, not cut; one half too long is cut.
    const juce::String text ("Rhodes Stage Piano");
    const auto natural = juce::Font (15.0f).getStringWidthFloat (text);

    for (auto excess : { 1.1f, 1.5f })
    {
        // The 6 adds the two margins to the room for the text. For a text 132 wide, 1.1 leaves
        // 120, a squeeze to about 0.91 and within the limit of 0.8. 1.5 leaves 88, which would
        // need 0.67, so the text is squeezed and still cut.
        const auto width = juce::roundToInt (natural / excess) + 6;
        const auto painted = ui::paintInto (width, rowHeight, [&] (juce::Graphics& g)
        {
            paintListRow (text, 0, g, width, rowHeight, false, {}, {}, 3);
        });

        EXPECT_LE (inkBounds (painted).getRight(), width - 3) << excess;
        EXPECT_TRUE (sameImage (painted, reference (15.0f, width, 0.8f, text))) << excess;
        // A scale of 1.0 forbids squeezing, so a match here would mean the text had been cut at
        // its full width.
        EXPECT_FALSE (sameImage (painted, reference (15.0f, width, 1.0f, text))) << excess;
    }
}

TEST (ListRowPainters, RowBackgroundAndTextStyle)
{
    for (auto selected : { false, true })
    {
        float fontHeight = 0;

        const auto image = ui::paintInto (100, 20, [&] (juce::Graphics& g)
        {
            paintListRowBackground (g, 100, 20, selected);
            g.fillRect (0, 0, 1, 1);   // shows the colour left set for the caller
            // The two dots show which call sets what: (0, 0) takes the white left by the
            // background call, (1, 0) the colour set here. The style has to come after the
            // background, or a selected row would get white text.
            setListRowTextStyle (g, selected);
            fontHeight = g.getCurrentFont().getHeight();
            g.fillRect (1, 0, 1, 1);
        });

        const auto fill = selected ? UiColours::selection : juce::Colour (0xff212125);
        EXPECT_TRUE (pixelIs (image, 50, 10, fill));
        EXPECT_TRUE (pixelIs (image, 0, 0, UiColours::white));
        EXPECT_TRUE (pixelIs (image, 1, 0, selected ? UiColours::black : UiColours::white));
        EXPECT_FLOAT_EQ (fontHeight, 13.0f);

        // The bottom line: black along the row's lower edge.
        EXPECT_TRUE (pixelIs (image, 50, 19, fill.interpolatedWith (UiColours::black, 0.5f), 3));
    }
}
