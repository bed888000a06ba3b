#pragma once

#include <juce_graphics/juce_graphics.h>

// Painters shared by every list of the program, so that all rows look alike.
// A colour given as transparent black (juce::Colour()) means "none given".
// Message thread.

// One text row: the background when given; a selected row is covered with
// the selection colour (at half alpha over a given background) and always has
// black text; an unselected row has the given text colour, or white. The text
// is fitted into the row from the indent on, squeezed down to 80 % before it
// is cut. The row number is there for the list models' signature only.
void paintListRow (const juce::String& text, int rowNumber, juce::Graphics&, int width, int height,
                   bool selected, juce::Colour background, juce::Colour textColour, int indent);

// The background of a row of the device, channel and known-plug-in lists,
// with a black line along its bottom edge; leaves the colour set to white.
void paintListRowBackground (juce::Graphics&, int width, int height, bool selected);

// The font and text colour for a row painted on paintListRowBackground.
void setListRowTextStyle (juce::Graphics&, bool selected);
