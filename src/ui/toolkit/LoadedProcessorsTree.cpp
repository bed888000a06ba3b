#include "ui/toolkit/LoadedProcessorsTree.h"

#include "ui/toolkit/looks/ReadableInk.h"

#include "engine/AudioCore.h"
#include "processors/chains/ChainManager.h"
#include "processors/plugins/PluginContainer.h"
#include "processors/chains/ProcessorChain.h"
#include "project/DataModule.h"

#include <climits>
#include <map>
#include <utility>

namespace
{
using Row = LoadedProcessorsTree::ProcessorTreeViewItem;

Row* findBelow (const juce::TreeViewItem& parent, const KsProcessorBase* processor)
{
    for (int i = 0; i < parent.getNumSubItems(); ++i)
    {
        auto* sub = parent.getSubItem (i);
        auto* row = dynamic_cast<Row*> (sub);

        if (row != nullptr && row->getProcessor() == processor)
            return row;

        if (auto* found = findBelow (*sub, processor))
            return found;
    }

    return nullptr;
}

// JUCE's own sortSubItems is not stable: rows of equal rank would swap
// places from one sort to the next. Each row's rank is paired with its place
// before the sort, so rows of equal rank keep their order.
template<typename RankOf>
void sortSubItemsStably (juce::TreeViewItem& parent, RankOf rankOf)
{
    using Rank = decltype (rankOf (parent.getSubItem (0)));

    struct Comparator
    {
        int compareElements (juce::TreeViewItem* a, juce::TreeViewItem* b) const
        {
            const auto& first = keys.at (a);
            const auto& second = keys.at (b);
            return first < second ? -1 : (second < first ? 1 : 0);
        }

        std::map<const juce::TreeViewItem*, std::pair<Rank, int>> keys;
    };

    Comparator comparator;

    for (int i = 0; i < parent.getNumSubItems(); ++i)
        comparator.keys[parent.getSubItem (i)] = { rankOf (parent.getSubItem (i)), i };

    parent.sortSubItems (comparator);
    parent.treeHasChanged();
}

juce::TreeViewItem& topOf (juce::TreeViewItem& item)
{
    auto* top = &item;

    while (top->getParentItem() != nullptr)
        top = top->getParentItem();

    return *top;
}

bool isAncestorOf (const juce::TreeViewItem& candidate, const juce::TreeViewItem& item)
{
    for (auto* parent = item.getParentItem(); parent != nullptr; parent = parent->getParentItem())
        if (parent == &candidate)
            return true;

    return false;
}
} // namespace

//==============================================================================
LoadedProcessorsTree::ProcessorTreeViewItem::~ProcessorTreeViewItem()
{
    setProcessor (nullptr);
}

void LoadedProcessorsTree::ProcessorTreeViewItem::setProcessor (KsProcessorBase* newProcessor)
{
    if (auto* previous = processor.get())
        previous->removeProcessorListener (this);

    processor = newProcessor;

    if (newProcessor != nullptr)
        newProcessor->addProcessorListener (this);
}

LoadedProcessorsTree::ProcessorTreeViewItem* LoadedProcessorsTree::ProcessorTreeViewItem::findItemFor (const KsProcessorBase* p)
{
    // A null processor would match every row whose processor has gone.
    return p != nullptr ? findBelow (*this, p) : nullptr;
}

bool LoadedProcessorsTree::ProcessorTreeViewItem::removeItemFor (const KsProcessorBase* p)
{
    auto* row = findItemFor (p);

    if (row == nullptr)
        return false;

    auto* parent = row->getParentItem();
    parent->removeSubItem (row->getIndexInParent(), true);
    return true;
}

void LoadedProcessorsTree::ProcessorTreeViewItem::sortByChainOrder()
{
    auto* chain = dynamic_cast<ProcessorChain*> (getProcessor());

    if (chain == nullptr)
        return;

    sortSubItemsStably (*this, [chain] (juce::TreeViewItem* item) {
        auto* row = dynamic_cast<ProcessorTreeViewItem*> (item);

        if (row == nullptr)
            return -1;

        return chain->indexOfPlugin (dynamic_cast<PluginContainer*> (row->getProcessor()));
    });
}

void LoadedProcessorsTree::ProcessorTreeViewItem::adoptChainPlugins (ProcessorChain& chain)
{
    auto& top = topOf (*this);

    for (int i = 0; i < chain.getNumPlugins(); ++i)
    {
        auto* plugin = chain.getPlugin (i);

        if (findItemFor (plugin) != nullptr)
            continue;

        auto* row = findBelow (top, plugin);

        if (row == nullptr || plugin == nullptr || isAncestorOf (*row, *this))
            continue;

        row->getParentItem()->removeSubItem (row->getIndexInParent(), false);
        addSubItem (row, i);
    }
}

void LoadedProcessorsTree::ProcessorTreeViewItem::pluginListChanged (KsProcessorBase* p, int changeKind)
{
    auto* chain = p == getProcessor() ? dynamic_cast<ProcessorChain*> (p) : nullptr;

    // A chain sends pluginOrderChanged for every insertion and move, and
    // pluginsMovedIn after a transfer (whose insertion has already reported
    // the order without the newcomer). The number 3 comes both from a chain
    // that loaded its plug-ins from a tree and from the chains view when a
    // chain's column moves: the row cannot tell which, so it does what both
    // need, which costs nothing when either part has nothing to change.
    switch (changeKind)
    {
        case pluginsMovedIn:
        case pluginOrderChanged:
            if (chain != nullptr)
            {
                adoptChainPlugins (*chain);
                sortByChainOrder();
            }
            break;

        case chainOrderChanged:
            if (chain != nullptr)
            {
                adoptChainPlugins (*chain);
                sortByChainOrder();
            }

            if (auto* tree = dynamic_cast<LoadedProcessorsTree*> (getOwnerView()))
                tree->sortChains();
            break;

        default:
            break;
    }
}

void LoadedProcessorsTree::ProcessorTreeViewItem::paintItem (juce::Graphics& g, int width, int height)
{
    auto* p = getProcessor();

    if (p == nullptr)
        return;

    // The row has no background of its own: the ink follows the tree's
    // colour behind it, the selection's when selected.
    if (auto* view = getOwnerView())
        g.setColour (ReadableInk::on (view->findColour (isSelected() ? juce::TreeView::selectedItemBackgroundColourId
                                                                     : juce::TreeView::backgroundColourId)));

    g.drawText (p->getName(), 0, 0, width, height, juce::Justification::centredLeft, true);
}

//==============================================================================
LoadedProcessorsTree::LoadedProcessorsTree (const juce::String& componentName, DataModule& data)
    : juce::TreeView (componentName),
      dataModule (data)
{
    dataModule.addProcessorAddRemoveListener (this);

    if (auto* core = dataModule.getAudioCore())
        core->getChainManager()->addProcessorAddRemoveListener (this);

    setRootItem (&root);
    setRootItemVisible (false);
}

LoadedProcessorsTree::~LoadedProcessorsTree()
{
    dataModule.removeProcessorAddRemoveListener (this);

    if (auto* core = dataModule.getAudioCore())
        core->getChainManager()->removeProcessorAddRemoveListener (this);

    setRootItem (nullptr);
    root.clearSubItems();
}

void LoadedProcessorsTree::processorAdded (std::shared_ptr<KsProcessorBase> processor)
{
    // One row per processor: an owner that announces what was loaded before
    // the tree existed may meet a processor the tree has already heard of.
    if (processor == nullptr || root.findItemFor (processor.get()) != nullptr)
        return;

    auto row = createItem (processor);

    if (row == nullptr)
        return;

    row->setProcessor (processor.get());

    if (processor->isInsideChain())
    {
        // A plug-in whose chain has no row has no place in the tree.
        auto* container = dynamic_cast<PluginContainerBase*> (processor.get());
        auto* chain = container != nullptr ? container->getOwnerChain() : nullptr;

        if (auto* chainRow = root.findItemFor (chain))
        {
            chainRow->addSubItem (row.release());
            chainRow->setOpen (true);
        }

        return;
    }

    root.addSubItem (row.release());
}

void LoadedProcessorsTree::processorRemoved (KsProcessorBase* processor)
{
    root.removeItemFor (processor);
}

void LoadedProcessorsTree::sortChains()
{
    sortSubItemsStably (root, [] (juce::TreeViewItem* item) {
        auto* row = dynamic_cast<ProcessorTreeViewItem*> (item);
        auto* chain = row != nullptr ? dynamic_cast<ProcessorChain*> (row->getProcessor()) : nullptr;
        return chain != nullptr ? std::pair { 0, chain->getViewOrder() } : std::pair { 1, 0 };
    });
}
