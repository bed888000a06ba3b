/*
 * Draws a section bar with a title label over a rounded gradient. The constructor prepares the
 * label, setTitle() replaces text and colour, and paint() uses whichever colour was set last.
 */
#include "ui/panels/IOBandSeperator.h"

IOBandSeperator::IOBandSeperator (const juce::String& title)
{
    titleLabel.setName ("labelTitle");
    titleLabel.setText (title, juce::dontSendNotification);
    titleLabel.setFont (juce::Font (13.0f, juce::Font::plain).withTypefaceStyle ("Regular"));
    titleLabel.setJustificationType (juce::Justification::centredLeft);
    titleLabel.setEditable (false, false, false);
    titleLabel.setColour (juce::Label::textColourId, juce::Colour (0xff000000));
    titleLabel.setColour (juce::TextEditor::textColourId, juce::Colour (0xff000000));
    titleLabel.setColour (juce::TextEditor::backgroundColourId, juce::Colour (0x00000000));
    addAndMakeVisible (titleLabel);

    setSize (600, 16);
}

IOBandSeperator::~IOBandSeperator() = default;

void IOBandSeperator::setTitle (const juce::String& text, juce::Colour colour)
{
    titleLabel.setText (text, juce::dontSendNotification);
    barColour = colour;
}

void IOBandSeperator::paint (juce::Graphics& g)
{
    const auto bounds = getLocalBounds().toFloat();
    // The gradient runs down over 48 px, so a bar 16 px high shows only its first third, from the
    // plain colour to slightly lighter.
    g.setGradientFill (juce::ColourGradient (barColour, 0.0f, 0.0f, barColour.brighter (0.1f), 0.0f, 48.0f, false));
    g.fillRoundedRectangle (bounds, 3.0f);
    g.setColour (juce::Colour (0xff000000));
    g.drawRoundedRectangle (bounds, 3.0f, 1.0f);
}

void IOBandSeperator::resized()
{
    // The label keeps this size however wide the bar is.
    titleLabel.setBounds (6, 0, 150, 16);
}
