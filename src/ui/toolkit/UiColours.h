#pragma once

#include <juce_graphics/juce_graphics.h>

// The program's colour set.
namespace UiColours
{
// Opaque pure red: the start of every new chain's colour, turned to another hue.
inline const juce::Colour baseRed { 0xffff0000 };
} // namespace UiColours
