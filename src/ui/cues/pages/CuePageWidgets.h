#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The widgets every cue page sets up alike. Message thread.
namespace cuePageWidgets
{
// A caption: 15-point regular font, centred-left, not editable.
void setUpLabel (juce::Label&, const juce::String& componentName, const juce::String& text);

// The processor combo "comboPlugin": not editable, centred-left, empty while
// nothing is selected.
void setUpProcessorCombo (juce::ComboBox&, juce::ComboBox::Listener*);

// A toggle button with white text that the page listens to.
void setUpToggle (juce::ToggleButton&, const juce::String& componentName, const juce::String& text,
                  juce::Button::Listener*);
} // namespace cuePageWidgets
