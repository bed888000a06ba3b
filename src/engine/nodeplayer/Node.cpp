#include "engine/nodeplayer/Node.h"

#include <algorithm>
#include <unordered_set>

namespace nodeplayer
{
// Large enough for a panic's note-off for every note on every channel
// (2048 events of 9 bytes) beside a few hundred messages of the block's own;
// the threads that process blocks never grow it.
static constexpr int midiReserveBytes = 32768;

int getMidiReserveBytes() noexcept { return midiReserveBytes; }

bool addEventWithoutAllocating (juce::MidiBuffer& buffer, const juce::uint8* data, int numBytes, int samplePosition) noexcept
{
    if (numBytes <= 0 || numBytes > 0xffff)
        return false;

    const auto needed = buffer.data.size() + numBytes + (int) (sizeof (juce::int32) + sizeof (juce::uint16));

    if (needed > midiReserveBytes)
        return false;

    buffer.addEvent (data, numBytes, samplePosition);
    return true;
}

bool ConnectedNode::addAudioConnection (std::shared_ptr<Node> input, ChannelConnection connection)
{
    // Another channel from an input already connected adds no path, so only a
    // new input is looked for cycles: a rig of many-channel nodes is built
    // with one walk upstream per pair of nodes, not one per channel.
    if (input == nullptr || (! hasInput (input.get()) && wouldCloseCycle (input.get())))
        return false;

    auto* entry = findOrAddInput (std::move (input));

    for (auto& existing : entry->channels)
        if (existing.sourceChannel == connection.sourceChannel && existing.destChannel == connection.destChannel)
            return true;

    entry->channels.push_back (connection);
    return true;
}

bool ConnectedNode::addMidiConnection (std::shared_ptr<Node> input)
{
    if (input == nullptr || wouldCloseCycle (input.get()))
        return false;

    findOrAddInput (std::move (input))->midi = true;
    return true;
}

bool ConnectedNode::hasInput (const Node* input) const
{
    return std::any_of (inputs.begin(), inputs.end(), [input] (const NodeInput& entry) { return entry.node.get() == input; });
}

NodeInput* ConnectedNode::findOrAddInput (std::shared_ptr<Node> input)
{
    for (auto& entry : inputs)
        if (entry.node == input)
            return &entry;

    inputs.push_back ({ std::move (input), {}, false });
    return &inputs.back();
}

bool ConnectedNode::wouldCloseCycle (Node* input)
{
    if (input == this)
        return true;

    std::vector<Node*> toVisit { input };
    std::unordered_set<Node*> visited { input };

    while (! toVisit.empty())
    {
        auto* node = toVisit.back();
        toVisit.pop_back();

        for (auto* upstream : node->getDirectInputNodes())
        {
            if (upstream == this)
                return true;

            if (upstream != nullptr && visited.insert (upstream).second)
                toVisit.push_back (upstream);
        }
    }

    return false;
}

std::vector<Node*> ConnectedNode::getDirectInputNodes()
{
    std::vector<Node*> result;
    result.reserve (inputs.size());

    for (auto& entry : inputs)
        result.push_back (entry.node.get());

    return result;
}

// From this node's own connections only. Asking each input in turn would ask
// every node once per path through it: in a rig of layers that each feed the
// next in full, that count grows exponentially with the layers, and at a
// dozen layers a routing change would hold the message thread for seconds.
// Nothing reports latency, so no input has any to pass on.
NodeProperties ConnectedNode::getNodeProperties()
{
    NodeProperties props;
    props.hasMidi = false;

    for (auto& entry : inputs)
    {
        props.hasMidi = props.hasMidi || entry.midi;

        for (auto& c : entry.channels)
            props.numberOfChannels = std::max (props.numberOfChannels, c.destChannel + 1);
    }

    return props;
}
} // namespace nodeplayer
