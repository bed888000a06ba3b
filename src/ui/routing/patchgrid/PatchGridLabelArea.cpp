/*
 * Keeps the nodes of one grid axis and converts between cells and channels. Adding, removing,
 * sorting or showing nodes ends in relayout(), which stacks the visible ones without gaps and then
 * resizes the area to their total length. getNodeAt() and getIndexOf() read the resulting bounds,
 * so they depend on that pass having run. Hover changes from the cross-point area arrive as change
 * messages and become a band on one node.
 */
#include "ui/routing/patchgrid/PatchGridLabelArea.h"

#include "engine/AudioCore.h"
#include "engine/graph/Router.h"
#include "processors/chains/ChainManager.h"
#include "processors/chains/ProcessorChain.h"
#include "processors/plugins/PluginContainer.h"
#include "project/DataModule.h"
#include "ui/routing/patchgrid/PatchGirdHWProcessorNode.h"
#include "ui/routing/patchgrid/PatchGirdProcessorNode.h"
#include "ui/routing/patchgrid/PatchGridSettings.h"
#include "ui/routing/patchgrid/PatchGridXpointArea.h"

namespace
{
// The primary sort key: 1 for chains, 2 for plug-in containers, 0 for the rest, including a node
// whose processor is gone, as dynamic_cast of null gives null.
int rankOf (const PatchGridNode& node)
{
    auto* processor = node.getProcessor();

    if (dynamic_cast<const ProcessorChain*> (processor) != nullptr)
        return 1;

    if (dynamic_cast<const PluginContainer*> (processor) != nullptr)
        return 2;

    return 0;
}

// The comparator for OwnedArray::sort(). Nodes that compare equal keep their present order because
// the callers ask for a stable sort, so free plug-ins stay as they were added.
struct NodeOrder
{
    static int compareElements (const PatchGridNode* a, const PatchGridNode* b)
    {
        const auto rankA = rankOf (*a);
        const auto rankB = rankOf (*b);

        if (rankA != rankB)
            return rankA < rankB ? -1 : 1;

        // Equal ranks of 1 mean both are chains, so the static casts are valid and neither
        // processor is null.
        if (rankA == 1)
        {
            const auto orderA = static_cast<const ProcessorChain*> (a->getProcessor())->getViewOrder();
            const auto orderB = static_cast<const ProcessorChain*> (b->getProcessor())->getViewOrder();
            return orderA < orderB ? -1 : (orderA > orderB ? 1 : 0);
        }

        return 0;
    }
};
} // namespace

PatchGridLabelArea::PatchGridLabelArea (int o, DataModule& data) : orientation (o), dataModule (data)
{
}

PatchGridLabelArea::~PatchGridLabelArea()
{
    // hardwareNode is only an alias of a node that the array owns, so it is dropped before the
    // array deletes it.
    hardwareNode = nullptr;
    nodes.clear();
}

void PatchGridLabelArea::addHardwareNode()
{
    const auto vertical = orientation == PatchGrid::vertical;
    const auto id = (int) (vertical ? AudioEngine::hardwareInputNodeId : AudioEngine::hardwareOutputNodeId);
    hardwareNode = nodes.add (new PatchGirdHWProcessorNode (id, orientation, dataModule.getAudioCore()));
    // Added hidden, so the stored setting alone decides whether it appears.
    addChildComponent (hardwareNode);
    hardwareNode->setVisible (PatchGridSettings::isShown (vertical ? PatchGridSettings::showHardwareInputs
                                                                   : PatchGridSettings::showHardwareOutputs));
    relayout();
    sortNodes();
}

void PatchGridLabelArea::addProcessorNode (KsProcessorBase* processor)
{
    if (processor == nullptr || findProcessorNode (processor->getProcessorId()) != nullptr)
        return;

    auto* node = nodes.add (new PatchGirdProcessorNode (processor->getProcessorId(), orientation, dataModule.getAudioCore()));
    NodeOrder order;
    nodes.sort (order, true);
    addChildComponent (node);

    auto shown = true;

    if (dynamic_cast<ProcessorChain*> (processor) != nullptr)
        shown = PatchGridSettings::isShown (orientation == PatchGrid::vertical ? PatchGridSettings::showChainOutputs
                                                                               : PatchGridSettings::showChainInputs);
    else if (processor->getProcessorId() == (int) AudioEngine::audioCueEngineNodeId)
        shown = PatchGridSettings::isShown (PatchGridSettings::showAudioCueOutputs);

    node->setVisible (shown);
    relayout();
}

void PatchGridLabelArea::removeProcessorNode (KsProcessorBase* processor)
{
    auto* node = processor != nullptr ? findProcessorNode (processor->getProcessorId()) : nullptr;

    // With no node to remove, the others are still sorted and laid out again.
    if (node == nullptr)
    {
        sortNodes();
        return;
    }

    removeChildComponent (node);
    nodes.removeObject (node);
    relayout();
}

PatchGirdProcessorNode* PatchGridLabelArea::findProcessorNode (int nodeId) const
{
    for (auto* node : nodes)
        if (node->getNodeId() == nodeId)
            if (auto* processorNode = dynamic_cast<PatchGirdProcessorNode*> (node))
                return processorNode;

    return nullptr;
}

void PatchGridLabelArea::sortNodes()
{
    NodeOrder order;
    nodes.sort (order, true);
    relayout();
}

void PatchGridLabelArea::setChainNodesVisible (bool shouldBeVisible)
{
    auto* chains = dataModule.getAudioCore()->getChainManager();

    // Goes by the chain manager's list, so a chain without a node here is skipped.
    for (int i = 0; i < chains->getNumChains(); ++i)
        if (auto* node = findProcessorNode (chains->getChain (i)->getProcessorId()))
            node->setVisible (shouldBeVisible);

    relayout();
}

void PatchGridLabelArea::setHardwareNodesVisible (bool shouldBeVisible)
{
    for (auto* node : nodes)
        if (node->getNodeId() == (int) AudioEngine::hardwareInputNodeId
            || node->getNodeId() == (int) AudioEngine::hardwareOutputNodeId)
            node->setVisible (shouldBeVisible);

    relayout();
}

void PatchGridLabelArea::setAudioCueNodeVisible (bool shouldBeVisible)
{
    for (auto* node : nodes)
        if (node->getNodeId() == (int) AudioEngine::audioCueEngineNodeId)
            node->setVisible (shouldBeVisible);

    relayout();
}

PatchGridNode* PatchGridLabelArea::getNodeAt (int index) const
{
    if (index < 0)
        return nullptr;

    // The start edge of the cell is tested: with nodes of 2 and 4 channels, index 3 gives an
    // offset of 3 cells, inside the second node, which covers cells 2 to 5.
    const auto offset = index * PatchGrid::cellSize;
    const auto point = orientation == PatchGrid::vertical ? juce::Point<int> (0, offset) : juce::Point<int> (offset, 0);

    // Only visible nodes have an extent, so a hidden one is never found.
    for (auto* node : nodes)
        if (node->isVisible() && node->getBounds().contains (point))
            return node;

    return nullptr;
}

int PatchGridLabelArea::getIndexOf (int nodeId, int channel) const
{
    // The inverse of getNodeAt(): channel 1 of a node that starts 2 cells in gives cell 1 + 2 = 3.
    // The channel is not checked against the node's count, so the caller must pass one that
    // exists.
    for (auto* node : nodes)
        if (node->isVisible() && node->getNodeId() == nodeId)
            return (channel * PatchGrid::cellSize + node->getPositionAlongAxis()) / PatchGrid::cellSize;

    return -1;
}

void PatchGridLabelArea::paint (juce::Graphics& g)
{
    g.fillAll (PatchGrid::labelAreaBackground);
}

void PatchGridLabelArea::resized()
{
    const auto vertical = orientation == PatchGrid::vertical;
    auto offset = 0;

    for (auto* node : nodes)
    {
        // A hidden node takes no space and keeps its old bounds, which is why the lookups test
        // visibility too.
        if (! node->isVisible())
            continue;

        const auto extent = node->getExtent();

        if (vertical)
            node->setBounds (0, offset, getWidth(), extent);
        else
            node->setBounds (offset, 0, extent, getHeight());

        offset += extent;
    }

    const auto length = vertical ? getHeight() : getWidth();

    // setSize() calls resized() again. The extents come from channel counts and not from this
    // size, so the second pass finds offset equal to length and stops there.
    if (offset != length)
    {
        if (vertical)
            setSize (getWidth(), offset);
        else
            setSize (offset, getHeight());
    }
}

void PatchGridLabelArea::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    auto* xpoints = dynamic_cast<PatchGridXpointArea*> (source);

    if (xpoints == nullptr)
        return;

    const auto hover = xpoints->getHoverCell();
    const auto index = orientation == PatchGrid::vertical ? hover.y : hover.x;
    // Null for a negative index or one past the last visible node; the loop then clears the band
    // on all nodes.
    auto* hovered = getNodeAt (index);

    // Every other node drops its band, so only the channel under the pointer
    // shows one, and none once the pointer has left.
    for (auto* node : nodes)
    {
        if (node == hovered)
            node->setHoverIndex (index);
        else
            node->clearHover();

        node->repaint();
    }
}
