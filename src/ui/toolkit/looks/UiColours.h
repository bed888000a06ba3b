#pragma once

#include <juce_graphics/juce_graphics.h>

// The program's colour set. Every window paints with these directly; they never
// change at run time. Some share a value but stay apart because they serve
// different roles and may part later.
namespace UiColours
{
// Opaque pure red: the start of every new chain's colour, turned to another hue.
inline const juce::Colour baseRed { 0xffff0000 };
// Selected rows and tree items.
inline const juce::Colour selection { 0xffa9b3c2 };
// Docked side panels, plug-in header and grid, unlit meter segments, front tabs.
inline const juce::Colour panelBackground { 0xff3b3b3b };
// Window title bars and the highlighted menu-bar item.
inline const juce::Colour titleBar { 0xff464646 };
// Highlighted list rows and grid buttons.
inline const juce::Colour buttonOn { 0xff379bc0 };
// Everything on the input side: meters, pins, labels.
inline const juce::Colour input { 0xff25a7fc };
// Backgrounds of tree items.
inline const juce::Colour itemBackground { 0xff282828 };
// The green "on": lit meter segments, switched-on icon buttons.
inline const juce::Colour toggleOn { 0xff99eb3f };
// The pink "attention": active mute and bypass, alarms, the clip segment.
inline const juce::Colour attention { 0xffff097a };
// Dialog and option-page backgrounds, toolbars.
inline const juce::Colour dialogBackground { 0xff3b3b3b };
// Text and highlighted menu text.
inline const juce::Colour white { 0xffffffff };
// Outlines and text on light backgrounds.
inline const juce::Colour black { 0xff000000 };
// The main window and its content.
inline const juce::Colour windowBackground { 0xff151515 };
// Progress bars, ticked boxes, the third dot of the main window's title bar.
inline const juce::Colour accent { 0xff99eb3f };
// Everything on the output side: meters, pins, labels, orange buttons.
inline const juce::Colour output { 0xfffca525 };
// Behind audio-cue waveforms.
inline const juce::Colour waveformBackground { 0xff000000 };
} // namespace UiColours
