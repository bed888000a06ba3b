#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

// The program's vector drawings, compiled in from the SVG files of
// src/resources/icons and looked up by file name without ".svg"
// ("title-close", "alert-warning", "power", ...). Message thread.
namespace Icons
{
// A fresh drawable for the named icon, or null when there is no such icon:
// a copy of the one parsed at the first request for that name.
std::unique_ptr<juce::Drawable> create (const juce::String& name);

// A fresh drawable for the named icon with its white drawn in the colour
// instead (a green eye for an open editor), or null when there is no such icon.
std::unique_ptr<juce::Drawable> createInColour (const juce::String& name, juce::Colour);

// The parsed icon itself, to be copied (IconButton::setImages copies what it
// is given); null when there is no such icon. Valid until shut-down.
const juce::Drawable* get (const juce::String& name);

// The named icon drawn to fit an ARGB image of the given size (transparent
// where the drawing leaves it); an empty image when there is no such icon.
juce::Image createImage (const juce::String& name, int width, int height);

// The names of all compiled-in icons.
juce::StringArray getNames();
} // namespace Icons
