#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// What the two template dialogs share.
namespace templatedialogs
{
inline void setUpLabel (juce::Label& label, float fontHeight, juce::Rectangle<int> bounds)
{
    label.setFont (juce::Font (fontHeight, juce::Font::plain));
    label.setJustificationType (juce::Justification::centredLeft);
    label.setEditable (false, false, false);
    label.setColour (juce::TextEditor::textColourId, juce::Colours::black);
    label.setColour (juce::TextEditor::backgroundColourId, juce::Colour());
    label.setBounds (bounds);
}

// Ends the dialog the content is shown in.
inline void endModal (juce::Component& content, int result)
{
    if (auto* top = content.getTopLevelComponent())
        top->exitModalState (result);
}
} // namespace templatedialogs
