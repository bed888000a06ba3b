/*
 * Weighs black and white ink against a background by relative luminance and returns the stronger
 * contrast.
 */
#include "ui/toolkit/looks/ReadableInk.h"

#include <cmath>

namespace
{
double relativeLuminance (juce::Colour c)
{
    auto linear = [] (juce::uint8 channel)
    {
        const auto v = channel / 255.0;
        return v <= 0.03928 ? v / 12.92 : std::pow ((v + 0.055) / 1.055, 2.4);
    };

    return 0.2126 * linear (c.getRed()) + 0.7152 * linear (c.getGreen()) + 0.0722 * linear (c.getBlue());
}
} // namespace

double ReadableInk::contrastRatio (juce::Colour a, juce::Colour b)
{
    const auto la = relativeLuminance (a), lb = relativeLuminance (b);
    return (juce::jmax (la, lb) + 0.05) / (juce::jmin (la, lb) + 0.05);
}

juce::Colour ReadableInk::on (juce::Colour background)
{
    const auto black = juce::Colours::black, white = juce::Colours::white;
    // Mid grey 128 has a luminance of 0.216, so black gives 5.3:1, white 3.9:1, and black wins. A
    // tie goes to white.
    return contrastRatio (background, black) > contrastRatio (background, white) ? black : white;
}
