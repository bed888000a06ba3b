#include "ui/toolkit/ColourPalettePicker.h"

#include "ui/toolkit/looks/UiColours.h"

ColourPalettePicker::ColourPickerButton::ColourPickerButton()
    : juce::Button ("pickerButton")
{
}

void ColourPalettePicker::ColourPickerButton::setColour (juce::Colour newColour)
{
    colour = newColour;
    repaint();
}

void ColourPalettePicker::ColourPickerButton::paintButton (juce::Graphics& g, bool, bool)
{
    g.fillAll (colour);
}

ColourPalettePicker::ColourPalettePicker (int numColumns, int numRows)
{
    setGridSize (numColumns, numRows);
}

ColourPalettePicker::~ColourPalettePicker() = default;

void ColourPalettePicker::setGridSize (int numColumns, int numRows)
{
    columns = juce::jmax (1, numColumns);
    rows = juce::jmax (1, numRows);
    const auto count = juce::jmax (0, numColumns * numRows);

    buttons.clear();

    for (int i = 0; i < count; ++i)
    {
        auto* button = buttons.add (new ColourPickerButton());
        button->setColour (UiColours::baseRed.withHue ((float) (i + 1) / (float) (count + 1)).withSaturation (0.8f));
        button->addListener (this);
        addAndMakeVisible (button);
    }

    resized();
}

void ColourPalettePicker::resized()
{
    const auto cellWidth = getWidth() / columns;
    const auto cellHeight = getHeight() / rows;

    for (int i = 0; i < buttons.size(); ++i)
        buttons[i]->setBounds (cellWidth * (i % columns), cellHeight * (i / columns), cellWidth, cellHeight);
}

void ColourPalettePicker::buttonClicked (juce::Button* button)
{
    if (auto* colourButton = dynamic_cast<ColourPickerButton*> (button); colourButton != nullptr && buttons.contains (colourButton))
    {
        selectedColour = colourButton->getColour();
        sendChangeMessage();
    }
}
