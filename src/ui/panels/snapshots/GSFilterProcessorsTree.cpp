/*
 * Lists processors as rows that show and switch their entry in a snapshot's filter. The
 * constructor feeds the loaded chains and plug-ins to the base tree, and createItem() supplies the
 * row type. Rows keep no filter state: on painting and on clicking they ask the owning tree for
 * the snapshot and look the processor up by its id, so a click needs only a change to the filter
 * and a repaint.
 */
#include "ui/panels/snapshots/GSFilterProcessorsTree.h"

#include "engine/AudioCore.h"
#include "processors/chains/ChainManager.h"
#include "processors/chains/ProcessorChain.h"
#include "processors/plugins/PluginContainer.h"
#include "processors/plugins/PluginManager.h"
#include "processors/snapshots/GlobalSnapshot.h"
#include "project/DataModule.h"
#include "ui/panels/snapshots/GsFilterTree.h"
#include "ui/toolkit/looks/UiColours.h"

// The rows are added in this constructor's body because createItem() is virtual: during the base
// constructor a call would not reach this class's override.
GSFilterProcessorsTree::GSFilterProcessorsTree (const juce::String& componentName, DataModule& data)
    : LoadedProcessorsTree (componentName, data)
{
    setOpenCloseButtonsVisible (false);
    setIndentSize (10);

    // Chains before plug-ins, so that a chain's row is there for its plug-ins.
    if (auto* core = data.getAudioCore())
    {
        auto* chains = core->getChainManager();

        for (int i = 0; i < chains->getNumChains(); ++i)
            processorAdded (chains->getChainPointer (i));
    }

    if (auto* plugins = data.getPluginManager())
        for (int i = 0; i < plugins->getNumPlugins(); ++i)
            processorAdded (plugins->getSharedPlugin (plugins->getPlugin (i)));

    sortChains();
}

// Null is allowed. The reference is weak, so once the snapshot is deleted the rows paint nothing
// and ignore filter clicks.
void GSFilterProcessorsTree::setSnapshot (GlobalSnapshot* newSnapshot)
{
    snapshot = newSnapshot;
}

std::unique_ptr<LoadedProcessorsTree::ProcessorTreeViewItem> GSFilterProcessorsTree::createItem (std::shared_ptr<KsProcessorBase>)
{
    return std::make_unique<gsTreeItem> (*this);
}

//==============================================================================
void GSFilterProcessorsTree::gsTreeItem::paintItem (juce::Graphics& g, int width, int height)
{
    auto* snapshot = ownerTree->getSnapshot();
    auto* processor = getProcessor();

    if (snapshot == nullptr || processor == nullptr)
        return;

    const auto id = processor->getProcessorId();
    const auto area = juce::Rectangle<int> (0, 0, width, height).toFloat();
    g.setColour (snapshot->getFilter().isProcessorFiltered (id) ? UiColours::attention : UiColours::toggleOn);
    g.fillRoundedRectangle (area, 4.0f);
    g.setColour (UiColours::black);
    g.drawRoundedRectangle (area, 4.0f, 1.0f);

    // A row with sub-rows starts its text at 17 instead of 3, leaving room for the open/close sign
    // painted last.
    const auto hasChildren = getNumSubItems() > 0;
    const auto x0 = hasChildren ? 17 : 3;

    if (snapshot->containsProcessor (processor))
    {
        g.setFont (height * 0.8f);
        g.drawFittedText (processor->getName(), juce::Rectangle<int> (x0, 0, width, height), juce::Justification::centredLeft, 1);
    }
    else
    {
        g.setFont (juce::Font (height * 0.7f, juce::Font::italic));
        g.drawFittedText (processor->getName(), juce::Rectangle<int> (x0, 0, width / 2 - 3, height), juce::Justification::centredLeft, 1);
        g.drawFittedText ("No Data In Snapshot", juce::Rectangle<int> (width / 2, 0, width / 2 - 3, height),
                          juce::Justification::centredRight, 1, 0.7f);
    }

    if (hasChildren)
        paintFilterOpenCloseSign (g, *this, height, UiColours::black);
}

void GSFilterProcessorsTree::gsTreeItem::itemClicked (const juce::MouseEvent& e)
{
    if (! e.mods.isLeftButtonDown())
        return;

    // The left strip only folds or unfolds the row; it returns before the filter is touched, so it
    // works without a snapshot too.
    if (e.x < GsFilterTreeItem::openCloseWidth)
    {
        setOpen (! isOpen());
        return;
    }

    auto* snapshot = ownerTree->getSnapshot();
    auto* processor = getProcessor();

    if (snapshot == nullptr || processor == nullptr)
        return;

    auto& filter = snapshot->getFilter();
    // Read once from the clicked row and applied to all, so plug-ins take the chain's new state
    // instead of each flipping. If the chain and plug-in B are included and plug-in A is left out,
    // one click leaves out all three.
    const auto wasFiltered = filter.isProcessorFiltered (processor->getProcessorId());

    if (auto* chain = dynamic_cast<ProcessorChain*> (processor); chain != nullptr && getNumSubItems() > 0)
        for (int i = 0; i < chain->getNumPlugins(); ++i)
            if (auto* plugin = chain->getPlugin (i))
                filter.setProcessorFiltered (plugin->getProcessorId(), ! wasFiltered);

    filter.setProcessorFiltered (processor->getProcessorId(), ! wasFiltered);
    repaintItem();

    // Clicking a plug-in does not change its chain's own filter entry; the parent row is merely
    // repainted. A top-level row may have no parent.
    if (auto* parent = getParentItem())
        parent->repaintItem();

    // The plug-ins' rows show the chain's new state too.
    for (int i = 0; i < getNumSubItems(); ++i)
        getSubItem (i)->repaintItem();
}
