/*
 * Stands in for a list's own row: mouse events go to the owning list and its model under the
 * stored row number, and a drag starts from the row itself. The setters store state that paint
 * turns into colours, so the row number and flags must be current before the row is shown or
 * clicked.
 */
#include "ui/toolkit/lists/DraggableListBoxItem.h"

#include "ui/toolkit/lists/ListRowPainters.h"
#include "ui/toolkit/looks/ReadableInk.h"
#include "ui/toolkit/looks/UiColours.h"

DraggableListBoxItem::DraggableListBoxItem (juce::ListBox& ownerList)
    : owner (ownerList)
{
}

DraggableListBoxItem::~DraggableListBoxItem() = default;

void DraggableListBoxItem::setSelected (bool shouldBeSelected)
{
    // Refreshing a row with the state it already has costs no repaint.
    if (selected != shouldBeSelected)
    {
        selected = shouldBeSelected;
        repaint();
    }
}

void DraggableListBoxItem::setHighlighted (bool shouldBeHighlighted)
{
    if (highlighted != shouldBeHighlighted)
    {
        highlighted = shouldBeHighlighted;
        repaint();
    }
}

void DraggableListBoxItem::setActive (bool shouldBeActive)
{
    if (active != shouldBeActive)
    {
        active = shouldBeActive;
        repaint();
    }
}

void DraggableListBoxItem::paint (juce::Graphics& g)
{
    // Active wins over highlighted: the pink is what must catch the eye on stage.
    const auto background = active ? UiColours::attention : highlighted ? UiColours::buttonOn : juce::Colour();
    // White would not read on the blue or the pink: the ink follows them.
    const auto ink = background.isTransparent() ? juce::Colour() : ReadableInk::on (background);
    paintListRow (getItemText(), row, g, getWidth(), getHeight(), selected, background, ink, 3);
}

void DraggableListBoxItem::mouseDown (const juce::MouseEvent& e)
{
    // The selection changes before the model hears of the click, so the model sees the new one.
    // Passing false lets a plain press on an already selected row keep a multiple selection, ready
    // to be dragged.
    owner.selectRowsBasedOnModifierKeys (row, e.mods, false);

    if (auto* model = owner.getModel())
        model->listBoxItemClicked (row, e);
}

void DraggableListBoxItem::mouseUp (const juce::MouseEvent& e)
{
    owner.selectRowsBasedOnModifierKeys (row, e.mods, true);
}

void DraggableListBoxItem::mouseDoubleClick (const juce::MouseEvent& e)
{
    if (auto* model = owner.getModel())
        model->listBoxItemDoubleClicked (row, e);
}

void DraggableListBoxItem::mouseDrag (const juce::MouseEvent&)
{
    // Drag events keep coming while the pointer moves; the test lets the first one start the drag.
    // With an empty image the framework shows a snapshot of this row, and true lets the drag leave
    // the window.
    if (! isDragAndDropActive())
        startDragging (getDragDescription(), this, juce::ScaledImage(), true);
}
