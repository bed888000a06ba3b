#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// An editable table cell: a single click selects the table's row (the press
// goes on to the parent), a double click edits the text, and leaving the
// editor keeps what was typed. White text; black text on white in the editor.
// Message thread.
class tableEditLabel : public juce::Label
{
public:
    tableEditLabel();
    ~tableEditLabel() override;

    void mouseDown (const juce::MouseEvent&) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (tableEditLabel)
};
