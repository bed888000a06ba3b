#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// How the cue editor's pages look on a dark stage: the panels' grey ground
// and white captions, whose contrast reads from the back of the room.
// Message thread.

// Paints a page's ground.
void fillCuePageGround (juce::Graphics&);

// Makes the label a caption of the page at the bounds: plain ("Regular") type
// of that height, centred left, not editable, white on no background.
void setUpCuePageLabel (juce::Component& page, juce::Label&, const juce::String& text, juce::Rectangle<int> bounds,
                        float fontHeight = 15.0f);
