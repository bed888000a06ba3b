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

    // The table cell the label shows, so that its listener knows which row an
    // edit belongs to; -1 until set.
    void setCell (int rowNumber, int columnIdNumber) noexcept
    {
        row = rowNumber;
        columnId = columnIdNumber;
    }

    int getRow() const noexcept { return row; }
    int getColumnId() const noexcept { return columnId; }

    // A table model's editor for a cell: the existing component when it is
    // such a label, otherwise a new one (the other is deleted) that tells the
    // listener of its edits. Set to the cell and to the row's text colour
    // (black on a selected row, else white); the text is the caller's.
    static tableEditLabel* forCell (juce::Component* existing, juce::Label::Listener*, int row, int columnId, bool selected);

private:
    int row = -1, columnId = -1;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (tableEditLabel)
};
