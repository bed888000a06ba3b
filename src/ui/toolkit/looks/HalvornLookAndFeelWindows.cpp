// The window-level drawing of the look: alert boxes, title bars and their
// buttons, table headers, toolbars, progress bars and the device meter.

#include "ui/toolkit/looks/HalvornLookAndFeel.h"
#include "ui/toolkit/looks/ReadableInk.h"
#include "ui/toolkit/looks/UiColours.h"
#include "resources/Icons.h"

namespace
{
    // Gives null for NoIcon and for a value outside the listed cases. drawAlertBox takes null to
    // mean no picture and no shift of the text.
    const char* alertIconName (juce::MessageBoxIconType type)
    {
        switch (type)
        {
            case juce::MessageBoxIconType::QuestionIcon: return "alert-question";
            case juce::MessageBoxIconType::WarningIcon:  return "alert-warning";
            case juce::MessageBoxIconType::InfoIcon:     return "alert-info";
            case juce::MessageBoxIconType::NoIcon:       break;
        }

        return nullptr;
    }

    // The grey of the title-bar glyphs (the button icons), also the window name's.
    const juce::Colour titleInk { 0xffd2d2d2 };

    // Title-bar buttons are 16 x 14 glyphs shown at their own size.
    juce::Image titleButtonImage (const char* name) { return Icons::createImage (name, 16, 14); }
}

void HalvornLookAndFeel::drawAlertBox (juce::Graphics& g, juce::AlertWindow& alert,
                                       const juce::Rectangle<int>& textArea, juce::TextLayout& textLayout)
{
    g.fillAll (alert.findColour (juce::AlertWindow::backgroundColourId));

    auto iconSpace = 0;

    if (auto* name = alertIconName (alert.getAlertType()))
    {
        // The picture spans x 15 to 85, so 85 is its right edge. The space is set aside before the
        // icon is created, so the text shifts even if Icons::create gives nothing.
        iconSpace = 85;

        // The square sits a little above the middle: in a window 200 high it runs from y 60 to
        // 130, with its centre at 95. stretchToFit fills it whatever the icon's own proportions.
        if (auto icon = Icons::create (name))
            icon->drawWithin (g, juce::Rectangle<float> (15.0f, (float) (alert.getHeight() / 2 - 40), 70.0f, 70.0f),
                              juce::RectanglePlacement::stretchToFit, 1.0f);
    }

    g.setColour (alert.findColour (juce::AlertWindow::textColourId));
    // The text moves right and narrows by the same amount, so its right edge stays put: an area at
    // x 20, 300 wide, becomes x 105, 215 wide beside an icon.
    textLayout.draw (g, juce::Rectangle<int> (textArea.getX() + iconSpace, textArea.getY(),
                                              textArea.getWidth() - iconSpace, textArea.getHeight())
                            .toFloat());

    // The outline goes on last so that neither the background nor the text can cover it.
    g.setColour (alert.findColour (juce::AlertWindow::outlineColourId));
    g.drawRect (0, 0, alert.getWidth(), alert.getHeight(), 1);
}

juce::Font HalvornLookAndFeel::getAlertWindowMessageFont() { return juce::Font (15.0f); }
juce::Font HalvornLookAndFeel::getAlertWindowFont() { return juce::Font (18.0f); }

//==============================================================================
void HalvornLookAndFeel::fillTitleBarBackground (juce::DocumentWindow& window, juce::Graphics& g, int w, int h)
{
    g.fillAll (window.isActiveWindow() ? UiColours::titleBar : UiColours::titleBar.brighter (0.1f));
    g.setColour (UiColours::titleBar.darker (0.4f));
    g.drawLine (0.0f, (float) h, (float) w, (float) h, 1.0f);
}

void HalvornLookAndFeel::drawDocumentWindowTitleBar (juce::DocumentWindow& window, juce::Graphics& g, int w, int h,
                                                     int titleSpaceX, int titleSpaceW, const juce::Image* icon,
                                                     bool drawTitleTextOnLeft)
{
    fillTitleBarBackground (window, g, w, h);

    // Everything scales from the bar height: at h 26 the font is 14.3 high, cut to 14 for
    // whole-pixel sums. The icon takes that height and keeps its proportions, plus 4 pixels of
    // room, so a 32 x 32 icon needs 32 * 14 / 32 + 4 = 18. The height test also guards the
    // division.
    const juce::Font font (0.55f * (float) h);
    const auto fontHeight = (int) font.getHeight();
    const auto textWidth = font.getStringWidth (window.getName());
    const auto iconWidth = (icon != nullptr && icon->getHeight() > 0)
                               ? icon->getWidth() * fontHeight / icon->getHeight() + 4
                               : 0;

    // A centred title is centred on the whole bar, not on the title space, then pulled back if it
    // would overrun. With w 400, a space at x 10 and 300 wide, and a used width of 260, x starts
    // at 70, would end at 330, and so moves to 50. Capping the used width first means the pull
    // back cannot go left of the space.
    auto usedWidth = juce::jmin (iconWidth + textWidth, titleSpaceW);
    auto x = drawTitleTextOnLeft ? titleSpaceX : juce::jmax (titleSpaceX, (w - usedWidth) / 2);

    if (x + usedWidth > titleSpaceX + titleSpaceW)
        x = titleSpaceX + titleSpaceW - usedWidth;

    if (iconWidth > 0)
    {
        // Images are drawn with the context's current opacity, so it is set to full here rather
        // than inherited from the last colour.
        g.setOpacity (1.0f);
        g.drawImageWithin (*icon, x, (h - fontHeight) / 2, iconWidth, fontHeight,
                           juce::RectanglePlacement::centred, false);
        // The name gets what the icon leaves of the used width; a name too long for it is cut
        // short with an ellipsis.
        x += iconWidth;
        usedWidth -= iconWidth;
    }

    // The name in the light grey of the title-bar buttons' glyphs: the old
    // darkened white read about 3:1 on the bar, too faint from a stage.
    g.setColour (titleInk);
    g.setFont (font);
    g.drawText (window.getName(), x, 0, usedWidth, h, juce::Justification::centredLeft, true);
}

// Returns a new button that the caller must own, or null for an unknown type. Only maximise has a
// picture of its own for the pressed state.
juce::Button* HalvornLookAndFeel::createDocumentWindowButton (int buttonType)
{
    const char* normal = nullptr;
    const char* down = nullptr;
    juce::String name;

    switch (buttonType)
    {
        case juce::DocumentWindow::closeButton:    normal = "title-close";    name = "closeWindowButton"; break;
        case juce::DocumentWindow::minimiseButton: normal = "title-minimise"; name = "minimiseWindowButton"; break;
        case juce::DocumentWindow::maximiseButton:
            normal = "title-maximise";
            down = "title-maximise-down";
            name = "maximiseWindowButton";
            break;
        default: return nullptr;
    }

    const auto normalImage = titleButtonImage (normal);
    // Without a pressed picture the normal one stands in, so close and minimise look the same when
    // held down.
    const auto downImage = down != nullptr ? titleButtonImage (down) : normalImage;

    auto* button = new juce::ImageButton (name);
    // The three flags size the button to the picture now, keep the picture unscaled when the
    // button is later resized, and preserve its proportions. The second matters because
    // positionDocumentWindowButtons gives the button larger or smaller bounds. The transparent
    // overlays leave the glyphs untinted, and hovering changes nothing.
    button->setImages (true, false, true,
                       normalImage, 1.0f, juce::Colours::transparentBlack,
                       normalImage, 1.0f, juce::Colours::transparentBlack,
                       downImage, 1.0f, juce::Colours::transparentBlack);
    return button;
}

void HalvornLookAndFeel::positionDocumentWindowButtons (juce::DocumentWindow&, int titleBarX, int titleBarY,
                                                        int titleBarW, int titleBarH, juce::Button* minimiseButton,
                                                        juce::Button* maximiseButton, juce::Button* closeButton,
                                                        bool positionTitleBarButtonsOnLeft)
{
    // Worked on the right with a bar at x 0, 400 wide and 26 high: buttonW is 26 - 3 = 23, close
    // goes to 372, the second button to 344 and the third to 321. A null button takes no room, so
    // the rest move up into its place.
    const auto buttonW = titleBarH - titleBarH / 8;
    const auto onLeft = positionTitleBarButtonsOnLeft;
    auto x = onLeft ? titleBarX + 4 : titleBarX + titleBarW - buttonW - buttonW / 4;

    // Close sits outermost; on the right it keeps a wider gap from the others.
    if (closeButton != nullptr)
    {
        closeButton->setBounds (x, titleBarY, buttonW, titleBarH);
        x += onLeft ? buttonW : -(buttonW + buttonW / 4);
    }

    // Placement runs inwards from close, so the order differs by side: close, minimise, maximise
    // from the left edge, but minimise, maximise, close when read left to right at the right edge.
    auto* second = onLeft ? minimiseButton : maximiseButton;
    auto* third = onLeft ? maximiseButton : minimiseButton;

    if (second != nullptr)
    {
        second->setBounds (x, titleBarY, buttonW, titleBarH);
        x += onLeft ? buttonW : -buttonW;
    }

    if (third != nullptr)
        third->setBounds (x, titleBarY, buttonW, titleBarH);
}

//==============================================================================
void HalvornLookAndFeel::drawTableHeaderBackground (juce::Graphics& g, juce::TableHeaderComponent& header)
{
    g.fillAll (juce::Colour (0xffbababa));
    g.setColour (juce::Colours::black);
    g.drawRect (header.getLocalBounds(), 1);

    // A separator at the right edge of every visible column, the last included.
    auto x = 0;

    for (int i = 0; i < header.getNumColumns (true); ++i)
    {
        // Both calls pass true so that the index counts visible columns only. The widths add up to
        // each right edge: columns of 100 and 50 put separators at x 99 and 149.
        x += header.getColumnWidth (header.getColumnIdOfIndex (i, true));
        g.fillRect (x - 1, 0, 1, header.getHeight());
    }
}

void HalvornLookAndFeel::paintToolbarBackground (juce::Graphics& g, int w, int h, juce::Toolbar& toolbar)
{
    const auto colour = toolbar.findColour (juce::Toolbar::backgroundColourId);
    // The gradient runs across the bar's short way: left to right when it is vertical, top to
    // bottom when horizontal.
    const auto endX = toolbar.isVertical() ? (float) (w - 1) : 0.0f;
    const auto endY = toolbar.isVertical() ? 0.0f : (float) (h - 1);

    g.setGradientFill (juce::ColourGradient (colour, 0.0f, 0.0f, colour.darker (0.1f), endX, endY, false));
    g.fillRect (g.getClipBounds());
}

void HalvornLookAndFeel::paintToolbarButtonBackground (juce::Graphics& g, int, int, bool isMouseOver,
                                                       bool isMouseDown, juce::ToolbarItemComponent& item)
{
    // Pressed wins over hovered; in neither state is anything painted, and the toolbar's own
    // background shows.
    if (isMouseDown)
        g.fillAll (item.findColour (juce::Toolbar::buttonMouseDownBackgroundColourId));
    else if (isMouseOver)
        g.fillAll (item.findColour (juce::Toolbar::buttonMouseOverBackgroundColourId));
}

void HalvornLookAndFeel::drawProgressBar (juce::Graphics& g, juce::ProgressBar&, int width, int height,
                                          double progress, const juce::String& textToShow)
{
    const juce::Colour trough (0xff202020);
    g.fillAll (trough);
    // Stays empty when the bar is too small for stripes. The text below then falls wholly in the
    // trough pass.
    juce::Rectangle<int> filled;

    if (progress >= 0.0 && progress < 1.0)
    {
        // The fill keeps a 2 pixel margin: a bar 204 wide at 0.25 fills 50 pixels. Exactly 1.0
        // does not come here but goes to the stripes.
        filled = { 2, 2, juce::roundToInt ((width - 4) * progress), height - 4 };
        g.setColour (UiColours::accent);
        g.fillRect (filled);
    }
    else if (width > 4 && height > 4)
    {
        // Indeterminate (negative) or finished: moving stripes, so the bar
        // shows that the program is still alive.
        filled = { 2, 2, width - 4, height - 4 };
        g.setColour (UiColours::accent.darker (0.4f));
        g.fillRect (filled);

        const auto stripeWidth = 2 * height;
        // The pattern shifts left one pixel every 40 ms and repeats every stripeWidth, so the wrap
        // does not show: at height 20 it repeats after 40 pixels, or 1.6 seconds. Each call draws
        // one frame, so movement depends on repaints.
        const auto offset = (int) (juce::Time::getMillisecondCounter() / 40) % stripeWidth;

        juce::Path stripes;

        // Stripes lean left towards the bottom, so the loop runs one stripeWidth past the right
        // edge to cover the lower corner. At height 20 a stripe at x 0 spans 0 to 20 on top and
        // -20 to 0 below, and the next starts at 40.
        for (auto x = (float) -offset; x < (float) (width + stripeWidth); x += (float) stripeWidth)
            stripes.addQuadrilateral (x, 0.0f, x + (float) stripeWidth * 0.5f, 0.0f,
                                      x, (float) height, x - (float) stripeWidth * 0.5f, (float) height);

        // This image serves as the stripes' fill. It is transparent in the 2 pixel margin, which
        // keeps the full-height stripes off the border without a clip. The inner block ends its
        // drawing context before the image is used.
        juce::Image stripeImage (juce::Image::ARGB, width, height, true);
        {
            juce::Graphics ig (stripeImage);
            ig.setColour (UiColours::accent);
            ig.fillRect (2, 2, width - 4, height - 4);
        }

        g.setTiledImageFill (stripeImage, 0, 0, 0.85f);
        g.fillPath (stripes);
    }

    if (textToShow.isNotEmpty())
    {
        // No one colour reads well on both the dark trough and the green bar:
        // the text takes the ink of whichever part lies under each letter.
        g.setFont (0.6f * (float) height);

        for (const bool overBar : { false, true })
        {
            // Restores the clip after each pass; otherwise the second pass would be cut to the
            // filled part within a region that already excludes it, and draw nothing. Both passes
            // lay the text out alike, so split letters line up.
            const juce::Graphics::ScopedSaveState state (g);

            if (overBar)
                g.reduceClipRegion (filled);
            else
                g.excludeClipRegion (filled);

            g.setColour (ReadableInk::on (overBar ? UiColours::accent.darker (0.4f) : trough));
            g.drawText (textToShow, 0, 0, width, height, juce::Justification::centred, false);
        }
    }
}

void HalvornLookAndFeel::drawLevelMeter (juce::Graphics& g, int width, int height, float level)
{
    const auto w = (float) width, h = (float) height;

    g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0xcc));
    g.fillRoundedRectangle (0.0f, 0.0f, w, h, 3.0f);
    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x26));
    g.drawRoundedRectangle (1.0f, 1.0f, w - 2.0f, h - 2.0f, 3.0f, 1.0f);

    constexpr int numSegments = 7;
    const auto pitch = (w - 6.0f) / (float) numSegments;
    // Rounds to whole segments: 0.6 gives 4.2, so 4 light. The last one, in the attention colour,
    // needs a level above about 0.93. A level past 1 lights all seven and a negative one none.
    const auto lit = juce::roundToInt (level * (float) numSegments);

    for (int i = 0; i < numSegments; ++i)
    {
        if (i < lit)
            g.setColour (i < numSegments - 1 ? UiColours::toggleOn : UiColours::attention);
        else
            g.setColour (UiColours::panelBackground.withAlpha ((juce::uint8) 0x99));

        // Each segment fills the middle 80% of its pitch: at width 76 the pitch is 10, so the
        // first spans x 4 to 12 and the next starts at 14.
        g.fillRoundedRectangle (3.0f + (float) i * pitch + 0.1f * pitch, 3.0f, 0.8f * pitch, h - 6.0f, 0.1f * pitch);
    }
}
