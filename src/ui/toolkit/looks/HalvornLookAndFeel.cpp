/*
 * Gives the program's widgets their look on top of the framework's V3 style. The constructor
 * chooses the sans-serif face, loads the colour table and fills the tint list; the draw methods
 * then paint from the arguments and the component they are handed, and keep nothing between calls.
 * Colours fetched from a component with findColour come from the table unless that component has
 * its own. Vertical sliders and key-mapping buttons without a key are drawn here, while their
 * other forms go to the base class.
 */
#include "ui/toolkit/looks/HalvornLookAndFeel.h"
#include "ui/toolkit/buttons/IconButton.h"
#include "ui/toolkit/looks/ReadableInk.h"
#include "ui/toolkit/looks/UiColours.h"

#include <juce_gui_extra/juce_gui_extra.h>

namespace
{
    // The colour ids this look gives defaults to, in the order they are set.
    struct ColourDefault
    {
        int id;
        juce::Colour colour;
    };

    // Many entries belong together as a background and the ink drawn on it. Popup menus pair a
    // light background with black text, unlike the dark lists and editors, so changing one side of
    // a pair means checking the other.
    const ColourDefault colourDefaults[] = {
        { juce::TextButton::buttonColourId, juce::Colour (0xff3c3c3c) },
        { juce::TextButton::buttonOnColourId, UiColours::toggleOn },
        { juce::TextButton::textColourOffId, juce::Colour (0xffffffff) },
        { juce::TextButton::textColourOnId, juce::Colour (0xff000000) },
        { juce::ToggleButton::textColourId, juce::Colour (0xffffffff) },
        { juce::TextEditor::backgroundColourId, juce::Colour (0xff565759) },
        { juce::TextEditor::textColourId, juce::Colour (0xffffffff) },
        { juce::TextEditor::highlightColourId, juce::Colour (0xffa9b3c2) },
        { juce::TextEditor::highlightedTextColourId, UiColours::black },
        { juce::TextEditor::outlineColourId, UiColours::black },
        { juce::TextEditor::focusedOutlineColourId, juce::Colour (0xff1e1e1e) },
        { juce::ComboBox::textColourId, juce::Colour (0xffffffff) },
        { juce::ComboBox::backgroundColourId, juce::Colour (0xff212125) },
        { juce::ComboBox::outlineColourId, UiColours::black },
        { juce::ComboBox::buttonColourId, juce::Colour (0xffb2b2b2) },
        { juce::ScrollBar::backgroundColourId, juce::Colour (0xff1e1e1e) },
        { juce::ScrollBar::thumbColourId, juce::Colour (0xffebebeb) },
        { juce::ScrollBar::trackColourId, juce::Colour (0xff3c3c3c) },
        { juce::ListBox::backgroundColourId, juce::Colour (0xff212125) },
        { juce::ListBox::outlineColourId, juce::Colour (0xff000000) },
        { juce::ListBox::textColourId, juce::Colour (0xffffffff) },
        { juce::Slider::textBoxTextColourId, juce::Colour (0xffffffff) },
        { juce::Slider::textBoxBackgroundColourId, juce::Colour (0xff565759) },
        { juce::Slider::textBoxHighlightColourId, juce::Colour (0xffa9b3c2) },
        { juce::Slider::textBoxOutlineColourId, UiColours::black },
        { juce::PopupMenu::textColourId, UiColours::black },
        { juce::PopupMenu::backgroundColourId, juce::Colour (0xfff0f0f0) },
        { juce::PopupMenu::highlightedTextColourId, UiColours::white },
        { juce::PopupMenu::highlightedBackgroundColourId, juce::Colour (0xff3399ff) },
        { juce::TabbedButtonBar::frontOutlineColourId, UiColours::black },
        { juce::TreeView::backgroundColourId, juce::Colour (0xff212125) },
        { juce::TreeView::selectedItemBackgroundColourId, UiColours::selection },
        { juce::FileSearchPathListComponent::backgroundColourId, juce::Colour (0xff212125) },
        { juce::DirectoryContentsDisplayComponent::textColourId, UiColours::white },
        { juce::DirectoryContentsDisplayComponent::highlightColourId, UiColours::selection },
        { juce::DirectoryContentsDisplayComponent::highlightedTextColourId, UiColours::black },
        { juce::AlertWindow::backgroundColourId, juce::Colour (0xffdcdcdc) },
        { juce::AlertWindow::outlineColourId, UiColours::black },
        { IconButton::backgroundColourId, juce::Colour (0xff6f798a) },
        { IconButton::backgroundOnColourId, juce::Colour (0xff535353) },
        { juce::Label::textColourId, juce::Colour (0xffffffff) },
        { juce::Label::backgroundWhenEditingColourId, juce::Colour (0xff555555) },
        { juce::Label::textWhenEditingColourId, juce::Colour (0xffffffff) },
        { juce::Label::outlineWhenEditingColourId, juce::Colour (0xff29aae1) },
        { juce::Toolbar::backgroundColourId, UiColours::dialogBackground },
        { juce::Toolbar::buttonMouseOverBackgroundColourId, UiColours::dialogBackground.darker (0.4f) },
        { juce::Toolbar::buttonMouseDownBackgroundColourId, UiColours::dialogBackground.brighter (0.4f) },
    };

    // The style is laid out for Arial. The framework matches family names
    // exactly (it does not follow fontconfig's aliases), and a name it cannot
    // find draws no text at all, so where Arial is missing its metric twin
    // stands in; with neither, the framework's own default stays.
    juce::String findSansSerifTypefaceName()
    {
        const auto installed = juce::Font::findAllTypefaceNames();

        // The order is the preference: the first name that is installed wins.
        for (auto* name : { "Arial", "Liberation Sans" })
            if (installed.contains (name))
                return name;

        return juce::Font::getDefaultSansSerifFontName();
    }
}

HalvornLookAndFeel::HalvornLookAndFeel()
{
    // Fonts made below from a height alone name no family, so this setting decides the face they
    // get while this is the default look.
    setDefaultSansSerifTypefaceName (findSansSerifTypefaceName());

    // Runs after the base class has set its own colours, so an id missing from the table keeps the
    // V3 default.
    for (const auto& [id, colour] : colourDefaults)
        setColour (id, colour);

    // getTintColour picks by position, so reordering, adding or removing an entry changes the
    // colour that existing keys get.
    for (auto argb : { 0xff4fc4f6u, 0xfffcb150u, 0xffe36176u, 0xff11a8abu, 0xff8de690u,
                       0xff728cb8u, 0xffffd673u, 0xff225b66u, 0xff8dbf67u })
        tints.add (juce::Colour (argb));
}

HalvornLookAndFeel::~HalvornLookAndFeel() = default;

juce::Colour HalvornLookAndFeel::getTintColour (int key) const
{
    // C++'s remainder truncates towards zero, so a negative key stays negative
    // and picks no tint.
    const auto index = key % tints.size();
    // With nine tints, key 10 gives index 1 and key -1 gives -1, hence transparent black. A
    // multiple of nine leaves 0, so 9 and -9 both give the first tint.
    return index < 0 ? juce::Colour() : tints[index];
}

//==============================================================================
void HalvornLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button,
                                               const juce::Colour& backgroundColour,
                                               bool isMouseOver, bool isButtonDown)
{
    const auto w = button.getWidth();
    const auto h = button.getHeight();

    juce::Path outline;
    // The outline is inset by one pixel so that the stroke, half of which lies outside the path,
    // is not clipped at the button's edge.
    outline.addRoundedRectangle (1.0f, 1.0f, (float) w - 2.0f, (float) h - 2.0f, 1.0f);

    auto base = backgroundColour;

    // The pressed shade is chosen inside the hover test, which works because the framework reports
    // a held button as hovered too.
    if (isMouseOver)
        base = isButtonDown ? base.brighter (0.2f) : base.brighter (0.03f);

    g.setGradientFill (juce::ColourGradient::vertical (base.brighter (0.07f), 0.0f, base, (float) h));
    g.fillPath (outline);

    g.setColour (juce::Colour (0xff0a0a0a));
    g.strokePath (outline, juce::PathStrokeType (1.0f));

    // A one-pixel bevel: light top and left edges, dark bottom and right edges.
    const bool wideEnough = w - 2 > 2;
    // These limits keep the bevel's lengths above zero: w - 4 needs a width of at least 5, and h -
    // 3 a height of at least 4.
    const bool tallEnough = h - 2 > 1;

    if (wideEnough)
    {
        g.setColour (base.brighter (0.3f));
        g.fillRect (2, 1, w - 4, 1);
    }

    if (tallEnough)
    {
        g.setColour (base.brighter (0.1f));
        g.fillRect (1, 1, 1, h - 3);
    }

    // On a button of 30 by 20 the bottom line covers x 2 to 27 at y 18 and the right line y 1 to
    // 17 at x 28, just inside the dark outline.
    if (wideEnough && tallEnough)
    {
        g.setColour (base.darker (0.12f));
        g.fillRect (2, h - 2, w - 4, 1);
        g.fillRect (w - 2, 1, 1, h - 3);
    }
}

// Draws no tick: the fill colour alone tells the state. Dimming comes before the hover
// brightening, so a disabled box under the pointer is lightened from its dimmed colour.
void HalvornLookAndFeel::drawTickBox (juce::Graphics& g, juce::Component&, float x, float y, float w, float h,
                                      bool ticked, bool isEnabled, bool isMouseOver, bool isButtonDown)
{
    auto colour = ticked ? UiColours::accent : juce::Colour (0xff646464);

    if (! isEnabled)
        colour = colour.darker (0.5f);

    if (isMouseOver || isButtonDown)
        colour = colour.brighter (0.4f);

    // The box is smaller than the area asked for and shifted in it: an area of 16.5 at x 4 gives a
    // box of 13.5 from x 5 to 18.5.
    const juce::Rectangle<float> box (x + 1.0f, y + 2.0f, w - 3.0f, h - 3.0f);
    g.setColour (colour);
    g.fillRect (box);
    g.setColour (juce::Colours::black);
    g.drawRect (box, 1.0f);
}

void HalvornLookAndFeel::drawToggleButton (juce::Graphics& g, juce::ToggleButton& button,
                                           bool isMouseOver, bool isButtonDown)
{
    // The text follows the button's height up to 15: a height of 16 gives 12 and a box area of
    // 13.2, while 20 or more gives 15 and 16.5.
    const auto fontHeight = juce::jmin (0.75f * (float) button.getHeight(), 15.0f);
    const auto boxSize = 1.1f * fontHeight;

    drawTickBox (g, button, 4.0f, ((float) button.getHeight() - boxSize) / 2.0f, boxSize, boxSize,
                 button.getToggleState(), button.isEnabled(), isMouseOver, isButtonDown);

    // Dimmed when disabled, but not so far that it no longer reads on the
    // dark pages: a setting out of reach still shows its value.
    g.setColour (button.findColour (juce::ToggleButton::textColourId)
                     .withMultipliedAlpha (button.isEnabled() ? 1.0f : 0.6f));
    g.setFont (fontHeight);

    // Must stay to the right of the box drawn above: for an area of 16.5 the text starts at 21 and
    // the box ends at 18.5.
    const auto textX = (int) boxSize + 5;
    // Up to ten lines are allowed, so a long caption can wrap when the button is tall enough.
    g.drawFittedText (button.getButtonText(), textX, 0, button.getWidth() - textX - 2, button.getHeight(),
                      juce::Justification::centredLeft, 10);
}

//==============================================================================
void HalvornLookAndFeel::drawScrollbar (juce::Graphics& g, juce::ScrollBar& scrollbar, int x, int y,
                                        int width, int height, bool isScrollbarVertical,
                                        int thumbStartPosition, int thumbSize,
                                        bool isMouseOver, bool isMouseDown)
{
    g.setColour (scrollbar.findColour (juce::ScrollBar::backgroundColourId));
    // Comes before the thumb test, so a bar without a thumb still gets its background.
    g.fillRect (g.getClipBounds());

    if (thumbSize <= 0)
        return;

    const auto thickness = (float) (isScrollbarVertical ? width : height);
    // A quarter of the thickness stays free around the thumb. A vertical bar 16 wide has an inset
    // of 4 and a thumb 8 wide; a thumb position of 10 and size of 40 then draw from 14 to 46.
    const auto inset = 0.25f * thickness;
    const auto thumb = isScrollbarVertical
        ? juce::Rectangle<float> ((float) x + inset, (float) thumbStartPosition + inset,
                                  (float) width - 2.0f * inset, (float) thumbSize - 2.0f * inset)
        : juce::Rectangle<float> ((float) thumbStartPosition + inset, (float) y + inset,
                                  (float) thumbSize - 2.0f * inset, (float) height - 2.0f * inset);

    // Half the thumb's thickness as radius makes its ends semicircles, whichever way the bar runs.
    const auto corner = 0.5f * (isScrollbarVertical ? thumb.getWidth() : thumb.getHeight());
    const auto colour = (isMouseOver || isMouseDown) ? juce::Colour (0xff29aae1)
                                                     : scrollbar.findColour (juce::ScrollBar::thumbColourId);

    g.setColour (colour);
    g.fillRoundedRectangle (thumb, corner);
    g.setColour (colour.contrasting (0.2f));
    g.drawRoundedRectangle (thumb, corner, 1.0f);
}

void HalvornLookAndFeel::drawComboBox (juce::Graphics& g, int width, int height, bool isButtonDown,
                                       int buttonX, int buttonY, int buttonW, int buttonH, juce::ComboBox& box)
{
    const auto background = box.findColour (juce::ComboBox::backgroundColourId);
    const auto buttonColour = box.findColour (juce::ComboBox::buttonColourId);

    g.fillAll (background);
    // While pressed, the button area and the arrows swap colours, so the arrows stay visible
    // against it.
    g.setColour (isButtonDown ? buttonColour : background);
    g.fillRect (buttonX, buttonY, buttonW, buttonH);
    // The frame comes after the button area, which would otherwise cover the part of it that they
    // share.
    g.setColour (box.findColour (juce::ComboBox::outlineColourId));
    g.drawRect (0, 0, width, height, 1);

    // A disabled box (itself or through a parent) shows no arrows, so it does
    // not look like it would open.
    if (! box.isEnabled())
        return;

    // The arrows are set in fractions of the button area. In one of 20 by 20 at the origin the
    // upper arrow has its tip at y 3 and its base at 9, the lower one its base at 11 and its tip
    // at 17, both from x 4 to 16.
    const auto bx = (float) buttonX, by = (float) buttonY, bw = (float) buttonW, bh = (float) buttonH;
    juce::Path arrows;
    arrows.addTriangle (bx + 0.5f * bw, by + 0.15f * bh, bx + 0.8f * bw, by + 0.45f * bh, bx + 0.2f * bw, by + 0.45f * bh);
    arrows.addTriangle (bx + 0.5f * bw, by + 0.85f * bh, bx + 0.8f * bw, by + 0.55f * bh, bx + 0.2f * bw, by + 0.55f * bh);

    g.setColour (isButtonDown ? background : buttonColour);
    g.fillPath (arrows);
}

juce::Font HalvornLookAndFeel::getComboBoxFont (juce::ComboBox& box)
{
    // A box 16 high gets a font of 13.6; from 18 on the limit of 15 holds. The narrower scale fits
    // more of the text into the box.
    return juce::Font (juce::jmin (0.85f * (float) box.getHeight(), 15.0f)).withHorizontalScale (0.9f);
}

void HalvornLookAndFeel::drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height,
                                           float sliderPos, float minSliderPos, float maxSliderPos,
                                           const juce::Slider::SliderStyle style, juce::Slider& slider)
{
    // Everything below assumes one thumb moving up and down, so the other styles, including those
    // with two or three values, go to the base class.
    if (style != juce::Slider::LinearVertical)
    {
        LookAndFeel_V3::drawLinearSlider (g, x, y, width, height, sliderPos, minSliderPos, maxSliderPos, style, slider);
        return;
    }

    // A vertical slider is a mixing-desk fader: scale marks, a slot and a
    // three-band cap.
    const auto thumbColour = slider.findColour (juce::Slider::thumbColourId);
    // The cap's size comes from the slider's width alone: 30 wide gives a cap 21 wide and 35.7
    // high, starting at x 4.5.
    const auto thumbWidth = 0.7f * (float) width;
    const auto thumbHeight = 1.7f * thumbWidth;
    const auto thumbX = ((float) width - thumbWidth) / 2.0f;
    const auto length = (float) (y + height);
    // The position is squeezed into the length less the cap's height, so the cap stays inside at
    // both ends. With y 0, a height of 200 and a cap of 35.7, travel is 164.3: position 0 puts the
    // cap's top at 0, and position 200 puts its bottom at 200.
    const auto travel = length - thumbHeight;
    const auto thumbTop = sliderPos / length * travel;

    g.setColour (juce::Colour (0xff696969));

    for (auto value : { 1.0, 0.5, 0.316, 0.1 })
    {
        const auto position = slider.getPositionOfValue (value);
        // Uses the same mapping as the cap plus half its height, so a mark meets the cap's middle
        // line when the slider has that value. With the sizes above, position 100 gives 82.15 +
        // 17.85, which is 100. Changing one mapping without the other would put the scale out of
        // step.
        const auto markY = juce::roundToInt (position / length * travel + thumbHeight / 2.0f);
        g.fillRect (x, markY, width, 1);
    }

    g.setColour (juce::Colours::black);
    g.fillRect ((float) x + (float) width / 2.0f - 1.0f, (float) y, 2.0f, (float) height);

    // The gradient starts again from dark to light in each band, and these jumps are what makes
    // the bands stand out.
    auto fillBand = [&] (float top, float bandHeight)
    {
        g.setGradientFill (juce::ColourGradient::vertical (thumbColour.darker (0.4f), top,
                                                           thumbColour.brighter (0.1f), top + bandHeight));
        g.fillRect (thumbX, top, thumbWidth, bandHeight);
    };

    // The bands take a quarter, a half and a quarter of the cap's height, so they cover it without
    // a gap.
    fillBand (thumbTop, thumbHeight / 4.0f);
    fillBand (thumbTop + thumbHeight / 4.0f, thumbHeight / 2.0f);
    fillBand (thumbTop + 3.0f * thumbHeight / 4.0f, thumbHeight / 4.0f);

    g.setColour (juce::Colours::black);
    // Drawn over the bands, this line shows the exact value against the scale marks.
    g.fillRect (thumbX, thumbTop + thumbHeight / 2.0f, thumbWidth, 1.0f);
    g.drawRect (juce::Rectangle<float> (thumbX - 0.1f, thumbTop, thumbWidth + 0.2f, thumbHeight), 1.5f);
}

//==============================================================================
void HalvornLookAndFeel::drawPopupMenuBackground (juce::Graphics& g, int width, int height)
{
    // Asks the look itself, as no menu component is passed in, so a different background has to be
    // set on the look.
    g.fillAll (findColour (juce::PopupMenu::backgroundColourId));
    g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0x99));
    g.drawRect (0, 0, width, height, 1);
}

juce::Font HalvornLookAndFeel::getPopupMenuFont() { return juce::Font (15.0f); }

void HalvornLookAndFeel::drawMenuBarBackground (juce::Graphics&, int, int, bool, juce::MenuBarComponent&)
{
    // The bar shows whatever lies behind it.
}

int HalvornLookAndFeel::getDefaultMenuBarHeight() { return 25; }

juce::Font HalvornLookAndFeel::getMenuBarFont (juce::MenuBarComponent& menuBar, int, const juce::String&)
{
    // The default bar height of 25 gives a font of 20. Measuring and drawing the items both use
    // this method, so a change here keeps them in agreement.
    return juce::Font (0.8f * (float) menuBar.getHeight());
}

int HalvornLookAndFeel::getMenuBarItemWidth (juce::MenuBarComponent& menuBar, int itemIndex,
                                             const juce::String& itemText)
{
    // Rounds up so that the text is not squeezed for a fraction of a pixel. A text 40.3 wide gives
    // 41 + 12, or 53, and centring leaves about 6 on either side.
    return (int) std::ceil (getMenuBarFont (menuBar, itemIndex, itemText).getStringWidthFloat (itemText)) + 12;
}

void HalvornLookAndFeel::drawMenuBarItem (juce::Graphics& g, int width, int height, int itemIndex,
                                          const juce::String& itemText, bool isMouseOverItem, bool isMenuOpen,
                                          bool, juce::MenuBarComponent& menuBar)
{
    // An item that is neither open nor hovered paints no background, in keeping with the bar,
    // which paints none.
    if (isMenuOpen || isMouseOverItem)
        g.fillAll (UiColours::titleBar.brighter (0.1f));

    g.setColour (juce::Colours::white);
    g.setFont (getMenuBarFont (menuBar, itemIndex, itemText));
    g.drawFittedText (itemText, 0, 0, width, height, juce::Justification::centred, 1);
}

void HalvornLookAndFeel::drawTreeviewPlusMinusBox (juce::Graphics& g, const juce::Rectangle<float>& area,
                                                   juce::Colour backgroundColour, bool isOpen, bool)
{
    // The framework's faint mark all but vanishes on the dark trees: it takes
    // the full ink of its background instead.
    juce::Path p;
    // Open gives the points (0, 0), (1, 0) and (0.5, 1), a triangle pointing down; closed gives
    // (0, 0), (1, 0.5) and (0, 1), pointing right.
    p.addTriangle (0.0f, 0.0f, 1.0f, isOpen ? 0.0f : 0.5f, isOpen ? 0.5f : 0.0f, 1.0f);
    g.setColour (ReadableInk::on (backgroundColour));
    // Keeps the triangle's proportions: an area of 20 by 20 is reduced to 16 by 10, so the mark
    // becomes 10 by 10, centred.
    g.fillPath (p, p.getTransformToScaleToFit (area.reduced (2.0f, area.getHeight() / 4.0f), true));
}

void HalvornLookAndFeel::drawKeymapChangeButton (juce::Graphics& g, int width, int height, juce::Button& button,
                                                 const juce::String& keyDescription)
{
    // A button that shows an assigned key keeps the framework's drawing; the code after this
    // handles just the one for adding a key.
    if (keyDescription.isNotEmpty())
    {
        juce::LookAndFeel_V3::drawKeymapChangeButton (g, width, height, button, keyDescription);
        return;
    }

    // The framework draws the "add a key" mark at a third of the text's
    // strength, too faint to find on a dark page: it takes the full ink, and
    // the pointer over it lights the button instead.
    const auto ink = button.findColour (juce::KeyMappingEditorComponent::textColourId, true);

    // Painted before the mark so that it lies beneath it; a press doubles the strength of the
    // hover.
    if (button.isOver() || button.isDown())
    {
        g.setColour (ink.withAlpha (button.isDown() ? 0.3f : 0.15f));
        g.fillRoundedRectangle (button.getLocalBounds().toFloat(), 4.0f);
    }

    // The mark is laid out on a 100 by 100 square: a disc with a plus made of three rectangles,
    // the crossbar from y 43 to 57 and the upright in two pieces, 22 to 43 and 57 to 78.
    constexpr float thickness = 7.0f, indent = 22.0f;
    juce::Path p;
    p.addEllipse (0.0f, 0.0f, 100.0f, 100.0f);
    p.addRectangle (indent, 50.0f - thickness, 100.0f - indent * 2.0f, thickness * 2.0f);
    p.addRectangle (50.0f - thickness, indent, thickness * 2.0f, 50.0f - indent - thickness);
    p.addRectangle (50.0f - thickness, 50.0f + thickness, thickness * 2.0f, 50.0f - indent - thickness);
    // With the even-odd rule the plus becomes a hole in the disc. That is why the upright is in
    // two pieces: where it overlapped the crossbar, the centre would be filled again.
    p.setUsingNonZeroWinding (false);
    g.setColour (ink);
    // Fits the square into the button less 2 pixels on each side without distorting it, so a
    // button of 30 by 20 gets a disc 16 across.
    g.fillPath (p, p.getTransformToScaleToFit (2.0f, 2.0f, (float) width - 4.0f, (float) height - 4.0f, true));

    // The focus frame is separate from the hover fill, so keyboard users can find the button
    // without the pointer over it.
    if (button.hasKeyboardFocus (false))
    {
        g.setColour (ink.withAlpha (0.4f));
        g.drawRect (0, 0, width, height);
    }
}
