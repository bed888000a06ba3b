/*
 * Draws the rows of the plug-in list and turns clicks into picks. A text row ends the call-out
 * box's modal state and stays selected as the choice, while a grid row leaves picking to its grid,
 * whose change messages go straight to the tree. The grid is built on request and belongs to the
 * tree view, so the row only watches it. Width flows down from the tree, and the height needed
 * flows back up through the row.
 */
#include "ui/plugins/PluginGrid.h"
#include "ui/plugins/PluginListTree.h"
#include "ui/toolkit/looks/ReadableInk.h"

PluginListTree::PluginListFolder::PluginListFolder (const juce::String& folderName) : FolderItem (folderName)
{
    contextMenuDisabled = true;
}

void PluginListTree::PluginListFolder::paintItem (juce::Graphics& g, int width, int height)
{
    g.fillAll (juce::Colour (isSelected() ? selectedRowColour : rowColour));
    g.setColour (juce::Colour (lineColour));
    // Rows are 22 pixels high, so y 21 is the bottom pixel line.
    g.fillRect (0, 21, width, 1);

    g.setColour (juce::Colours::black);
    g.setFont ((float) (getItemHeight() - 4));
    g.drawText (name, 23, 0, juce::jmax (0, width - 23 - 2), height, juce::Justification::centredLeft, true);
    paintOpenCloseMark (g);
}

//==============================================================================
PluginListTree::PluginListItem::PluginListItem (const juce::PluginDescription& d) : description (d)
{
}

void PluginListTree::PluginListItem::pickPlugin()
{
    // The row stays selected: that is where the chooser finds the choice.
    if (auto* tree = getOwnerView())
        PluginListTree::closeCallOutBox (*tree, 0);
}

void PluginListTree::PluginListItem::paintItem (juce::Graphics& g, int width, int height)
{
    // The tree view has filled the row already, in its selected colour or its
    // background; the name takes whichever ink reads there.
    auto ink = juce::Colours::white;

    if (auto* tree = getOwnerView())
        ink = ReadableInk::on (tree->findColour (isSelected() ? juce::TreeView::selectedItemBackgroundColourId
                                                              : juce::TreeView::backgroundColourId));

    g.setColour (ink);
    g.setFont (16.0f);
    g.drawText (description.descriptiveName, 5, 0, juce::jmax (0, width - 5), height, juce::Justification::centredLeft, true);
}

void PluginListTree::PluginListItem::itemClicked (const juce::MouseEvent&)
{
    pickPlugin();
}

//==============================================================================
PluginListTree::ThumbnailListItem::ThumbnailListItem() = default;

PluginListTree::ThumbnailListItem::~ThumbnailListItem()
{
    // The tree view deletes the grid only after this item has gone.
    if (grid != nullptr)
        grid->removeComponentListener (this);
}

void PluginListTree::ThumbnailListItem::addPlugin (const juce::PluginDescription& type)
{
    plugins.add (type);
}

PluginGrid* PluginListTree::ThumbnailListItem::getGrid() const noexcept
{
    return dynamic_cast<PluginGrid*> (grid.getComponent());
}

int PluginListTree::ThumbnailListItem::heightFor (const PluginGrid& g) const
{
    // At least one row is counted, so an empty grid still takes up space. With cells of 120, a
    // width of 500 gives 4 columns; 9 tiles then need (9 + 3) / 4 = 3 rows, 360 pixels.
    const auto columns = juce::jmax (1, g.getWidth() / juce::jmax (1, g.getCellWidth()));
    const auto rows = juce::jmax (1, (g.getNumCells() + columns - 1) / columns);
    return rows * g.getCellHeight();
}

int PluginListTree::ThumbnailListItem::getItemHeight() const
{
    if (auto* g = getGrid())
        return heightFor (*g);

    // Without a grid the last measured height stands in, or 200 before the first one was made.
    return storedHeight;
}

std::unique_ptr<juce::Component> PluginListTree::ThumbnailListItem::createItemComponent()
{
    auto* tree = getOwnerView();
    auto newGrid = std::make_unique<PluginGrid>();
    newGrid->setSize (tree != nullptr ? tree->getWidth() : ThumbnailListItem::cellSize, cellSize);
    newGrid->setCellSize (cellSize, cellSize);

    for (const auto& type : plugins)
        newGrid->addPlugin (type);

    // Listening starts after sizing and filling, so neither calls back into this half-prepared
    // row.
    newGrid->addComponentListener (this);

    if (auto* listTree = dynamic_cast<PluginListTree*> (tree))
        newGrid->addChangeListener (listTree);

    grid = newGrid.get();
    storedHeight = heightFor (*newGrid);
    return newGrid;
}

void PluginListTree::ThumbnailListItem::componentMovedOrResized (juce::Component& component, bool, bool wasResized)
{
    auto* g = dynamic_cast<PluginGrid*> (&component);

    if (! wasResized || g == nullptr)
        return;

    const auto height = heightFor (*g);

    if (height != storedHeight)
    {
        // Stored before the tree is told: the layout this sets off asks for the height again, and
        // a resize that leaves it equal ends the exchange here.
        storedHeight = height;
        treeHasChanged();
    }
}
