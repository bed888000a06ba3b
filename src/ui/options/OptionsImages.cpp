/*
 * Draws the option pages' small pictures in code and shares them through JUCE's image cache,
 * redrawing one when the cache no longer holds it.
 */
#include "ui/options/OptionsImages.h"

namespace
{
// Hash codes under which the pictures are cached; any values no file loaded
// through the cache would produce.
constexpr juce::int64 tickHash = 0x4b735469636b3133;
constexpr juce::int64 buttonHashBase = 0x4b73446576427430;

// The hash alone identifies a picture: size and drawing code are not part of the key, so each
// different picture needs its own hash.
juce::Image cached (juce::int64 hash, int size, const std::function<void (juce::Graphics&)>& draw)
{
    auto image = juce::ImageCache::getFromHashCode (hash);

    if (image.isValid())
        return image;

    image = juce::Image (juce::Image::ARGB, size, size, true);
    {
        // The inner block ends the graphics context, which completes the drawing before the image
        // is shared.
        juce::Graphics g (image);
        draw (g);
    }
    juce::ImageCache::addImageToCache (image, hash);
    return image;
}
} // namespace

juce::Image OptionsImages::getTick()
{
    return cached (tickHash, 13, [] (juce::Graphics& g)
    {
        juce::Path tick;
        tick.startNewSubPath (1.5f, 7.0f);
        tick.lineTo (5.0f, 10.5f);
        tick.lineTo (11.5f, 2.5f);
        g.setColour (juce::Colour (0xff3ed35a));
        g.strokePath (tick, juce::PathStrokeType (2.4f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    });
}

juce::Image OptionsImages::getDeviceButton (bool add, bool mouseOver)
{
    // Gives the four variants separate keys: remove is +0, or +1 under the mouse; add is +2, or
    // +3.
    const auto hash = buttonHashBase + (add ? 2 : 0) + (mouseOver ? 1 : 0);

    return cached (hash, 21, [add, mouseOver] (juce::Graphics& g)
    {
        const auto disc = add ? juce::Colour (0xff2e8b3a) : juce::Colour (0xffb83232);
        g.setColour (mouseOver ? disc.brighter (0.35f) : disc);
        g.fillEllipse (0.5f, 0.5f, 20.0f, 20.0f);
        g.setColour (juce::Colours::white);
        // Centred in the 21 pixels: 5 + 11 + 5 across and 9 + 3 + 9 down.
        g.fillRect (5.0f, 9.0f, 11.0f, 3.0f);

        if (add)
            g.fillRect (9.0f, 5.0f, 3.0f, 11.0f);
    });
}

void OptionsImages::setDeviceButtonImages (juce::ImageButton& button, bool add)
{
    // The button keeps its own bounds. The empty last image makes JUCE show the mouse-over picture
    // while pressed.
    button.setImages (false, false, true,
                      getDeviceButton (add, false), 1.0f, juce::Colours::transparentBlack,
                      getDeviceButton (add, true), 1.0f, juce::Colours::transparentBlack,
                      {}, 1.0f, juce::Colours::transparentBlack);
}
