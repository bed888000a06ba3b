#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// A container that arranges all its children in equal cells, in child order,
// and lets the user reorder them by dragging one cell onto another. The cells
// start their drags themselves, through the grid as drag-and-drop container,
// with the description "GridDrag". The grid draws nothing and owns none of its
// children. Message thread.
class GridLayout : public juce::Component,
                   public juce::DragAndDropContainer,
                   public juce::DragAndDropTarget
{
public:
    GridLayout();
    ~GridLayout() override;

    // Values of 0 or less keep the current one (so a caller can change one side).
    void setCellSize (int width, int height);
    void setCellWidth (int width);
    void setCellHeight (int height);
    int getCellWidth() const noexcept { return cellWidth; }
    int getCellHeight() const noexcept { return cellHeight; }

    // Fill a column top to bottom, then the next; there is no way back.
    void setColumnsFirst();
    bool isColumnsFirst() const noexcept { return columnsFirst; }

    // The height that shows every child, filling rows, at the present width;
    // the width that shows every child, filling columns, at the present height.
    // Never less than one cell.
    int getRequiredHeight() const;
    int getRequiredWidth() const;

    // Called after a drag has moved the child at oldIndex to newIndex.
    virtual void itemMoved (int oldIndex, int newIndex);

    void resized() override;
    void paint (juce::Graphics&) override {}

    bool isInterestedInDragSource (const SourceDetails&) override;
    void itemDropped (const SourceDetails&) override;

    static const juce::String dragDescription;

private:
    int cellWidth = 100;
    int cellHeight = 100;
    bool columnsFirst = false;

    int columnCount() const noexcept;
    int rowCount() const noexcept;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GridLayout)
};
