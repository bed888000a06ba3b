#include "ui/cues/pages/CuePageWidgets.h"

namespace cuePageWidgets
{
void setUpLabel (juce::Label& label, const juce::String& componentName, const juce::String& text)
{
    label.setName (componentName);
    label.setText (text, juce::dontSendNotification);
    label.setFont (juce::Font (15.0f, juce::Font::plain).withTypefaceStyle ("Regular"));
    label.setJustificationType (juce::Justification::centredLeft);
    label.setEditable (false, false, false);
    label.setColour (juce::Label::textColourId, juce::Colours::white);
    label.setColour (juce::TextEditor::textColourId, juce::Colours::black);
    label.setColour (juce::TextEditor::backgroundColourId, juce::Colour (0x00000000));
}

void setUpProcessorCombo (juce::ComboBox& combo, juce::ComboBox::Listener* listener)
{
    combo.setName ("comboPlugin");
    combo.setEditableText (false);
    combo.setJustificationType (juce::Justification::centredLeft);
    combo.setTextWhenNothingSelected ({});
    combo.setTextWhenNoChoicesAvailable ("(no choices)");
    combo.addListener (listener);
}

void setUpToggle (juce::ToggleButton& toggle, const juce::String& componentName, const juce::String& text,
                  juce::Button::Listener* listener)
{
    toggle.setName (componentName);
    toggle.setButtonText (text);
    toggle.setColour (juce::ToggleButton::textColourId, juce::Colours::white);
    toggle.addListener (listener);
}
} // namespace cuePageWidgets
