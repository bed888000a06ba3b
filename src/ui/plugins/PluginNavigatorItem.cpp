/*
 * Draws one row of the tree, answers its clicks and keeps the rows under a chain in the chain's
 * order. Clicks go out to the window manager or the processor, and changes come back through the
 * listener callbacks, which repaint or rearrange. Rearranging detaches existing rows and attaches
 * them again instead of making new ones, so a row keeps its listener registration throughout.
 */
#include "ui/plugins/NavigatorItemContent.h"
#include "ui/plugins/PluginNavigatorList.h"

#include "engine/AudioCore.h"
#include "processors/chains/ChainManager.h"
#include "processors/chains/ProcessorChain.h"
#include "processors/plugins/PluginContainer.h"
#include "project/DataModule.h"
#include "ui/plugins/PluginWindowManager.h"
#include "ui/toolkit/looks/UiColours.h"

#include <vector>

using Item = PluginNavigatorList::PluginNavigatorItem;

// Members are initialised in the order the class declares them, so both casts read p before the
// last one moves from it. Declaring processor ahead of plugin and chain would leave the casts an
// empty pointer. The processor must not be null, since the body registers with it straight away.
Item::PluginNavigatorItem (std::shared_ptr<KsProcessorBase> p, PluginWindowManager& manager)
    : plugin (std::dynamic_pointer_cast<PluginContainer> (p)),
      chain (std::dynamic_pointer_cast<ProcessorChain> (p)),
      processor (std::move (p)),
      windowManager (manager)
{
    processor->addProcessorListener (this);
}

Item::~PluginNavigatorItem()
{
    // The row's own share keeps the processor alive up to this call, because members are released
    // after the body.
    processor->removeProcessorListener (this);
}

juce::String Item::getUniqueName() const
{
    return juce::String (processor->getProcessorId());
}

std::unique_ptr<juce::Component> Item::createItemComponent()
{
    return std::make_unique<NavigatorItemContent> (processor, windowManager);
}

juce::Colour Item::backgroundFor (bool selected, bool isChain)
{
    if (selected)
        return UiColours::selection;

    return UiColours::itemBackground.brighter (isChain ? 0.2f : 0.1f);
}

void Item::paintItem (juce::Graphics& g, int width, int height)
{
    const auto h = (float) height;
    g.fillAll (backgroundFor (isSelected(), chain != nullptr));

    g.setColour (isSelected() ? juce::Colours::black : juce::Colours::white);
    g.setFont (juce::Font (0.45f * h, juce::Font::plain));
    // For a height of 32 the name starts at x 29 in a box 22 high, clear of the arrow, which lies
    // between 11 and about 24.
    const auto left = juce::roundToInt (0.9f * h);
    g.drawText (processor->getName(), left, 0, juce::jmax (0, width - left), juce::roundToInt (0.7f * h),
                juce::Justification::centredLeft, true);

    g.setColour (juce::Colour (processor->getColour()));
    g.fillRect (1, 1, 8, height - 2);

    if (chain != nullptr)
    {
        // Down when open, right when closed, in the square at x 11.
        const auto side = 0.4f * h;
        const juce::Rectangle<float> box (11.0f, (h - side) / 2.0f, side, side);
        juce::Path arrow;

        if (isOpen())
            arrow.addTriangle (box.getX(), box.getY() + side * 0.2f, box.getRight(), box.getY() + side * 0.2f,
                               box.getCentreX(), box.getBottom() - side * 0.1f);
        else
            arrow.addTriangle (box.getX() + side * 0.2f, box.getY(), box.getRight() - side * 0.1f, box.getCentreY(),
                               box.getX() + side * 0.2f, box.getBottom());

        g.setColour (isSelected() ? juce::Colours::black : juce::Colours::white);
        g.strokePath (arrow, juce::PathStrokeType (1.0f));
    }

    g.setColour (juce::Colours::black);
    g.drawRect (0, 0, width, height, 1);
}

void Item::itemClicked (const juce::MouseEvent& e)
{
    // The first 20 pixels, over the colour bar and the start of the arrow, open or close the row;
    // the click then still selects the processor. Ctrl with the left button also brings up the
    // menu.
    if (e.mods.isLeftButtonDown() && e.x < 20)
        setOpen (! isOpen());

    windowManager.setSelectedProcessor (processor.get());

    if (! (e.mods.isRightButtonDown() || e.mods.isCtrlDown()))
        return;

    auto* list = getList();

    if (plugin != nullptr)
        plugin->showContextMenu (list);
    else if (chain != nullptr)
        processor->getDataModule().getAudioCore()->getChainManager()->showChainMenu (chain.get(), list);
}

void Item::itemDoubleClicked (const juce::MouseEvent&)
{
    if (plugin != nullptr)
        windowManager.togglePluginWindow (plugin.get());
    else
        setOpen (! isOpen());
}

// An empty var tells JUCE's tree that the row cannot be dragged.
juce::var Item::getDragSourceDescription()
{
    // A chain's plug-ins are placed in the chains view, not here.
    if (plugin != nullptr && plugin->isInsideChain())
        return {};

    return "PluginNavigatorItem";
}

void Item::renameItem()
{
    processor->showRenameDialog();
}

PluginNavigatorList* Item::getList() const
{
    return dynamic_cast<PluginNavigatorList*> (getOwnerView());
}

//==============================================================================
void Item::processorChanged (KsProcessorBase*)
{
    repaintItem();
}

void Item::pluginListChanged (KsProcessorBase*, int changeKind)
{
    if (chain == nullptr)
        return;

    if (changeKind == ksProcessorListener::pluginsMovedIn)
        takeInMovedPlugins();
    else if (changeKind == ksProcessorListener::pluginOrderChanged)
        sortByPluginOrder();
    else if (changeKind == ksProcessorListener::chainOrderChanged)
        sortByChainOrder();
}

// Brings rows from elsewhere in the tree under this chain, each at its plug-in's place. With A and
// B here and C moved in between them, A is skipped, C goes in at 1 and B ends at 2. Rows already
// here are not reordered; sortByPluginOrder does that.
void Item::takeInMovedPlugins()
{
    auto* list = getList();

    if (list == nullptr)
        return;

    for (int i = 0; i < chain->getNumPlugins(); ++i)
    {
        auto* item = list->findItem (chain->getPlugin (i));

        if (item == nullptr || item->getParentItem() == this)
            continue;

        // The row must leave its old parent before it joins this one, as a parent owns its
        // sub-items. Passing false keeps it from being deleted.
        if (auto* parent = item->getParentItem())
            parent->removeSubItem (item->getIndexInParent(), false);

        addSubItem (item, i);
    }
}

namespace
{
// Takes all the sub-items out (not deleted) and puts them back in the order
// the comparison gives, keeping the order of equal ones. An insertion sort:
// it stays well defined for comparisons under which some rows (folders) are
// equal to everything.
template <typename Less>
void stableSortSubItems (juce::TreeViewItem& parent, Less less)
{
    std::vector<juce::TreeViewItem*> items;

    for (int i = 0; i < parent.getNumSubItems(); ++i)
        items.push_back (parent.getSubItem (i));

    auto sorted = items;

    // Keys 2, 0, 1 become 0, 2, 1 and then 0, 1, 2. A row stops at the first one it is not less
    // than, so it does not pass a row it compares equal to.
    for (size_t i = 1; i < sorted.size(); ++i)
    {
        auto* moving = sorted[i];
        auto j = i;

        for (; j > 0 && less (moving, sorted[j - 1]); --j)
            sorted[j] = sorted[j - 1];

        sorted[j] = moving;
    }

    // When several chain rows react to the same change, those after the first find the order right
    // and leave the tree alone.
    if (sorted == items)
        return;

    // Until the next loop finishes, the vector holds the only pointers to these rows, so leaving
    // between the two loops would leak them.
    while (parent.getNumSubItems() > 0)
        parent.removeSubItem (parent.getNumSubItems() - 1, false);

    for (auto* item : sorted)
        parent.addSubItem (item);
}
} // namespace

void Item::sortByPluginOrder()
{
    // Sub-items that are not processor rows get -2, which sorts them ahead of the plug-in at index
    // 0.
    auto key = [this] (juce::TreeViewItem* item)
    {
        auto* row = dynamic_cast<Item*> (item);
        return row != nullptr ? chain->indexOfPlugin (row->getPlugin()) : -2;
    };

    stableSortSubItems (*this, [&key] (juce::TreeViewItem* a, juce::TreeViewItem* b) { return key (a) < key (b); });
}

void Item::sortByChainOrder()
{
    auto* root = getParentItem();

    if (root == nullptr)
        return;

    // Chains by their place in the chains view; every other row after them;
    // folders stay where they compare.
    auto less = [] (juce::TreeViewItem* a, juce::TreeViewItem* b)
    {
        auto* rowA = dynamic_cast<Item*> (a);
        auto* rowB = dynamic_cast<Item*> (b);

        if (rowA == nullptr || rowB == nullptr)
            return false;

        auto* chainA = rowA->getChain();
        auto* chainB = rowB->getChain();

        if (chainA != nullptr && chainB != nullptr)
            return chainA->getViewOrder() < chainB->getViewOrder();

        return chainA != nullptr && chainB == nullptr;
    };

    stableSortSubItems (*root, less);
}
