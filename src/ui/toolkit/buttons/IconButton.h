#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The program's standard small button: its own coloured background (square,
// rounded or circular) with one of up to three drawings centred on it, and an
// optional caption (the button text). The framework's button already carries
// a settable tooltip. Message thread.
class IconButton : public juce::Button
{
public:
    enum ColourIds
    {
        backgroundColourId = 0x1014011,   // toggle state off
        backgroundOnColourId = 0x1014012, // toggle state on
    };

    IconButton (const juce::String& componentName, const juce::String& tooltip);
    ~IconButton() override;

    // Copies each drawing given; a null one keeps what that state had. The
    // caller keeps what it passed.
    void setImages (const juce::Drawable* normal, const juce::Drawable* down, const juce::Drawable* toggled);

    // Set by owners right after setImages.
    float minimumCornerSize = 3.0f;
    float imageMargin = 0.0f;
    bool roundShape = false;
    bool iconAboveText = false;
    // Only the icon is drawn: no background, no frame, never opaque (the
    // small insert buttons between plug-in boxes). Set before the size.
    bool noBackground = false;

    // Derived on every resize: a button over 30 px in both directions, or a
    // circular one, has a rounded shape and paints only part of its area.
    bool roundedCorners = false;

    juce::Drawable* getCurrentIcon() const noexcept { return currentIcon; }

    // The corner radius of the rounded shape at the button's present size.
    float getCornerRadius() const noexcept;

protected:
    void paintButton (juce::Graphics&, bool isMouseOver, bool isButtonDown) override;
    void buttonStateChanged() override;
    void resized() override;
    void enablementChanged() override;
    void colourChanged() override;
    void lookAndFeelChanged() override;

private:
    juce::Drawable* currentIcon = nullptr;
    std::unique_ptr<juce::Drawable> normalIcon, downIcon, toggledIcon;
    // The icons are drawn in white; on a background where white would not
    // stand out (the green "on" colour) their white becomes this ink.
    juce::Colour iconInk { juce::Colours::white };

    void updateIconInk();

    void placeIcon();
    void updateShape();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (IconButton)
};
