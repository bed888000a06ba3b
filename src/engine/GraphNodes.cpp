/*
 * Wraps processors as nodes for the player and gives their tree its root. An AudioProcessorNode
 * runs its processor in place on the context's audio and passes MIDI through a buffer of its own;
 * the MasterNode stands for the hardware output and also holds nodes that must run although
 * nothing of theirs reaches it.
 */
#include "GraphNodes.h"
#include "Router.h"

namespace AudioEngine
{
MasterNode::MasterNode (int channels) : numChannels (juce::jmax (0, channels)) {}

void MasterNode::addProcessOnlyNode (std::shared_ptr<nodeplayer::Node> node)
{
    processOnlyNodes.push_back (std::move (node));
}

std::vector<nodeplayer::Node*> MasterNode::getDirectInputNodes()
{
    auto result = ConnectedNode::getDirectInputNodes();

    // A node whose output goes nowhere is no input of any other node; listing it here keeps it
    // reachable from the root.
    for (auto& node : processOnlyNodes)
        result.push_back (node.get());

    return result;
}

nodeplayer::NodeProperties MasterNode::getNodeProperties()
{
    nodeplayer::NodeProperties props;
    props.hasAudio = true;
    props.hasMidi = true;
    props.numberOfChannels = numChannels;
    props.latencyNumSamples = 0;
    props.nodeID = hardwareOutputNodeId;
    return props;
}

// One buffer serves as input and output, so the wider side sets the channel count: 1 in and 2 out
// needs 2.
AudioProcessorNode::AudioProcessorNode (std::shared_ptr<juce::AudioProcessor> p, std::uint32_t id)
    : processor (std::move (p)),
      nodeId (id),
      numChannels (juce::jmax (processor->getTotalNumInputChannels(), processor->getTotalNumOutputChannels()))
{
    // Reserved up front, because process adds events without allocating.
    midiBuffer.ensureSize ((size_t) nodeplayer::getMidiReserveBytes());
}

nodeplayer::NodeProperties AudioProcessorNode::getNodeProperties()
{
    auto props = ConnectedNode::getNodeProperties();
    props.hasAudio = true;
    props.hasMidi = true;
    props.numberOfChannels = numChannels;
    props.nodeID = nodeId;
    return props;
}

void AudioProcessorNode::process (nodeplayer::ProcessContext& context)
{
    // Incoming MIDI is delivered at the start of the block: the sources'
    // timing inside the block is not meaningful across the graph.
    midiBuffer.clear();

    for (const auto metadata : context.midi)
        nodeplayer::addEventWithoutAllocating (midiBuffer, metadata.data, metadata.numBytes, 0);

    processor->processBlock (context.audio, midiBuffer);

    // The incoming events are in midiBuffer by now. Clearing them means that only what the
    // processor left there goes on, at the positions it gave.
    context.midi.clear();

    for (const auto metadata : midiBuffer)
        nodeplayer::addEventWithoutAllocating (context.midi, metadata.data, metadata.numBytes, metadata.samplePosition);
}
} // namespace AudioEngine
