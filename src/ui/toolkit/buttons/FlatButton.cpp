/*
 * Paints its own flat background and outline, leaves the main caption to the look and feel, and
 * filters mouse presses and releases by button before the base class sees them.
 */
#include "ui/toolkit/buttons/FlatButton.h"

#include "ui/toolkit/looks/UiColours.h"

FlatButton::FlatButton (const juce::String& componentName, const juce::String& buttonText, const juce::String& tooltip)
    : juce::TextButton (componentName, tooltip)
{
    // The base constructor has already made the component name the button text, so an empty text
    // leaves that name showing.
    if (buttonText.isNotEmpty())
        setButtonText (buttonText);
}

FlatButton::~FlatButton() = default;

void FlatButton::setCornerText (const juce::String& text)
{
    cornerText = text;
    repaint();
}

void FlatButton::paintButton (juce::Graphics& g, bool isMouseOver, bool isButtonDown)
{
    auto colour = findColour (getToggleState() ? buttonOnColourId : buttonColourId);

    // The stronger press highlight applies only while the mouse is over the button.
    if (isMouseOver)
        colour = colour.brighter (isButtonDown ? 0.2f : 0.03f);

    const auto w = getWidth(), h = getHeight();
    g.setColour (colour);
    g.fillRect (0, 0, w, h);
    g.setColour (UiColours::black);
    g.drawRect (0, 0, w, h, 1);

    getLookAndFeel().drawButtonText (g, *this, isMouseOver, isButtonDown);

    if (cornerText.isNotEmpty())
    {
        // The same colour the look gives the button text.
        g.setColour (findColour (getToggleState() ? textColourOnId : textColourOffId)
                         .withMultipliedAlpha (isEnabled() ? 1.0f : 0.5f));
        // The size follows the height: a button 30 px high gets corner text of size 10.
        g.setFont ((float) (h / 3));
        // The button's own corner: a partial repaint's clip area would put
        // the text in the corner of that area instead.
        g.drawText (cornerText, getLocalBounds().withTrimmedRight (3).withTrimmedBottom (1),
                    juce::Justification::bottomRight, true);
    }
}

void FlatButton::mouseDown (const juce::MouseEvent& e)
{
    if (e.mods.isLeftButtonDown())
        juce::TextButton::mouseDown (e);
}

void FlatButton::mouseUp (const juce::MouseEvent& e)
{
    // JUCE still lists the released button in a mouseUp event's modifiers, so this test matches
    // the one in mouseDown.
    if (e.mods.isLeftButtonDown())
        juce::TextButton::mouseUp (e);
}
