#include "ui/toolkit/TableEditLabel.h"

#include "ui/toolkit/looks/UiColours.h"

tableEditLabel::tableEditLabel()
{
    setFont (13.0f);
    setEditable (false, true, false);
    setColour (juce::Label::textColourId, UiColours::white);
    setColour (juce::TextEditor::highlightColourId, UiColours::white);
    setColour (juce::TextEditor::highlightedTextColourId, UiColours::black);

    // The label hands these on to its editor, where they override the
    // editor's own colours from the look. The editor sits on the look's grey
    // editing background, so the text is white, and black where the white
    // highlight marks it.
    for (int id : { (int) juce::TextEditor::textColourId, (int) juce::Label::textWhenEditingColourId })
        setColour (id, UiColours::white);

    for (int id : { (int) juce::TextEditor::focusedOutlineColourId, (int) juce::Label::outlineWhenEditingColourId })
        setColour (id, juce::Colour (0xff808080));
}

tableEditLabel::~tableEditLabel() = default;

void tableEditLabel::mouseDown (const juce::MouseEvent& e)
{
    if (auto* parent = getParentComponent())
        parent->mouseDown (e.getEventRelativeTo (parent));
}

tableEditLabel* tableEditLabel::forCell (juce::Component* existing, juce::Label::Listener* listener, int rowNumber,
                                         int columnIdNumber, bool selected)
{
    auto* label = dynamic_cast<tableEditLabel*> (existing);

    if (label == nullptr)
    {
        delete existing;
        label = new tableEditLabel();
        label->addListener (listener);
    }

    label->setCell (rowNumber, columnIdNumber);
    label->setColour (juce::Label::textColourId, selected ? UiColours::black : UiColours::white);
    return label;
}
