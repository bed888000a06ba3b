/*
 * Builds one row from a header and a viewport around the plug-in strip, and turns presses into a
 * selection and drops into calls on the chains. A chain comes in through the base class's
 * setProcessor, which calls updateContent here to hand it on to header and strip. A drop first
 * becomes an index among the strip's boxes, then goes to the chains as a transfer or a copy.
 */
#include "ui/routing/chains/ChainUiComp.h"

#include "processors/chains/ChainManager.h"
#include "processors/chains/ProcessorChain.h"
#include "processors/plugins/PluginContainer.h"
#include "processors/plugins/pluginSelection.h"
#include "project/DataModule.h"
#include "engine/AudioCore.h"

ChainUiComp::ChainUiComp (DataModule& data)
    : strip (data),
      dataModule (data),
      header (*data.getAudioCore()->getChainManager(), *data.getProcessorSelection())
{
    addAndMakeVisible (header);

    addAndMakeVisible (viewport);
    viewport.setScrollBarThickness (scrollBarThickness);
    // Only a horizontal bar: the rows scroll up and down in the view itself.
    viewport.setScrollBarsShown (false, true, false, false);
    // The strip is a member, so false keeps the viewport from deleting it.
    viewport.setViewedComponent (&strip, false);
    strip.setSize (20, 30);

    setOpaque (true);
    // A press anywhere on the header, not on its buttons, selects the chain.
    header.addMouseListener (this, false);
    setSize (rowWidth, rowHeight);
}

ChainUiComp::~ChainUiComp()
{
    header.removeMouseListener (this);
    viewport.setViewedComponent (nullptr, false);
}

void ChainUiComp::updateContent()
{
    header.setProcessor (chain);
    strip.setProcessor (chain);
    // Called by hand, since a new chain leaves the row's own size unchanged and no resize would
    // follow by itself.
    resized();
}

void ChainUiComp::mouseDown (const juce::MouseEvent&)
{
    if (chain != nullptr)
        dataModule.getProcessorSelection()->selectOnly (chain.get());
}

bool ChainUiComp::isInterestedInDragSource (const SourceDetails& details)
{
    // The source is a plug-in box, not a row, so boxes of this same chain pass too; itemDropped
    // tells the two cases apart.
    return details.description.toString() == ChainPlugBox::dragDescription && details.sourceComponent.get() != this;
}

int ChainUiComp::getDropIndex (juce::Point<int> positionInRow) const
{
    if (positionInRow.x < viewport.getX())
        return -1;

    // The conversion includes the scrolling: with the viewport at x 134 and the strip scrolled by
    // 50, a drop at 200 becomes 116. Box centres at 40 and 120 then give index 1.
    const auto x = strip.getLocalPoint (this, positionInRow).x;
    int index = 0;

    for (int i = 0; i < strip.getNumBoxes(); ++i)
        if (strip.getBox (i)->getBounds().getCentreX() < x)
            ++index;

    return index;
}

void ChainUiComp::itemDropped (const SourceDetails& details)
{
    if (details.description.toString() != ChainPlugBox::dragDescription || chain == nullptr)
        return;

    auto* source = dynamic_cast<ChainPlugBox*> (details.sourceComponent.get());
    auto* plugin = source != nullptr ? source->getPlugin() : nullptr;
    auto* from = plugin != nullptr ? plugin->getOwnerChain() : nullptr;

    if (from == nullptr)
        return;

    const auto mods = juce::ModifierKeys::getCurrentModifiers();
    const auto copy = mods.isCtrlDown() || mods.isAltDown();
    const auto index = getDropIndex (details.localPosition);

    // Held to the end: the boxes rebuilt on the way may drop their rows' last
    // reference to nothing else, but the chain must outlive this call.
    const auto target = chain;

    if (from != target.get())
        from->transferPlugin (plugin, *target, copy, index);
    else if (copy)
        target->movePlugin (index, plugin, true);
}

void ChainUiComp::resized()
{
    header.setBounds (2, 2, 132, getHeight() - 4);
    viewport.setBounds (134, 2, getWidth() - 134, 111);
    layoutStrip();
}

void ChainUiComp::layoutStrip()
{
    const auto barShown = viewport.getHorizontalScrollBar().isVisible();
    // The strip is 111 px high, or 101 while the bar shows; its x is kept so that the scroll
    // position survives.
    const auto stripHeight = viewport.getHeight() - (barShown ? scrollBarThickness : 0);

    if (strip.getHeight() != stripHeight)
        strip.setBounds (strip.getX(), strip.getY(), strip.getWidth(), stripHeight);
}

void ChainUiComp::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::black);
}
