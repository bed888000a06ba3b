#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

// The messages that drive a Mackie Control Universal surface: its two-line
// display of 8 cells of 7 characters per row, the light rings around its
// encoders, and the four System Exclusive messages that wake it up.
//
// Pure functions, any thread (long messages allocate, so not the audio thread).
namespace mackie
{
constexpr int numStrips = 8;
constexpr int cellWidth = 7;
constexpr int lineWidth = numStrips * cellWidth;

enum Row
{
    topRow = 0,
    bottomRow = 1
};

// The cell of strip 0-7 on a row. Spaces are dropped and the text is cut to
// 6 characters, so a neighbouring cell always keeps one blank between.
juce::MidiMessage displayCell (int strip, int row, const juce::String& text);

// A whole row from its left end, padded with blanks to 56 characters; a
// longer text is sent whole and runs on into the next row.
juce::MidiMessage displayLine (int row, const juce::String& text);

// The ring of strip 0-7 lit to a value of 0 to 1 (0 to 11 segments).
juce::MidiMessage encoderRing (int strip, float value);

// Sent whenever the surface gets an output, in this order.
juce::Array<juce::MidiMessage> initialisationMessages();
} // namespace mackie
