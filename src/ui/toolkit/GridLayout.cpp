/*
 * Derives each cell's place from the child's index in JUCE's child list, so the z-order doubles as
 * the layout order and no separate list is kept. Setters end in resized(), which does the whole
 * layout; a drop changes the child order first, reports it through itemMoved and then lays out
 * again. Nothing here reacts to children being added or removed, so resized() has to be called
 * after that.
 */
#include "ui/toolkit/GridLayout.h"

const juce::String GridLayout::dragDescription ("GridDrag");

GridLayout::GridLayout() = default;
GridLayout::~GridLayout() = default;

void GridLayout::setCellSize (int width, int height)
{
    if (width > 0)
        cellWidth = width;

    if (height > 0)
        cellHeight = height;

    resized();
}

void GridLayout::setCellWidth (int width)
{
    cellWidth = width;
    resized();
}

void GridLayout::setCellHeight (int height)
{
    cellHeight = height;
    resized();
}

void GridLayout::setColumnsFirst()
{
    columnsFirst = true;
    resized();
}

// A cell size of 0 can be set directly; it counts as one cell of 1 px rather
// than dividing by zero.
int GridLayout::columnCount() const noexcept
{
    return juce::jmax (1, getWidth() / juce::jmax (1, cellWidth));
}

int GridLayout::rowCount() const noexcept
{
    return juce::jmax (1, getHeight() / juce::jmax (1, cellHeight));
}

int GridLayout::getRequiredHeight() const
{
    const auto columns = columnCount();
    // Rounds up, so a part-filled last row counts: 7 children in 3 columns give (7 + 2) / 3 = 3
    // rows.
    const auto rows = juce::jmax (1, (getNumChildComponents() + columns - 1) / columns);
    return rows * cellHeight;
}

int GridLayout::getRequiredWidth() const
{
    const auto rows = rowCount();
    const auto columns = juce::jmax (1, (getNumChildComponents() + rows - 1) / rows);
    return columns * cellWidth;
}

void GridLayout::itemMoved (int, int) {}

void GridLayout::resized()
{
    // The 1 px offset keeps the first cell's outline off the grid's edge.
    if (columnsFirst)
    {
        const auto rows = rowCount();

        for (int i = 0; i < getNumChildComponents(); ++i)
            getChildComponent (i)->setBounds (cellWidth * (i / rows), cellHeight * (i % rows) + 1, cellWidth, cellHeight);
    }
    else
    {
        const auto columns = columnCount();

        for (int i = 0; i < getNumChildComponents(); ++i)
            getChildComponent (i)->setBounds (cellWidth * (i % columns) + 1, cellHeight * (i / columns), cellWidth, cellHeight);
    }
}

bool GridLayout::isInterestedInDragSource (const SourceDetails& details)
{
    return details.description.isString() && details.description.toString() == dragDescription;
}

void GridLayout::itemDropped (const SourceDetails& details)
{
    auto* dragged = details.sourceComponent.get();
    // Gives -1 for a component that is not a direct child, such as a cell dragged in from another
    // grid.
    const auto from = getIndexOfChildComponent (dragged);

    if (from < 0)
        return;

    // A drop on a cell's caption or icon counts as a drop on that cell.
    auto* target = getComponentAt (details.localPosition);

    while (target != nullptr && target != this && target->getParentComponent() != this)
        target = target->getParentComponent();

    // On bare grid the walk above stops at the grid itself, which is not its own child, so this
    // gives -1.
    const auto to = getIndexOfChildComponent (target);

    if (to < 0)
        return;

    // Moving back, the dragged cell takes the target's index and pushes the target up by one.
    // Moving forward, its removal shifts the later cells down, so it goes behind the target's
    // successor: from 1 to 3 it is put behind child 4 and ends at 3. A last target has no
    // successor, hence toFront, without taking the focus.
    if (to < from)
        dragged->toBehind (target);
    else if (to == getNumChildComponents() - 1 && to > from)
        dragged->toFront (false);
    else if (to > from)
        dragged->toBehind (getChildComponent (to + 1));

    // The child order is already new here, but the cells still have their old bounds.
    itemMoved (from, to);
    resized();
}
