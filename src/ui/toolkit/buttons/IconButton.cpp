/*
 * Shows one of up to three drawables as a child component over a background painted by the button
 * itself. buttonStateChanged is the hub: it refreshes the ink, picks the icon for the state, swaps
 * the child and sets its transparency, and setImages and enablementChanged both go through it. The
 * slots own the icons, while currentIcon only points at one of them, so it must be cleared before
 * its slot is replaced. The ink is chosen to be readable on the background colour, and iconInk
 * remembers which colour the icons carry now.
 */
#include "ui/toolkit/buttons/IconButton.h"

#include "ui/toolkit/looks/ReadableInk.h"

IconButton::IconButton (const juce::String& componentName, const juce::String& tooltip)
    : juce::Button (componentName)
{
    setButtonText ({});
    setTooltip (tooltip);
}

IconButton::~IconButton()
{
    currentIcon = nullptr;
    toggledIcon.reset();
    downIcon.reset();
    normalIcon.reset();
}

void IconButton::setImages (const juce::Drawable* normal, const juce::Drawable* down, const juce::Drawable* toggled)
{
    // The icon on show may be one about to be replaced: take it down first, so
    // buttonStateChanged puts up the new copy.
    auto replace = [this] (std::unique_ptr<juce::Drawable>& slot, const juce::Drawable* source)
    {
        // A null source keeps the slot's present icon rather than emptying it.
        if (source == nullptr)
            return;

        if (currentIcon == slot.get() && currentIcon != nullptr)
        {
            removeChildComponent (currentIcon);
            currentIcon = nullptr;
        }

        slot = source->createCopy();
        // White in the source marks the parts to be inked. Giving them the present iconInk puts
        // the new copy in step with the other slots, so the next updateIconInk can find them.
        slot->replaceColour (juce::Colours::white, iconInk);
    };

    replace (normalIcon, normal);
    replace (downIcon, down);
    replace (toggledIcon, toggled);

    buttonStateChanged();
}

void IconButton::buttonStateChanged()
{
    repaint();
    updateIconInk();

    const auto alpha = isEnabled() ? 1.0f : 0.4f;
    // When off, the down icon shows only during a press, with the normal icon as fallback. When
    // on, the toggled icon wins, then the down icon, then the normal one, whether pressed or not.
    juce::Drawable* candidate = getState() == buttonDown ? downIcon.get() : nullptr;

    if (getToggleState())
        candidate = toggledIcon != nullptr ? toggledIcon.get()
                  : downIcon != nullptr    ? downIcon.get()
                                           : normalIcon.get();
    else if (candidate == nullptr)
        candidate = normalIcon.get();

    if (candidate != currentIcon)
    {
        if (currentIcon != nullptr)
            removeChildComponent (currentIcon);

        currentIcon = candidate;

        if (currentIcon != nullptr)
        {
            // Clicks have to reach the button underneath, not the icon or its parts.
            currentIcon->setInterceptsMouseClicks (false, false);
            currentIcon->setVisible (true);
            addAndMakeVisible (currentIcon);
            currentIcon->toFront (false);
            placeIcon();
        }

        updateShape();
    }

    if (currentIcon != nullptr && currentIcon->getAlpha() != alpha)
        currentIcon->setAlpha (alpha);
}

void IconButton::enablementChanged()
{
    juce::Button::enablementChanged();
    // Called directly because the base class reports a state change only if the state differs; a
    // button that was idle before being disabled would otherwise keep its full-strength icon.
    buttonStateChanged();
}

void IconButton::colourChanged()
{
    updateIconInk();
    repaint();
}

void IconButton::lookAndFeelChanged()
{
    updateIconInk();
}

void IconButton::updateIconInk()
{
    // Must use the same colour as paintButton does for its caption, so that icon and caption
    // match.
    const auto ink = ReadableInk::on (findColour (getToggleState() ? backgroundOnColourId : backgroundColourId));

    if (ink == iconInk)
        return;

    // Recolours the hidden icons too: the next change searches for the one colour in iconInk, and
    // an icon left out would no longer be found.
    for (auto* icon : { normalIcon.get(), downIcon.get(), toggledIcon.get() })
        if (icon != nullptr)
            icon->replaceColour (iconInk, ink);

    iconInk = ink;
}

void IconButton::resized()
{
    placeIcon();
    updateShape();
}

void IconButton::placeIcon()
{
    if (currentIcon == nullptr)
        return;

    const auto w = getWidth();
    const auto h = getHeight();
    const auto m = imageMargin;
    juce::Rectangle<int> area;

    if (iconAboveText)
    {
        // Keeps to the upper half, as the caption takes the lower one: at 60 by 60 with a margin
        // of 4 the area is 52 by 26 at (4, 4).
        area = { (int) m, (int) m, (int) ((float) w - 2.0f * m), (int) ((float) (h / 2) - m) };
    }
    else
    {
        // Without a margin the inset is a sixth of each side, so a 60 px width leaves 40 for the
        // icon. The inset is at least 3 px, and the clamp to 0 stops tiny buttons from getting a
        // negative size.
        const auto ix = (int) juce::jmax (3.0f, ((float) w + 2.0f * m) / 6.0f);
        const auto iy = (int) juce::jmax (3.0f, ((float) h + 2.0f * m) / 6.0f);
        area = { ix, iy, juce::jmax (0, w - 2 * ix), juce::jmax (0, h - 2 * iy) };
    }

    // Fits by transform, keeping the drawable's proportions, so it must be redone whenever the
    // size or the icon changes.
    currentIcon->setTransformToFit (area.toFloat(), juce::RectanglePlacement::centred);
}

void IconButton::updateShape()
{
    // Both sides must exceed 30 px: 31 by 31 is rounded, 30 by 60 is not.
    roundedCorners = (getWidth() > 30 && getHeight() > 30) || roundShape;
    // An opaque component must fill its whole area, which only the plain rectangle in paintButton
    // does.
    setOpaque (! roundedCorners && ! noBackground);
}

float IconButton::getCornerRadius() const noexcept
{
    // The shorter side decides: with a minimum of 3, a 100 by 40 button gets min (15, 6) = 6.
    return juce::jmin (juce::jmax (minimumCornerSize, 0.15f * (float) getWidth()),
                       juce::jmax (minimumCornerSize, 0.15f * (float) getHeight()));
}

void IconButton::paintButton (juce::Graphics& g, bool isMouseOver, bool isButtonDown)
{
    // The icon is a child component and draws itself.
    if (noBackground)
        return;

    auto colour = findColour (getToggleState() ? backgroundOnColourId : backgroundColourId);
    // Taken before the hover, disabled and press shades are applied, so the caption's colour
    // doesn't flip while the button is used.
    const auto captionColour = ReadableInk::on (colour);

    if (isMouseOver || isButtonDown)
        colour = colour.brighter (0.15f);

    if (! isEnabled())
        colour = colour.darker (0.35f);

    if (isButtonDown)
        colour = colour.darker (0.4f);

    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    const auto m = imageMargin;

    if (roundShape)
    {
        // At 60 by 40 with a margin of 4, s is 40 and the circle is 36 px wide at (12, 2). This
        // shape returns before any caption is drawn.
        const auto s = juce::jmin (w, h);
        const juce::Rectangle<float> circle ((w - s) / 2.0f + m / 2.0f, m / 2.0f, s - m, s - m);
        g.setColour (colour);
        g.fillEllipse (circle);
        g.setColour (colour.darker (2.5f));
        g.drawEllipse (circle, 1.0f);
        return;
    }

    auto drawCaption = [&]
    {
        if (getButtonText().isEmpty())
            return;

        g.setColour (captionColour);

        if (iconAboveText)
            g.drawFittedText (getButtonText(), 2, getHeight() / 2, getWidth() - 4, getHeight() / 2 - 2,
                              juce::Justification::centred, 2, 0.9f);
        else
            g.drawFittedText (getButtonText(), 2, 1, getWidth() - 4, getHeight() - 2,
                              juce::Justification::centred, 2, 1.0f);
    };

    if (roundedCorners)
    {
        const auto radius = getCornerRadius();
        // The outline is the 1 px rim of this darker fill that the smaller fill below leaves
        // uncovered.
        g.setColour (colour.darker (1.5f));
        g.fillRoundedRectangle (0.0f, 0.0f, w, h, radius);
        g.setColour (colour);
        g.fillRoundedRectangle (1.0f, 1.0f, w - 2.0f, h - 2.0f, radius);
        drawCaption();
        return;
    }

    g.setColour (colour);
    g.fillRect (0.0f, 0.0f, w, h);
    drawCaption();
    g.setColour (colour.darker (1.5f));
    g.drawRect (0.0f, 0.0f, w, h, 1.0f);
}
