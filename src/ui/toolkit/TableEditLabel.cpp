#include "ui/toolkit/TableEditLabel.h"

#include "ui/toolkit/looks/UiColours.h"

tableEditLabel::tableEditLabel()
{
    setFont (13.0f);
    setEditable (false, true, false);
    setColour (juce::Label::textColourId, UiColours::white);
    setColour (juce::TextEditor::highlightColourId, UiColours::white);

    // The label hands these on to its editor, where they would override the
    // editor's own colours from the look: black on white while editing.
    for (int id : { (int) juce::TextEditor::textColourId, (int) juce::Label::textWhenEditingColourId })
        setColour (id, UiColours::black);

    for (int id : { (int) juce::TextEditor::focusedOutlineColourId, (int) juce::Label::outlineWhenEditingColourId })
        setColour (id, juce::Colour (0xff808080));
}

tableEditLabel::~tableEditLabel() = default;

void tableEditLabel::mouseDown (const juce::MouseEvent& e)
{
    if (auto* parent = getParentComponent())
        parent->mouseDown (e.getEventRelativeTo (parent));
}
