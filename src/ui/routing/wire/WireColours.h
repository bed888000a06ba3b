#pragma once

#include <juce_graphics/juce_graphics.h>

// The wire view's own colours, beside the program's set.
namespace WireColours
{
// Behind the nodes, and around the graph in its viewport.
inline const juce::Colour background { 0xff1c1c20 };
// MIDI pins and MIDI wires.
inline const juce::Colour midi { 0xfff53fd6 };
// Audio wires.
inline const juce::Colour audio { 0xff65d7e7 };
// A node's body, and the body of a selected node.
inline const juce::Colour body { 0xffafafaf };
inline const juce::Colour selectedBody { 0xffd4d4d4 };
} // namespace WireColours
