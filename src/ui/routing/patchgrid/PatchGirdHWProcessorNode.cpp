/*
 * Shows one side of the hardware processor as a patch grid node. It listens to two broadcasters:
 * the processor, whose change re-reads the bus layout and restacks the label area, and the audio
 * core, whose change only repaints. Both registrations are made in the constructor and undone in
 * the destructor.
 */
#include "ui/routing/patchgrid/PatchGirdHWProcessorNode.h"

#include "engine/AudioCore.h"
#include "engine/AudioHardwareProcessor.h"
#include "engine/graph/Router.h"
#include "ui/toolkit/looks/UiColours.h"

PatchGirdHWProcessorNode::PatchGirdHWProcessorNode (int id, int o, AudioCore* core)
    : PatchGridNode (id, o, core)
{
    // A failed lookup or cast leaves this null; the node then counts no channels and returns empty
    // labels.
    if (core != nullptr)
        hardware = std::dynamic_pointer_cast<AudioEngine::AudioHardwareProcessor> (
            core->getRouter()->getProcessorForNodeId ((std::uint32_t) id));

    if (hardware != nullptr)
        hardware->addChangeListener (this);

    if (audioCore != nullptr)
        audioCore->addChangeListener (this);

    refreshLayout();
}

PatchGirdHWProcessorNode::~PatchGirdHWProcessorNode()
{
    if (hardware != nullptr)
        hardware->removeChangeListener (this);

    if (audioCore != nullptr)
        audioCore->removeChangeListener (this);
}

juce::AudioProcessor* PatchGirdHWProcessorNode::getProcessor() const
{
    return hardware.get();
}

juce::String PatchGirdHWProcessorNode::getChannelLabel (int channelInBus, int busIndex, bool isInput) const
{
    if (hardware == nullptr)
        return {};

    // The channel's index over all buses of its side.
    auto channel = channelInBus;
    const auto& layout = isInput ? inputLayout : outputLayout;

    // Adds the sizes of the buses before this one: with stereo buses, channel 1 of bus 2 is 1 + 2
    // + 2 = 5.
    for (int bus = 0; bus < busIndex && bus < layout.size(); ++bus)
        channel += layout.getReference (bus).size();

    return nodeId == (int) AudioEngine::hardwareInputNodeId ? hardware->getInputChannelLabel (channel)
                                                            : hardware->getOutputChannelLabel (channel);
}

juce::Colour PatchGirdHWProcessorNode::getNodeColour() const
{
    return nodeId == (int) AudioEngine::hardwareInputNodeId ? UiColours::input : UiColours::output;
}

int PatchGirdHWProcessorNode::getNumChannels() const
{
    if (hardware == nullptr)
        return 0;

    // Rows are sources, so they count what the processor puts out; columns are destinations and
    // count what it takes in.
    return orientation == PatchGrid::vertical ? hardware->getTotalNumOutputChannels()
                                              : hardware->getTotalNumInputChannels();
}

void PatchGirdHWProcessorNode::refreshLayout()
{
    copyBusLayout (hardware.get());
    repaint();
}

void PatchGirdHWProcessorNode::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (source == audioCore)
    {
        repaint();
        return;
    }

    refreshLayout();
    relayoutParent();
}
