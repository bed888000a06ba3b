#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Holds an "on" and an "off" drawing for indicator lights; subclasses decide
// when and how each is painted.
class DrawableMeter : public juce::Component
{
public:
    DrawableMeter() = default;
    ~DrawableMeter() override = default;

    // Keeps copies: the caller keeps its own drawables. Null removes an image.
    void setImages (const juce::Drawable* onImage, const juce::Drawable* offImage);

protected:
    std::unique_ptr<juce::Drawable> onImage, offImage;

private:
    JUCE_DECLARE_NON_COPYABLE (DrawableMeter)
};
