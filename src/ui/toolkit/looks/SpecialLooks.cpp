/*
 * Draws a tab in layers: drawTabButton has the outline built around the origin, moves it to the
 * tab's active area, and paints shadow, fill, border and text in that order. The toggle state
 * alone tells the front tab from the others; the mouse states are passed along but change nothing.
 */
#include "ui/toolkit/looks/SpecialLooks.h"
#include "ui/toolkit/looks/UiColours.h"

int SpecialLooks::getTabButtonSpaceAroundImage() { return 4; }
int SpecialLooks::getTabButtonOverlap (int) { return 0; }
int SpecialLooks::getTabButtonBestWidth (juce::TabBarButton&, int) { return 40; }

void SpecialLooks::drawTabButton (juce::TabBarButton& button, juce::Graphics& g, bool isMouseOver, bool isMouseDown)
{
    juce::Path shape;
    createTabButtonShape (button, shape, isMouseOver, isMouseDown);

    const auto area = button.getActiveArea();
    // The outline starts at (0, 0) with only the size of the active area, so it has to be moved
    // before anything is painted with it.
    shape.applyTransform (juce::AffineTransform::translation ((float) area.getX(), (float) area.getY()));

    // The shadow goes first so that the fill covers its inner part; under a faded tab it still
    // shines through.
    juce::DropShadow (juce::Colours::black.withAlpha (0.5f), 2, { 0, 1 }).drawForPath (g, shape);

    fillTabButtonShape (button, g, shape, isMouseOver, isMouseDown);
    drawTabButtonText (button, g, isMouseOver, isMouseDown);
}

void SpecialLooks::createTabButtonShape (juce::TabBarButton& button, juce::Path& path, bool, bool)
{
    const auto area = button.getActiveArea();
    const auto w = (float) area.getWidth();
    const auto h = (float) area.getHeight();
    // With the overlap of 0 returned above, the sides stand upright; a larger one would lean them
    // inwards by that many pixels.
    const auto d = (float) getTabButtonOverlap ((int) h);

    // Each outline flares out by 4 px where the tab meets its page, so the
    // front tab flows into the page below it.
    juce::Path shape;

    switch (button.getTabbedButtonBar().getOrientation())
    {
        case juce::TabbedButtonBar::TabsAtTop:
            // A tab of 40 by 30 runs (0, 30), (0, 0), (40, 0), (40, 30), then out to (44, 34) and
            // (-4, 34).
            shape.startNewSubPath (0.0f, h);
            shape.lineTo (d, 0.0f);
            shape.lineTo (w - d, 0.0f);
            shape.lineTo (w, h);
            shape.lineTo (w + 4.0f, h + 4.0f);
            shape.lineTo (-4.0f, h + 4.0f);
            shape.closeSubPath();
            break;

        case juce::TabbedButtonBar::TabsAtBottom:
            shape.startNewSubPath (0.0f, 0.0f);
            shape.lineTo (d, h);
            shape.lineTo (w - d, h);
            shape.lineTo (w, 0.0f);
            shape.lineTo (w + 4.0f, -4.0f);
            shape.lineTo (-4.0f, -4.0f);
            shape.closeSubPath();
            break;

        case juce::TabbedButtonBar::TabsAtRight:
            shape.startNewSubPath (0.0f, 0.0f);
            shape.lineTo (w, d);
            shape.lineTo (w, h - d);
            shape.lineTo (0.0f, h);
            shape.lineTo (-4.0f, h + 4.0f);
            shape.lineTo (-4.0f, -4.0f);
            shape.closeSubPath();
            break;

        case juce::TabbedButtonBar::TabsAtLeft:
            // Tabs on the left get no flare, just a rectangle that stops 2 px short of the page.
            shape.addRectangle (0.0f, 0.0f, w - 2.0f, h);
            break;
    }

    path = shape.createPathWithRoundedCorners (3.0f);
}

void SpecialLooks::fillTabButtonShape (juce::TabBarButton& button, juce::Graphics& g, const juce::Path& path,
                                       bool, bool)
{
    g.setColour (button.getToggleState() ? UiColours::panelBackground
                                         : UiColours::panelBackground.withMultipliedAlpha (0.3f));
    g.fillPath (path);
    g.setColour (juce::Colours::black);
    g.strokePath (path, juce::PathStrokeType (1.0f));
}

void SpecialLooks::drawTabButtonText (juce::TabBarButton& button, juce::Graphics& g, bool, bool)
{
    g.setColour (button.getToggleState() ? UiColours::white : UiColours::white.darker (0.1f));
    g.setFont (15.0f);
    // Long names take up to two lines and are squeezed to no less than 90% of their width before
    // they are cut short.
    g.drawFittedText (button.getButtonText(), button.getTextArea(), juce::Justification::centred, 2, 0.9f);
}
