/*
 * Builds and dresses the plain widgets of the cue pages in two ways. The make functions hand back
 * a new widget that the caller owns and still has to place, for which addAt serves; the set-up
 * functions dress a widget the page already holds. Nothing is kept here between calls.
 */
#include "ui/cues/pages/CuePageWidgets.h"

namespace cuepages
{
std::unique_ptr<juce::Label> makeLabel (const juce::String& text)
{
    auto label = std::make_unique<juce::Label> ("new label", text);
    label->setFont (juce::Font (15.0f, juce::Font::plain).withTypefaceStyle ("Regular"));
    label->setJustificationType (juce::Justification::centredLeft);
    label->setEditable (false, false, false);
    return label;
}

std::unique_ptr<juce::TextEditor> makeLineEditor (const juce::String& name)
{
    auto editor = std::make_unique<juce::TextEditor> (name);
    editor->setMultiLine (false);
    // Return is then reported to the editor's listeners instead of going into the text.
    editor->setReturnKeyStartsNewLine (false);
    editor->setReadOnly (false);
    editor->setScrollbarsShown (true);
    editor->setCaretVisible (true);
    editor->setPopupMenuEnabled (true);
    return editor;
}

std::unique_ptr<juce::ComboBox> makeCombo (const juce::String& name, const juce::String& textWhenNothingSelected)
{
    auto combo = std::make_unique<juce::ComboBox> (name);
    combo->setEditableText (false);
    combo->setJustificationType (juce::Justification::centredLeft);
    combo->setTextWhenNothingSelected (textWhenNothingSelected);
    // Appears in the opened list when it has no items; the closed box still shows the text for
    // nothing selected.
    combo->setTextWhenNoChoicesAvailable ("(no choices)");
    return combo;
}
void addAt (juce::Component& parent, juce::Component& child, juce::Rectangle<int> bounds)
{
    // The parent does not take ownership: a widget from a make function must be kept by the
    // caller, or it leaves the page when its pointer goes.
    parent.addAndMakeVisible (child);
    child.setBounds (bounds);
}

void setUpLabel (juce::Label& label, const juce::String& componentName, const juce::String& text)
{
    label.setName (componentName);
    label.setText (text, juce::dontSendNotification);
    label.setFont (juce::Font (15.0f, juce::Font::plain).withTypefaceStyle ("Regular"));
    label.setJustificationType (juce::Justification::centredLeft);
    label.setEditable (false, false, false);
    label.setColour (juce::Label::textColourId, juce::Colours::white);
    // A label hands its text editor colours to the editor it opens, so these two matter only if a
    // page makes the label editable later.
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
    // The combo keeps a bare pointer, so the listener must outlive it or be removed first.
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
} // namespace cuepages
