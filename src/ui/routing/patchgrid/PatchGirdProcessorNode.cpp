/*
 * Shows a graph processor as a patch grid node, named and coloured after it. The constructor looks
 * the processor up by node id and passes it, found or not, to attachProcessor(), which moves the
 * listener registration, stores the weak reference and copies the bus layout. Because the
 * reference turns null when the processor is deleted, the methods fetch the pointer and test it
 * before use.
 */
#include "ui/routing/patchgrid/PatchGirdProcessorNode.h"

#include "engine/AudioCore.h"
#include "engine/graph/Router.h"

PatchGirdProcessorNode::PatchGirdProcessorNode (int id, int o, AudioCore* core)
    : PatchGridNode (id, o, core)
{
    KsProcessorBase* found = nullptr;

    if (core != nullptr)
        found = dynamic_cast<KsProcessorBase*> (core->getRouter()->getProcessorForNodeId ((std::uint32_t) id).get());

    attachProcessor (found);
}

PatchGirdProcessorNode::~PatchGirdProcessorNode()
{
    if (auto* p = processor.get())
        p->removeProcessorListener (this);
}

juce::AudioProcessor* PatchGirdProcessorNode::getProcessor() const
{
    return processor.get();
}

juce::String PatchGirdProcessorNode::getChannelLabel (int channelInBus, int busIndex, bool isInput) const
{
    auto* p = processor.get();

    if (p == nullptr)
        return {};

    const auto& layout = isInput ? inputLayout : outputLayout;
    // An index outside the copied layout counts as 0 channels, so the label gets no channel
    // suffix.
    const auto busChannels = juce::isPositiveAndBelow (busIndex, layout.size()) ? layout.getReference (busIndex).size() : 0;
    juce::String busName;

    if (auto* bus = p->getBus (isInput, busIndex))
        busName = bus->getName();

    return makeChannelLabel (p->getName(), busName, busIndex, channelInBus, busChannels);
}

juce::Colour PatchGirdProcessorNode::getNodeColour() const
{
    if (auto* p = processor.get())
        return juce::Colour (p->getColour());

    return juce::Colour (0x00000000);
}

int PatchGirdProcessorNode::getNumChannels() const
{
    auto* p = processor.get();

    if (p == nullptr)
        return 0;

    return orientation == PatchGrid::vertical ? p->getTotalNumOutputChannels() : p->getTotalNumInputChannels();
}

void PatchGirdProcessorNode::attachProcessor (KsProcessorBase* newProcessor)
{
    // Leaves the old processor before the reference is overwritten, since the pointer to it is
    // lost afterwards.
    if (auto* old = processor.get(); old != nullptr && old != newProcessor)
        old->removeProcessorListener (this);

    processor = newProcessor;

    if (newProcessor != nullptr)
        newProcessor->addProcessorListener (this);

    copyBusLayout (newProcessor);
    repaint();
}

void PatchGirdProcessorNode::mouseDoubleClick (const juce::MouseEvent&)
{
    if (auto* p = processor.get())
        p->showRenameDialog();
}
