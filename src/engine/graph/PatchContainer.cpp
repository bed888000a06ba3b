/*
 * Holds a patch as a list of sources, each a node and output channel that owns the connections
 * stored under it, and turns that list into a value tree and back. The router's capture and copy
 * operations append sources directly, while addConnection looks for an existing source first. Some
 * lookups walk every stored connection; others go through findSource, which stops at the first
 * match, and the two differ when several sources share a node and channel.
 */
#include "engine/graph/PatchContainer.h"

namespace
{
    const juce::Identifier outputsType ("outputs");
    const juce::Identifier pointType ("point");
    const juce::Identifier nodeIdKey ("nodeId");
    const juce::Identifier channelIdKey ("channelId");
    const juce::Identifier outputNodeIdKey ("outputNodeId");
    const juce::Identifier outputChannelIdKey ("outputChannelId");
    const juce::Identifier inputNodeIdKey ("inputNodeId");
    const juce::Identifier inputChannelIdKey ("inputChannelId");
    const juce::Identifier isMidiKey ("isMidi");

    // Node ids are unsigned 32-bit; stored widened to 64 bits so ids above
    // 2147483647 stay positive.
    juce::var storeNodeId (std::uint32_t id) { return (juce::int64) id; }
    // A missing id reads as 0. The narrowing cast also restores an id stored as a signed 32-bit
    // number: -1294967296 comes back as 3000000000.
    std::uint32_t readNodeId (const juce::ValueTree& tree, const juce::Identifier& key)
    {
        return (std::uint32_t) (juce::int64) tree.getProperty (key, 0);
    }
}

void PatchContainer::Source::addConnection (std::uint32_t sourceNode, int sourceChannel,
                                            std::uint32_t destinationNode, int destinationChannel)
{
    auto* stored = connections.add (new StoredConnection());
    stored->connection = { sourceNode, sourceChannel, destinationNode, destinationChannel };
    stored->isMidi = sourceChannel == AudioEngine::midiChannelIndex;
}

// The duplicate check covers every source, not just the one found below, because the same
// connection may sit under another source with equal node and channel. The change message goes out
// even when the connection was already there.
void PatchContainer::addConnection (std::uint32_t sourceNode, int sourceChannel, std::uint32_t destinationNode, int destinationChannel)
{
    if (! isConnected (sourceNode, sourceChannel, destinationNode, destinationChannel))
    {
        auto* source = findSource (sourceNode, sourceChannel);

        if (source == nullptr)
            source = appendSource (sourceNode, sourceChannel);

        source->addConnection (sourceNode, sourceChannel, destinationNode, destinationChannel);
    }

    sendChangeMessage();
}

void PatchContainer::removeSource (std::uint32_t nodeId, int channel, bool notify)
{
    // Stops at the first match, so a second source with the same node and channel stays. The
    // connections stored under the removed source are deleted with it.
    for (int i = 0; i < sources.size(); ++i)
    {
        if (sources.getUnchecked (i)->nodeId == nodeId && sources.getUnchecked (i)->channel == channel)
        {
            sources.remove (i);
            break;
        }
    }

    if (notify)
        sendChangeMessage();
}

// Removes at most one connection, the first in source order that ends at this input, and sends the
// change message only when one was found.
void PatchContainer::removeConnectionTo (std::uint32_t nodeId, int channel, bool notify)
{
    for (auto* source : sources)
    {
        for (int i = 0; i < source->connections.size(); ++i)
        {
            const auto& c = source->connections.getUnchecked (i)->connection;

            if (c.destinationNodeId == nodeId && c.destinationChannel == channel)
            {
                // `c` refers into the entry deleted here, so nothing may read it afterwards.
                source->connections.remove (i);

                if (notify)
                    sendChangeMessage();

                return;
            }
        }
    }
}

// Looks only under the node's first MIDI source and sends no change message.
void PatchContainer::removeMidiConnection (std::uint32_t sourceNode, std::uint32_t destinationNode)
{
    if (auto* source = findSource (sourceNode, AudioEngine::midiChannelIndex))
    {
        for (int i = 0; i < source->connections.size(); ++i)
        {
            const auto& c = source->connections.getUnchecked (i)->connection;

            if (c.destinationNodeId == destinationNode && c.destinationChannel == AudioEngine::midiChannelIndex)
            {
                source->connections.remove (i);
                return;
            }
        }
    }
}

bool PatchContainer::isConnected (std::uint32_t sourceNode, int sourceChannel, std::uint32_t destinationNode, int destinationChannel) const
{
    const AudioEngine::Connection wanted { sourceNode, sourceChannel, destinationNode, destinationChannel };

    for (auto* source : sources)
        for (auto* stored : source->connections)
            if (stored->connection == wanted)
                return true;

    return false;
}

// Counts entries, not distinct sources: a connection stored twice counts twice.
int PatchContainer::getNumSourcesOf (std::uint32_t nodeId, int channel) const
{
    int count = 0;

    for (auto* source : sources)
        for (auto* stored : source->connections)
            if (stored->connection.destinationNodeId == nodeId && stored->connection.destinationChannel == channel)
                ++count;

    return count;
}

int PatchContainer::getNumDestinationsOf (std::uint32_t nodeId, int channel) const
{
    if (auto* source = findSource (nodeId, channel))
        return source->connections.size();

    return 0;
}

// Searches in the order the sources were appended; null when there is none. The container keeps
// ownership, so the pointer is good until that source is removed or the container is cleared.
PatchContainer::Source* PatchContainer::findSource (std::uint32_t nodeId, int channel) const
{
    for (auto* source : sources)
        if (source->nodeId == nodeId && source->channel == channel)
            return source;

    return nullptr;
}

// The result points into the stored entry itself. It stays valid while other entries are added,
// but not once this connection or its source is removed.
const AudioEngine::Connection* PatchContainer::findConnectionFrom (std::uint32_t nodeId, int channel) const
{
    for (auto* source : sources)
        for (auto* stored : source->connections)
            if (stored->connection.sourceNodeId == nodeId && stored->connection.sourceChannel == channel)
                return &stored->connection;

    return nullptr;
}

const AudioEngine::Connection* PatchContainer::findConnectionTo (std::uint32_t nodeId, int channel) const
{
    for (auto* source : sources)
        for (auto* stored : source->connections)
            if (stored->connection.destinationNodeId == nodeId && stored->connection.destinationChannel == channel)
                return &stored->connection;

    return nullptr;
}

// Adds one child per source after whatever the tree already holds. Sources without connections are
// written too, so reading the tree back gives the same list.
void PatchContainer::writeToValueTree (juce::ValueTree& tree) const
{
    for (auto* source : sources)
    {
        juce::ValueTree outputs (outputsType);
        outputs.setProperty (nodeIdKey, storeNodeId (source->nodeId), nullptr);
        outputs.setProperty (channelIdKey, source->channel, nullptr);

        for (auto* stored : source->connections)
        {
            juce::ValueTree point (pointType);
            point.setProperty (outputNodeIdKey, storeNodeId (stored->connection.sourceNodeId), nullptr);
            point.setProperty (outputChannelIdKey, stored->connection.sourceChannel, nullptr);
            point.setProperty (inputNodeIdKey, storeNodeId (stored->connection.destinationNodeId), nullptr);
            point.setProperty (inputChannelIdKey, stored->connection.destinationChannel, nullptr);
            point.setProperty (isMidiKey, stored->isMidi, nullptr);
            outputs.appendChild (point, nullptr);
        }

        tree.appendChild (outputs, nullptr);
    }
}

juce::ValueTree PatchContainer::storedConnectionsOf (const juce::ValueTree& stored, const std::set<std::uint32_t>& nodeIds)
{
    juce::ValueTree kept (stored.getType());

    for (const auto& outputs : stored)
    {
        juce::ValueTree keptOutputs (outputs.getType());
        keptOutputs.copyPropertiesFrom (outputs, nullptr);

        // One matching end is enough: with node 7 in the set, 5 to 7 and 7 to 9 are kept, 5 to 9
        // is not. A value tree can have only one parent, so the point is copied and `stored` is
        // left as it was.
        for (const auto& point : outputs)
            if (nodeIds.count (readNodeId (point, outputNodeIdKey)) > 0 || nodeIds.count (readNodeId (point, inputNodeIdKey)) > 0)
                keptOutputs.appendChild (point.createCopy(), nullptr);

        if (keptOutputs.getNumChildren() > 0)
            kept.appendChild (keptOutputs, nullptr);
    }

    return kept;
}

// Appends to what the container holds, so clear it first if the tree is to replace the contents.
// Each child becomes a source of its own without the container's duplicate check, and no change
// message is sent.
void PatchContainer::readFromValueTree (const juce::ValueTree& tree)
{
    for (const auto& outputs : tree)
    {
        auto* source = appendSource (readNodeId (outputs, nodeIdKey), (int) outputs.getProperty (channelIdKey, 0));

        for (const auto& point : outputs)
            source->addConnection (readNodeId (point, outputNodeIdKey), (int) point.getProperty (outputChannelIdKey, 0),
                                   readNodeId (point, inputNodeIdKey), (int) point.getProperty (inputChannelIdKey, 0));
    }
}
