#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// A flat text button with a black outline and an optional small text in its
// bottom-right corner (the view-set grid shows a short number there). Only the
// left mouse button presses it, so a right click can open a menu instead.
// Message thread.
class FlatButton : public juce::TextButton
{
public:
    FlatButton (const juce::String& componentName, const juce::String& buttonText, const juce::String& tooltip);
    ~FlatButton() override;

    void setCornerText (const juce::String&);
    const juce::String& getCornerText() const noexcept { return cornerText; }

    void paintButton (juce::Graphics&, bool isMouseOver, bool isButtonDown) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void resized() override {}

private:
    juce::String cornerText;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FlatButton)
};
