/*
 * Paints list rows in layers: first the background, then the selection, then the text, whose
 * colour depends on both selection and what the caller gave.
 */
#include "ui/toolkit/lists/ListRowPainters.h"

#include "ui/toolkit/looks/UiColours.h"

namespace
{
bool isGiven (juce::Colour colour) noexcept
{
    // Just the all-zero value counts as not given; a transparent colour with other channels set
    // still passes as given.
    return colour.getARGB() != 0;
}

const juce::Colour rowBackground { 0xff212125 };
} // namespace

void paintListRow (const juce::String& text, int /*rowNumber*/, juce::Graphics& g, int width, int height,
                   bool selected, juce::Colour background, juce::Colour textColour, int indent)
{
    if (isGiven (background))
        g.fillAll (background);

    if (selected)
    {
        // Half alpha lets the given background show through, so a selected row keeps its marking.
        g.fillAll (isGiven (background) ? UiColours::selection.withAlpha ((juce::uint8) 0x80) : UiColours::selection);
        textColour = UiColours::black;
    }
    else if (! isGiven (textColour))
    {
        textColour = UiColours::white;
    }

    g.setColour (textColour);
    g.setFont (15.0f);
    // The text keeps 3 pixels free on the right: a row 200 wide with indent 3 leaves it 194.
    g.drawFittedText (text, indent, 0, width - indent - 3, height, juce::Justification::centredLeft, 1, 0.8f);
}

void paintListRowBackground (juce::Graphics& g, int width, int height, bool selected)
{
    g.fillAll (selected ? UiColours::selection : rowBackground);
    g.setColour (UiColours::black);
    g.drawLine (0.0f, (float) height, (float) width, (float) height, 1.0f);
    g.setColour (UiColours::white);
}

void setListRowTextStyle (juce::Graphics& g, bool selected)
{
    g.setFont (13.0f);
    g.setColour (selected ? UiColours::black : UiColours::white);
}
