/*
 * Keeps the live routing, a list of nodes and a flat list of connections between their channels,
 * and decides which connections may exist. Single additions, channel-by-channel links and patches
 * all pass through addConnection, which refuses loops, channels out of range and duplicates.
 * Changes to the routing ask for a rebuild, and handleAsyncUpdate tells the structure listeners,
 * such as ProcessingGraph, to build a new tree; the change message is a separate notice that many
 * methods let the caller hold back. Capturing copies connections into a PatchContainer, and
 * applying a patch adds its connections to those left in place.
 */
#include "engine/graph/Router.h"
#include "engine/AudioHardwareProcessor.h"
#include "engine/graph/PatchContainer.h"
#include "processors/KsProcessorBase.h"

#include <unordered_map>
#include <unordered_set>

namespace AudioEngine
{
Router::Router (AudioCore* core)
    : hardwareInput (std::make_shared<AudioHardwareProcessor> (core, AudioGraphIOProcessor::audioInputNode)),
      hardwareOutput (std::make_shared<AudioHardwareProcessor> (core, AudioGraphIOProcessor::audioOutputNode)),
      audioCore (core)
{
    addNode (hardwareInput, hardwareInputNodeId);
    addNode (hardwareOutput, hardwareOutputNodeId);
}

Router::~Router()
{
    // A pending update would otherwise call handleAsyncUpdate on a destroyed router.
    cancelPendingUpdate();
}

void Router::addGraphStructureListener (GraphStructureListener* listener)
{
    if (listener != nullptr)
        graphStructureListeners.addIfNotAlreadyThere (listener);
}

void Router::removeAllGraphStructureListeners()
{
    graphStructureListeners.clear();
}

void Router::handleAsyncUpdate()
{
    // Last registered first; a listener may leave the list while we walk it.
    for (int i = graphStructureListeners.size(); --i >= 0;)
    {
        // With three listeners, a call at index 2 that empties the list leaves i at 1, and the
        // smaller of 1 and -1 ends the walk instead of reading past the end.
        i = juce::jmin (i, graphStructureListeners.size() - 1);

        if (i < 0)
            break;

        graphStructureListeners.getUnchecked (i)->graphStructureChanged();
    }
}

// The hardware nodes go too, so connections to them are refused until nodes with those ids are
// added again. The hardware processors themselves live on in the router's own pointers.
void Router::clear()
{
    connections.clear();
    nodes.clear();
    requestRebuild();
}

void Router::addNode (std::shared_ptr<juce::AudioProcessor> processor, std::uint32_t nodeId)
{
    // Id 0 is reserved: addConnection takes it to mean no source at all.
    if (processor == nullptr || nodeId == 0)
        return;

    // Ids stay unique, which lets the lookups by id stop at the first match. A duplicate is
    // dropped without notice.
    for (auto* node : nodes)
        if (node->processor == processor || node->nodeId == nodeId)
            return;

    nodes.add (new Node (nodeId, std::move (processor)));
    requestRebuild();
}

void Router::removeNode (std::uint32_t nodeId)
{
    for (int i = nodes.size(); --i >= 0;)
    {
        if (nodes.getUnchecked (i)->nodeId == nodeId)
        {
            // Connections go before the node so that none is left naming an id that no longer
            // resolves.
            removeNodeConnections (nodeId);
            nodes.remove (i);
            sendChangeMessage();
            requestRebuild();
            return;
        }
    }
}

bool Router::hasNode (std::uint32_t nodeId) const
{
    return getNodeForId (nodeId) != nullptr;
}

Node* Router::getNodeForId (std::uint32_t nodeId) const
{
    for (auto* node : nodes)
        if (node->nodeId == nodeId)
            return node;

    return nullptr;
}

std::shared_ptr<juce::AudioProcessor> Router::getProcessorForNodeId (std::uint32_t nodeId) const
{
    if (auto* node = getNodeForId (nodeId))
        return node->processor;

    return {};
}

int Router::getNodeIndex (std::uint32_t nodeId) const
{
    for (int i = 0; i < nodes.size(); ++i)
        if (nodes.getUnchecked (i)->nodeId == nodeId)
            return i;

    return -1;
}

Node* Router::getNode (int index) const
{
    return juce::isPositiveAndBelow (index, nodes.size()) ? nodes.getUnchecked (index) : nullptr;
}

// The hardware input feeds the graph through its outputs and the hardware output takes from it
// through its inputs, hence the crossed pairs. Negative counts are taken as 0.
bool Router::hasHardwareChannelCounts (int numInputs, int numOutputs) const
{
    return hardwareInput->getTotalNumOutputChannels() == juce::jmax (0, numInputs)
        && hardwareOutput->getTotalNumInputChannels() == juce::jmax (0, numOutputs);
}

bool Router::setHardwareChannelCounts (int numInputs, int numOutputs)
{
    if (hasHardwareChannelCounts (numInputs, numOutputs))
        return false;

    juce::AudioProcessor::BusesLayout inputLayout;
    inputLayout.inputBuses.add (juce::AudioChannelSet::discreteChannels (0));
    inputLayout.outputBuses.add (juce::AudioChannelSet::discreteChannels (juce::jmax (0, numInputs)));
    hardwareInput->setBusesLayout (inputLayout);

    juce::AudioProcessor::BusesLayout outputLayout;
    outputLayout.inputBuses.add (juce::AudioChannelSet::discreteChannels (juce::jmax (0, numOutputs)));
    outputLayout.outputBuses.add (juce::AudioChannelSet::discreteChannels (0));
    hardwareOutput->setBusesLayout (outputLayout);

    // Connections beyond the new counts stay in the list until removeIllegalConnections runs;
    // ProcessingGraph leaves them out of the tree meanwhile.
    requestRebuild();
    return true;
}

// Tells whether `to` can be reached from `from` over at most `depth` connections. With 5 to 6 and
// 6 to 7, hasPath (5, 7, 2) finds 6 in the first step and 5 in the second, while a depth of 1
// gives false. A node has no path to itself unless the connections form a loop.
bool Router::hasPath (std::uint32_t from, std::uint32_t to, int depth) const
{
    if (depth <= 0)
        return false;

    // Walk the connections backwards from `to`, one level of sources per step,
    // visiting each node once: a rig with many channels between the same nodes
    // would otherwise be searched once per channel and path.
    std::unordered_multimap<std::uint32_t, std::uint32_t> sourcesOf;

    for (auto& c : connections)
        sourcesOf.emplace (c.destinationNodeId, c.sourceNodeId);

    std::unordered_set<std::uint32_t> visited { to };
    std::vector<std::uint32_t> level { to }, nextLevel;

    for (int step = 0; step < depth && ! level.empty(); ++step)
    {
        nextLevel.clear();

        for (auto node : level)
        {
            auto range = sourcesOf.equal_range (node);

            for (auto it = range.first; it != range.second; ++it)
            {
                if (it->second == from)
                    return true;

                if (visited.insert (it->second).second)
                    nextLevel.push_back (it->second);
            }
        }

        std::swap (level, nextLevel);
    }

    return false;
}

bool Router::feeds (std::uint32_t from, std::uint32_t to) const
{
    // A path that repeats no node has fewer connections than there are nodes, so this depth never
    // cuts one short.
    return hasPath (from, to, nodes.size());
}

bool Router::isConnectionLegal (const Node* source, int sourceChannel, const Node* destination, int destinationChannel) const
{
    if (source == nullptr || destination == nullptr)
        return false;

    // The new connection would close a loop if the destination already leads to the source: with 5
    // to 6 and 6 to 7 in place, 7 to 5 is refused.
    if (hasPath (destination->nodeId, source->nodeId, nodes.size()))
        return false;

    if (sourceChannel < 0 || destinationChannel < 0)
        return false;

    // In a graph without loops hasPath finds no way from a node to itself, so a direct
    // self-connection needs its own test.
    if (source == destination)
        return false;

    const bool sourceIsMidi = sourceChannel == midiChannelIndex;
    const bool destinationIsMidi = destinationChannel == midiChannelIndex;

    if (sourceIsMidi != destinationIsMidi)
        return false;

    // The MIDI index is not an audio channel number, so it is checked against what the processor
    // produces or accepts and must not reach the comparison with the channel counts.
    if (sourceIsMidi)
    {
        if (! source->processor->producesMidi())
            return false;
    }
    else if (sourceChannel >= source->processor->getTotalNumOutputChannels())
    {
        return false;
    }

    if (destinationIsMidi)
        return destination->processor->acceptsMidi();

    return destinationChannel < destination->processor->getTotalNumInputChannels();
}

bool Router::isConnectionLegal (const Connection& c) const
{
    return isConnectionLegal (getNodeForId (c.sourceNodeId), c.sourceChannel,
                              getNodeForId (c.destinationNodeId), c.destinationChannel);
}

bool Router::canConnect (const Node* source, int sourceChannel, const Node* destination, int destinationChannel) const
{
    if (! isConnectionLegal (source, sourceChannel, destination, destinationChannel))
        return false;

    return ! isConnected (source->nodeId, sourceChannel, destination->nodeId, destinationChannel);
}

// Takes both node ids first and then both channels, while Connection and
// PatchContainer::addConnection pair each node with its channel. A refused connection returns
// false without a change message or a rebuild.
bool Router::addConnection (std::uint32_t sourceNodeId, std::uint32_t destinationNodeId,
                            int sourceChannel, int destinationChannel, bool notify)
{
    // Source 0 means nothing should feed this input: what is connected there is removed, and the
    // answer is true even if there was nothing. The inner call stays silent so that only one
    // message is sent.
    if (sourceNodeId == 0)
    {
        removeConnectionsTo (destinationNodeId, destinationChannel, false);

        if (notify)
            sendChangeMessage();

        return true;
    }

    if (! canConnect (getNodeForId (sourceNodeId), sourceChannel, getNodeForId (destinationNodeId), destinationChannel))
        return false;

    connections.add ({ sourceNodeId, sourceChannel, destinationNodeId, destinationChannel });

    if (notify)
        sendChangeMessage();

    requestRebuild();
    return true;
}

bool Router::removeConnection (NodeAndChannel source, NodeAndChannel destination, bool notify)
{
    const Connection wanted { source.nodeId, source.channel, destination.nodeId, destination.channel };
    // Read before the removal, as taking out the last connection would leave the list empty and
    // suppress the message.
    const bool hadConnections = ! connections.isEmpty();
    const auto index = connections.indexOf (wanted);

    if (index >= 0)
        connections.remove (index);

    requestRebuild();

    if (hadConnections && notify)
        sendChangeMessage();

    // Whether a connection went, so that "nothing to remove" is never taken
    // for success.
    return index >= 0;
}

void Router::removeConnectionsTo (std::uint32_t nodeId, int channel, bool notify)
{
    connections.removeIf ([&] (const Connection& c) { return c.destinationNodeId == nodeId && c.destinationChannel == channel; });
    requestRebuild();

    if (notify)
        sendChangeMessage();
}

// Sends no change message; removeNode and applyAudioPatchToNode send it themselves.
void Router::removeNodeConnections (std::uint32_t nodeId)
{
    connections.removeIf ([&] (const Connection& c) { return c.sourceNodeId == nodeId || c.destinationNodeId == nodeId; });
    requestRebuild();
}

bool Router::isConnected (std::uint32_t sourceNodeId, int sourceChannel, std::uint32_t destinationNodeId, int destinationChannel) const
{
    return connections.contains ({ sourceNodeId, sourceChannel, destinationNodeId, destinationChannel });
}

// Returns copies, so callers may remove connections from the router while walking the result.
juce::Array<Connection> Router::getConnectionsFrom (std::uint32_t nodeId, int channel) const
{
    juce::Array<Connection> result;

    for (auto& c : connections)
        if (c.sourceNodeId == nodeId && c.sourceChannel == channel)
            result.add (c);

    return result;
}

juce::Array<Connection> Router::getConnectionsTo (std::uint32_t nodeId, int channel) const
{
    juce::Array<Connection> result;

    for (auto& c : connections)
        if (c.destinationNodeId == nodeId && c.destinationChannel == channel)
            result.add (c);

    return result;
}

// The listen bus does not count as a destination: an output routed to the hardware outputs and to
// the listen bus gives 1.
int Router::getNumDestinations (std::uint32_t nodeId, int channel) const
{
    int count = 0;

    for (auto& c : connections)
        if (c.sourceNodeId == nodeId && c.sourceChannel == channel && c.destinationNodeId != listenBusNodeId)
            ++count;

    return count;
}

int Router::getNumSources (std::uint32_t nodeId, int channel) const
{
    return getConnectionsTo (nodeId, channel).size();
}
// An unknown id, or a processor that is not a KsProcessorBase, counts as not isolated.
bool Router::isNodeIsolated (std::uint32_t nodeId) const
{
    if (auto* node = getNodeForId (nodeId))
        if (auto* base = dynamic_cast<KsProcessorBase*> (node->processor.get()))
            return base->isIsolated();

    return false;
}

juce::String Router::getHardwareInputChannelName (int channel) const
{
    return hardwareInput->getInputChannelLabel (channel);
}

juce::String Router::getHardwareOutputChannelName (int channel) const
{
    return hardwareOutput->getOutputChannelLabel (channel);
}

void Router::dropIllegalConnections()
{
    // Catches connections whose node is gone or whose channel no longer exists. A valid one does
    // not refuse itself, since the loop test looks for a path from its destination back to its
    // source.
    connections.removeIf ([this] (const Connection& c)
    {
        return ! isConnectionLegal (c);
    });
}

void Router::removeIllegalConnections()
{
    dropIllegalConnections();
    requestRebuild();
    sendChangeMessage();
}

void Router::removeConnectionsToHardwareOutputs()
{
    // Walks backwards because a removal shifts the later entries down.
    for (int i = connections.size(); --i >= 0;)
    {
        if (connections.getReference (i).destinationNodeId == hardwareOutputNodeId)
        {
            connections.remove (i);
            requestRebuild();
        }
    }
}

// Unless `includeIsolated` is set, connections into isolated processors stay, so the channel may
// still feed something afterwards.
void Router::disconnectOutputChannel (std::uint32_t nodeId, int channel, bool includeIsolated, bool notify)
{
    for (auto& c : getConnectionsFrom (nodeId, channel))
        if (includeIsolated || ! isNodeIsolated (c.destinationNodeId))
            removeConnection ({ c.sourceNodeId, c.sourceChannel }, { c.destinationNodeId, c.destinationChannel }, false);

    if (notify)
        sendChangeMessage();
}

void Router::removeMidiOutputConnections (std::uint32_t nodeId, bool notify)
{
    for (auto& c : getConnectionsFrom (nodeId, midiChannelIndex))
        removeConnection ({ c.sourceNodeId, c.sourceChannel }, { c.destinationNodeId, c.destinationChannel }, false);

    if (notify)
        sendChangeMessage();
}

void Router::removeMidiInputConnections (std::uint32_t nodeId, bool notify)
{
    // Notes held through the old sources would never see their note-off.
    if (auto* node = getNodeForId (nodeId))
        if (auto* base = dynamic_cast<KsProcessorBase*> (node->processor.get()))
            base->requestMidiPanic();

    removeConnectionsTo (nodeId, midiChannelIndex, notify);
}

bool Router::connectMidi (std::uint32_t sourceNodeId, std::uint32_t destinationNodeId, bool exclusive, bool notify)
{
    // This has to come before the addition, or it would take the new connection away as well.
    if (exclusive)
        removeMidiInputConnections (destinationNodeId, false);

    const auto added = addConnection (sourceNodeId, destinationNodeId, midiChannelIndex, midiChannelIndex, notify);

    if (notify)
        sendChangeMessage();

    return added;
}

void Router::connectOutputsToInputs (KsProcessorBase* source, KsProcessorBase* destination)
{
    if (source == nullptr || destination == nullptr)
        return;

    // Channels are paired by index up to the smaller count: 2 outputs into 8 inputs connect 0 to 0
    // and 1 to 1. Pairs already connected are refused by addConnection and stay as they are.
    const auto count = juce::jmin (source->getTotalNumOutputChannels(), destination->getTotalNumInputChannels());

    for (int i = 0; i < count; ++i)
        addConnection ((std::uint32_t) source->getProcessorId(), (std::uint32_t) destination->getProcessorId(), i, i, false);

    sendChangeMessage();
}

// Appends one source for each output channel, so unrouted outputs appear in the patch with an
// empty list. The patch is not cleared first, and connections to the listen bus are left out.
void Router::captureAudioPatch (PatchContainer& patch) const
{
    for (auto* node : nodes)
    {
        for (int c = 0; c < node->processor->getTotalNumOutputChannels(); ++c)
        {
            auto* source = patch.appendSource (node->nodeId, c);

            for (auto& connection : getConnectionsFrom (node->nodeId, c))
                if (connection.destinationNodeId != listenBusNodeId)
                    source->addConnection (connection.sourceNodeId, connection.sourceChannel,
                                           connection.destinationNodeId, connection.destinationChannel);
        }
    }
}

void Router::captureMidiPatch (PatchContainer& patch) const
{
    for (auto* node : nodes)
    {
        auto* source = patch.appendSource (node->nodeId, midiChannelIndex);

        for (auto& connection : getConnectionsFrom (node->nodeId, midiChannelIndex))
            source->addConnection (connection.sourceNodeId, connection.sourceChannel,
                                   connection.destinationNodeId, connection.destinationChannel);
    }
}

// Collects the connections at both ends of one processor. Outgoing ones share a source per
// channel, but each incoming one gets a source of its own: if node 7 channel 1 feeds inputs 0 and
// 1, the patch receives two sources for node 7 channel 1.
void Router::copyConnectionsToPatch (KsProcessorBase* processor, PatchContainer& patch, bool midi) const
{
    if (processor == nullptr)
        return;

    const auto id = (std::uint32_t) processor->getProcessorId();
    auto addSource = [&patch] (std::uint32_t node, int channel, const juce::Array<Connection>& list)
    {
        auto* source = patch.appendSource (node, channel);

        for (auto& c : list)
            source->addConnection (c.sourceNodeId, c.sourceChannel, c.destinationNodeId, c.destinationChannel);
    };

    if (midi)
    {
        addSource (id, midiChannelIndex, getConnectionsFrom (id, midiChannelIndex));

        for (auto& c : getConnectionsTo (id, midiChannelIndex))
            addSource (c.sourceNodeId, c.sourceChannel, { c });

        return;
    }

    for (int c = 0; c < processor->getTotalNumOutputChannels(); ++c)
        addSource (id, c, getConnectionsFrom (id, c));

    for (int i = 0; i < processor->getTotalNumInputChannels(); ++i)
        for (auto& c : getConnectionsTo (id, i))
            addSource (c.sourceNodeId, c.sourceChannel, { c });
}

void Router::copyAudioConnectionsToPatch (KsProcessorBase* processor, PatchContainer& patch) const
{
    copyConnectionsToPatch (processor, patch, false);
}

void Router::copyMidiConnectionsToPatch (KsProcessorBase* processor, PatchContainer& patch) const
{
    copyConnectionsToPatch (processor, patch, true);
}

// Only adds; callers first remove what the patch is to replace. The checks in addConnection still
// apply, so an entry for a node since removed, or one that is already connected, is skipped
// without notice.
void Router::addPatchConnections (const PatchContainer& patch)
{
    // Isolated processors keep their routing: neither their outputs nor their
    // inputs are touched by a patch.
    for (int i = 0; i < patch.getNumSources(); ++i)
    {
        auto* source = patch.getSource (i);

        if (isNodeIsolated (source->nodeId))
            continue;

        for (auto* stored : source->connections)
        {
            const auto& c = stored->connection;

            // The source end comes from the Source itself, not from the ids stored in the
            // connection.
            if (! isNodeIsolated (c.destinationNodeId))
                addConnection (source->nodeId, c.destinationNodeId, source->channel, c.destinationChannel, false);
        }
    }
}

void Router::applyAudioPatchToNode (std::uint32_t nodeId, const PatchContainer& patch)
{
    // The old connections go first, because a connection from the patch could otherwise be refused
    // as a loop through one that is being replaced.
    removeNodeConnections (nodeId);
    addPatchConnections (patch);
    sendChangeMessage();
}

void Router::applyMidiPatchToNode (std::uint32_t nodeId, const PatchContainer& patch)
{
    // Only the node's MIDI connections are cleared, in both directions. The inputs go through
    // removeMidiInputConnections because it also requests the panic that ends held notes.
    removeMidiInputConnections (nodeId, false);

    for (auto& c : getConnectionsFrom (nodeId, midiChannelIndex))
        removeConnection ({ c.sourceNodeId, c.sourceChannel }, { c.destinationNodeId, c.destinationChannel }, false);

    addPatchConnections (patch);
    sendChangeMessage();
}
} // namespace AudioEngine
