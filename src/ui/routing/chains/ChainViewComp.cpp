/*
 * Puts the container of chain rows into a scrolling viewport and keeps two things in step: the
 * scroll position with the processor selection, and the container's width with the viewport and
 * its scroll bar. Both listeners are registered in the constructor and removed in the destructor,
 * so the selection must outlive this view.
 */
#include "ui/routing/chains/ChainViewComp.h"

#include "processors/chains/ProcessorChain.h"
#include "processors/plugins/pluginSelection.h"
#include "project/DataModule.h"

ChainViewComp::ChainViewComp (DataModule& data, ChainManager& chains)
    : dataModule (data), chainManager (chains), container (chains, data)
{
    addAndMakeVisible (viewport);
    viewport.setScrollBarThickness (scrollBarThickness);
    viewport.setViewedComponent (&container, false);
    container.setVisible (true);
    container.setSize (100, ChainsContainer::rowPitch);
    container.addComponentListener (this);

    dataModule.getProcessorSelection()->addChangeListener (this);
    setSize (600, 400);
}

ChainViewComp::~ChainViewComp()
{
    dataModule.getProcessorSelection()->removeChangeListener (this);
    container.removeComponentListener (this);
    viewport.setViewedComponent (nullptr, false);
}

void ChainViewComp::changeListenerCallback (juce::ChangeBroadcaster*)
{
    auto& selection = *dataModule.getProcessorSelection();

    // Only the first selected item counts; if it is not a chain, the cast gives null and the view
    // stays where it is.
    if (selection.getNumSelected() > 0)
        if (auto* chain = dynamic_cast<ProcessorChain*> (selection.getSelectedItem (0)))
            showChain (chain);
}

void ChainViewComp::showChain (const ProcessorChain* chain)
{
    if (chain == nullptr)
        return;

    const auto y = container.getChainRowY (chain);
    const auto top = viewport.getViewPositionY();
    const auto height = viewport.getViewHeight();

    // With a row pitch of 119 and a view 400 high at the top, row tops from 0 to 280 count as
    // visible: row 2 at 238 stays, row 3 at 357 is scrolled up.
    if (y >= top && y <= top + height - ChainsContainer::rowPitch - 1)
        return;

    viewport.setViewPosition (0, y);
}

void ChainViewComp::resized()
{
    viewport.setBounds (getLocalBounds().reduced (3));
    fitContainerWidth();
}

void ChainViewComp::fitContainerWidth()
{
    // Worked out here rather than read from the bar: the viewport may hear of
    // the container's new height only after this.
    const auto barShown = container.getHeight() > viewport.getHeight();
    const auto width = viewport.getWidth() - (barShown ? scrollBarThickness : 0);

    // The new width comes back through componentMovedOrResized; that second pass finds it matching
    // and stops.
    if (container.getWidth() != width)
        container.setBounds (container.getX(), container.getY(), width, container.getHeight());
}

void ChainViewComp::componentMovedOrResized (juce::Component&, bool, bool wasResized)
{
    // Scrolling moves the container without resizing it and needs no new width.
    if (wasResized)
        fitContainerWidth();
}

void ChainViewComp::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff1c1c20));
}
