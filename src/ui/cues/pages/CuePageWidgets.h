#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

// The widgets the cue pages share, set up alike so every page reads the same.
// Message thread.
namespace cuepages
{
// A fixed label: 15-point plain "Regular" text, centred-left, not editable,
// named "new label".
std::unique_ptr<juce::Label> makeLabel (const juce::String& text);

// A one-line text editor named as given: Return does not break the line;
// scroll bars, caret and pop-up menu on.
std::unique_ptr<juce::TextEditor> makeLineEditor (const juce::String& name);

// A combo named as given, its text not editable, centred-left, showing the
// text when nothing is selected and "(no choices)" when empty.
std::unique_ptr<juce::ComboBox> makeCombo (const juce::String& name, const juce::String& textWhenNothingSelected = {});
// Adds the child, visible, at fixed bounds: most pages lay out once.
void addAt (juce::Component& parent, juce::Component& child, juce::Rectangle<int> bounds);

// A caption named as given: 15-point regular white text, centred-left, not
// editable.
void setUpLabel (juce::Label&, const juce::String& componentName, const juce::String& text);

// The processor combo "comboPlugin": not editable, centred-left, empty while
// nothing is selected.
void setUpProcessorCombo (juce::ComboBox&, juce::ComboBox::Listener*);

// A toggle button with white text that the page listens to.
void setUpToggle (juce::ToggleButton&, const juce::String& componentName, const juce::String& text,
                  juce::Button::Listener*);
} // namespace cuepages
