/*
 * Keeps the cells as the grid's child components, so the child list is the cell list and a cell's
 * index is its place in it. Adding a cell starts the timer again from cell 0, and each tick lets
 * one cell look for its picture until the index runs past the end. Mouse releases on the cells
 * arrive here through a mouse listener and set the choice.
 */
#include "ui/plugins/PluginGrid.h"

#include "ui/toolkit/looks/UiColours.h"

PluginGrid::PluginGrid()
{
    setOpaque (true);
}

PluginGrid::~PluginGrid()
{
    stopTimer();
    clearPlugins();
}

void PluginGrid::addPlugin (const juce::PluginDescription& description)
{
    auto* cell = new PluginGridCell (description);
    addAndMakeVisible (cell);
    cell->addMouseListener (this, false);
    // The new cell takes its place now, not only at the grid's next resize.
    resized();
    startThumbnailLoading();
}

void PluginGrid::startThumbnailLoading()
{
    nextThumbnail = 0;
    startTimer (thumbnailIntervalMs);
}

void PluginGrid::clearPlugins()
{
    clearChoice();

    // Runs backwards because deleting a child removes it from the list the loop is indexing.
    for (int i = getNumChildComponents(); --i >= 0;)
        delete getChildComponent (i);
}

PluginGrid::PluginGridCell* PluginGrid::getCell (int index) const
{
    return dynamic_cast<PluginGridCell*> (getChildComponent (index));
}

void PluginGrid::timerCallback()
{
    if (nextThumbnail >= getNumCells())
    {
        stopTimer();
        return;
    }

    if (auto* cell = getCell (nextThumbnail))
        cell->loadThumbnail();

    ++nextThumbnail;
}

void PluginGrid::paint (juce::Graphics& g)
{
    g.fillAll (UiColours::panelBackground);
}

void PluginGrid::mouseUp (const juce::MouseEvent& e)
{
    if (auto* cell = dynamic_cast<PluginGridCell*> (e.eventComponent); cell != nullptr && cell->getParentComponent() == this)
    {
        chosen = std::make_unique<juce::PluginDescription> (cell->getDescription());
        hasChoice = true;
        sendChangeMessage();
        return;
    }

    if (e.eventComponent == this)
        clearChoice();
}
