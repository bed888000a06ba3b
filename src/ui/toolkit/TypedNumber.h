#pragma once

#include <juce_core/juce_core.h>

// Numbers typed into the panels' entries (gain read-outs, tempo, time
// signature, view-set numbers). Every entry reads through here, so that text
// the framework would read as NaN or infinity ("nan", "-inf", "1e999") counts
// like any other text without a number: it reads as 0, and the entry does
// what it does for 0 rather than mute a chain or stop the transport.
namespace TypedNumber
{
// The text's leading decimal number, trailing text ignored ("6dB" reads 6);
// 0 when there is none or when it is not finite.
double read (const juce::String& text);

// The text's leading whole number: optional blanks and sign, then digits;
// anything after them is ignored ("7.5" reads 7); 0 without digits. Beyond
// the range of int it stops at the nearest end.
int readWhole (const juce::String& text);
} // namespace TypedNumber
