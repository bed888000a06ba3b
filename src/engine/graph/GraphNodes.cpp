#include "engine/graph/GraphNodes.h"
#include "engine/graph/Router.h"

#include <cstring>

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

AudioProcessorNode::AudioProcessorNode (std::shared_ptr<juce::AudioProcessor> p, std::uint32_t id)
    : processor (std::move (p)),
      nodeId (id),
      numChannels (juce::jmax (processor->getTotalNumInputChannels(), processor->getTotalNumOutputChannels()))
{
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
    // timing inside the block is not meaningful across the graph. The
    // processor then works on the node's own buffer in place, as a plug-in does
    // on its host's; that buffer holds the player's reserve, so nothing is
    // copied and no second buffer per node is needed.
    if (! context.midi.data.isEmpty())
        moveEventsToBlockStart (context.midi);

    processor->processBlock (context.audio, context.midi);
}

void AudioProcessorNode::moveEventsToBlockStart (juce::MidiBuffer& midi) noexcept
{
    // A MIDI buffer stores each event as its sample position (int32), its size
    // (uint16) and its bytes, in time order. Giving every event position 0
    // keeps both the order of the events and the buffer sorted.
    auto* event = midi.data.begin();
    auto* const end = midi.data.end();
    constexpr auto headerSize = sizeof (juce::int32) + sizeof (juce::uint16);

    while (event != nullptr && event + headerSize <= end)
    {
        const juce::int32 start = 0;
        std::memcpy (event, &start, sizeof (start));

        juce::uint16 size = 0;
        std::memcpy (&size, event + sizeof (juce::int32), sizeof (size));
        event += headerSize + size;
    }
}
} // namespace AudioEngine
