#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// A grid of colour buttons, one hue each, spread evenly round the colour wheel
// from the base red (red itself left out). A click selects that button's colour
// and sends a change message (asynchronously). The chain dialogs use 4 x 4.
// Message thread.
class ColourPalettePicker : public juce::Component,
                            public juce::ChangeBroadcaster,
                            public juce::Button::Listener
{
public:
    class ColourPickerButton : public juce::Button
    {
    public:
        ColourPickerButton();

        void setColour (juce::Colour);
        juce::Colour getColour() const noexcept { return colour; }

        using juce::Button::setColour;

    protected:
        void paintButton (juce::Graphics&, bool isMouseOver, bool isButtonDown) override;

    private:
        juce::Colour colour;
    };

    ColourPalettePicker (int columns, int rows);
    ~ColourPalettePicker() override;

    // Rebuilds the buttons: columns x rows of them, as passed (none when that
    // is 0 or less); the layout uses at least one column and one row.
    void setGridSize (int columns, int rows);

    // Transparent black until a colour has been clicked.
    juce::Colour getSelectedColour() const noexcept { return selectedColour; }

    int getNumButtons() const noexcept { return buttons.size(); }
    ColourPickerButton* getButton (int index) const noexcept { return buttons[index]; }

    void resized() override;
    void buttonClicked (juce::Button*) override;

private:
    juce::Colour selectedColour;
    juce::OwnedArray<ColourPickerButton> buttons;
    int columns = 1;
    int rows = 1;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ColourPalettePicker)
};
