#pragma once

#include "ui/controllers/EditorLabels.h"
#include "ui/cues/CueTimeEditors.h"

// The widgets of the controller settings panels look alike: single-line text
// fields and device choices; their labels are styleEditorLabel's. Message thread.
namespace settingsWidgets
{
// The program's single-line field, with its first text.
inline void setUpField (juce::TextEditor& field, const juce::String& text = {})
{
    setUpCueTextField (field);
    field.setText (text, juce::dontSendNotification);
}

inline void setUpDeviceCombo (juce::ComboBox& box)
{
    box.setEditableText (false);
    box.setJustificationType (juce::Justification::centredLeft);
    box.setTextWhenNothingSelected ({});
    box.setTextWhenNoChoicesAvailable (TRANS ("(no choices)"));
}
} // namespace settingsWidgets
