#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The controller editor's labels: the "Regular" face at the given height, not
// editable, and when edited after all black text on a transparent field.
// Message thread.
inline void styleEditorLabel (juce::Label& label, float height, juce::Justification justification = juce::Justification::centredLeft)
{
    label.setFont (juce::Font (height, juce::Font::plain).withTypefaceStyle ("Regular"));
    label.setJustificationType (justification);
    label.setEditable (false, false, false);
    label.setColour (juce::TextEditor::textColourId, juce::Colours::black);
    label.setColour (juce::TextEditor::backgroundColourId, juce::Colours::transparentBlack);
}
