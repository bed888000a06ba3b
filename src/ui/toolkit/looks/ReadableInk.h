#pragma once

#include <juce_graphics/juce_graphics.h>

// Text and symbols must stay readable on whatever the palette puts behind
// them. The palette stays as it is; the ink is chosen per background.
namespace ReadableInk
{
// The contrast ratio of two opaque colours, 1 (none) to 21 (black on white),
// from their relative luminance.
double contrastRatio (juce::Colour, juce::Colour);

// Black or white, whichever stands out more on the background: never below
// 4.58:1 against any opaque colour.
juce::Colour on (juce::Colour background);
} // namespace ReadableInk
