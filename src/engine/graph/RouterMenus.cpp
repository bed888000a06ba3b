// The router's routing vocabulary for the user interface: one-line texts for
// what feeds or is fed by a channel, the pop-up menus of sources and
// destinations, and the handlers that turn a menu choice into connections.
#include "engine/AudioCore.h"
#include "engine/AudioHardwareProcessor.h"
#include "engine/mididevices/MidiInputDevice.h"
#include "engine/mididevices/MidiOutputDevice.h"
#include "engine/graph/PatchContainer.h"
#include "engine/graph/Router.h"
#include "processors/KsProcessorBase.h"

namespace AudioEngine
{
// Pads to two digits, so 7 gives "07" and 12 gives "12". Channels are counted from zero in the
// model, so callers in this file pass the channel plus one.
juce::String Router::getChannelNumberText (int number)
{
    return (number <= 9 ? "0" : "") + juce::String (number);
}

// Decides the ticks in the menus. With a patch the answer comes from the patch alone, so a tick
// can differ from what is connected live.
bool Router::isConnectedIn (const PatchContainer* patch, const Connection& c) const
{
    if (patch != nullptr)
        return patch->isConnected (c.sourceNodeId, c.sourceChannel, c.destinationNodeId, c.destinationChannel);

    return connections.contains (c);
}

// Names the far end of an audio connection. peerIsSource picks the side of the peer that is meant:
// a peer that feeds the channel is named by its output, one that is fed by its input. An unknown
// node, or one that is neither the matching hardware node nor a KsProcessorBase, gives an empty
// text.
juce::String Router::describePeer (std::uint32_t peerNodeId, int peerChannel, bool peerIsSource) const
{
    auto* node = getNodeForId (peerNodeId);

    if (node == nullptr)
        return {};

    if (peerIsSource && node->processor == hardwareInput)
        return getHardwareInputChannelName (peerChannel);

    if (! peerIsSource && node->processor == hardwareOutput)
        return getHardwareOutputChannelName (peerChannel);

    if (auto* base = dynamic_cast<KsProcessorBase*> (node->processor.get()))
        return base->getName() + (peerIsSource ? " Out " : " In ") + getChannelNumberText (peerChannel + 1);

    return {};
}

// Reduces the connections of one channel to a count and the first one found, which is all the
// one-line texts need. Pass midiChannelIndex as the channel to summarise the MIDI pin.
Router::ConnectionSummary Router::summariseConnections (std::uint32_t nodeId, int channel, bool isInput,
                                                       const PatchContainer* patch) const
{
    ConnectionSummary summary;

    if (patch != nullptr)
    {
        summary.count = isInput ? patch->getNumSourcesOf (nodeId, channel) : patch->getNumDestinationsOf (nodeId, channel);

        // When the patch finds nothing, single keeps its zero node ids, so isValid() is false and
        // the callers return an empty text instead of looking up a peer.
        if (auto* c = isInput ? patch->findConnectionTo (nodeId, channel) : patch->findConnectionFrom (nodeId, channel))
            summary.single = *c;

        return summary;
    }

    // What leaves for the listen bus is not counted: it is a copy for listening.
    for (auto& c : isInput ? getConnectionsTo (nodeId, channel) : getConnectionsFrom (nodeId, channel))
    {
        if (! isInput && c.destinationNodeId == listenBusNodeId)
            continue;

        // The count is tested before it goes up, so only the first match is stored: three matches
        // leave count at 3 and single at the first of them.
        if (summary.count++ == 0)
            summary.single = c;
    }

    return summary;
}

juce::String Router::getAudioConnectionText (std::uint32_t nodeId, int channel, bool isInput, const PatchContainer* patch) const
{
    const auto summary = summariseConnections (nodeId, channel, isInput, patch);

    if (summary.count == 0)
        return "Not Connected";

    if (summary.count > 1)
        return isInput ? "Summed from " + juce::String (summary.count) + " sources"
                       : "Split to " + juce::String (summary.count) + " destinations";

    const auto& c = summary.single;

    if (! c.isValid())
        return {};

    return isInput ? describePeer (c.sourceNodeId, c.sourceChannel, true)
                   : describePeer (c.destinationNodeId, c.destinationChannel, false);
}

juce::String Router::describeMidiPeer (std::uint32_t peerNodeId, bool peerIsSource) const
{
    auto* node = getNodeForId (peerNodeId);

    if (node == nullptr)
        return {};

    if (auto* base = dynamic_cast<KsProcessorBase*> (node->processor.get()))
        return base->getName() + (peerIsSource ? " MIDI Out" : " MIDI In");

    if (peerIsSource)
        if (auto* input = dynamic_cast<MidiInputDevice*> (node->processor.get()))
            return input->getUserLabel();

    if (! peerIsSource)
        if (auto* output = dynamic_cast<MidiOutputDevice*> (node->processor.get()))
            return output->getUserLabel();

    return {};
}

// Works like getAudioConnectionText, but on the MIDI pin, and the peer is named without a channel
// number because a node has a single MIDI pin.
juce::String Router::getMidiConnectionText (std::uint32_t nodeId, bool isInput, const PatchContainer* patch) const
{
    const auto summary = summariseConnections (nodeId, midiChannelIndex, isInput, patch);

    if (summary.count == 0)
        return "Not Connected";

    if (summary.count > 1)
        return isInput ? "Summed from " + juce::String (summary.count) + " sources"
                       : "Split to " + juce::String (summary.count) + " targets";

    const auto& c = summary.single;

    if (! c.isValid())
        return {};

    return describeMidiPeer (isInput ? c.sourceNodeId : c.destinationNodeId, isInput);
}

// Fills the menu that the two handlers below answer. Every choice carries its peer in the item id:
// -1 stands for disconnecting, other ids pack the peer's position in nodes plus one with the
// peer's channel. isInput tells which side of the channel is edited, so sources are listed for an
// input and destinations for an output.
void Router::addAudioConnectionItems (juce::PopupMenu& menu, std::uint32_t nodeId, int channel, bool isInput,
                                      const PatchContainer* patch, bool hardwareOnly) const
{
    menu.addItem (-1, "Not Connected", true, false);

    const auto hardwareIndex = getNodeIndex (isInput ? hardwareInputNodeId : hardwareOutputNodeId);
    // Without an audio core the count is zero, which leaves out the hardware section with its
    // header.
    const auto hardwareCount = audioCore != nullptr ? (isInput ? audioCore->getNumActiveInputChannels (true)
                                                               : audioCore->getNumActiveOutputChannels (true))
                                                    : 0;

    if (hardwareCount > 0)
    {
        menu.addSectionHeader (isInput ? "Hardware Inputs" : "Hardware Outputs");

        for (int c = 0; c < hardwareCount; ++c)
        {
            const auto connection = isInput ? Connection { hardwareInputNodeId, c, nodeId, channel }
                                            : Connection { nodeId, channel, hardwareOutputNodeId, c };
            // The position is raised by one because position 0 with channel 0 would otherwise give
            // id 0, which a pop-up menu returns when it is dismissed. Position 4 with channel 2
            // becomes (5 << 16) | 2 = 327682.
            menu.addItem (makeMenuItemId (hardwareIndex + 1, c),
                          isInput ? getHardwareInputChannelName (c) : getHardwareOutputChannelName (c),
                          true, isConnectedIn (patch, connection));
        }
    }

    if (hardwareOnly)
        return;

    menu.addSectionHeader ("Other Plugins");

    for (int index = 0; index < nodes.size(); ++index)
    {
        auto* other = nodes.getUnchecked (index);

        if (other->nodeId <= 64 || other->nodeId == nodeId || (! isInput && other->nodeId == listenBusNodeId))
            continue;

        auto* processor = dynamic_cast<KsProcessorBase*> (other->processor.get());

        if (processor == nullptr)
            continue;

        juce::PopupMenu sub;
        bool anyTicked = false;
        // An input can only be fed by the other plugin's outputs, and an output can only feed its
        // inputs, hence the swapped counts.
        const auto numChannels = isInput ? processor->getTotalNumOutputChannels() : processor->getTotalNumInputChannels();

        for (int j = 0; j < numChannels; ++j)
        {
            const auto connection = isInput ? Connection { other->nodeId, j, nodeId, channel }
                                            : Connection { nodeId, channel, other->nodeId, j };
            const auto ticked = isConnectedIn (patch, connection);
            anyTicked = anyTicked || ticked;
            sub.addItem (makeMenuItemId (index + 1, j),
                         processor->getName() + (isInput ? " Output " : " Input ") + getChannelNumberText (j + 1),
                         true, ticked);
        }

        // A choice that would close a loop is offered but disabled.
        const auto closesLoop = isInput ? hasPath (nodeId, other->nodeId, nodes.size())
                                        : hasPath (other->nodeId, nodeId, nodes.size());
        // The loop test concerns the whole node, so it disables the submenu rather than single
        // channels. The submenu's own tick shows that at least one channel inside is connected.
        menu.addSubMenu (processor->getName(), sub, ! closesLoop, nullptr, anyTicked);
    }
}

// The item ids here are plain node ids, unlike those of the audio menu, so a result must not go
// through decodeMenuItemId: 200 would split into 0 and 200.
void Router::addMidiConnectionItems (juce::PopupMenu& menu, std::uint32_t nodeId, bool isInput, const PatchContainer* patch) const
{
    menu.addSectionHeader ("Other Plugins");

    for (auto* other : nodes)
    {
        if (other->nodeId <= 160 || other->nodeId == nodeId)
            continue;

        auto* processor = dynamic_cast<KsProcessorBase*> (other->processor.get());

        if (processor == nullptr || (isInput ? ! processor->producesMidi() : ! processor->acceptsMidi()))
            continue;

        const auto connection = isInput ? Connection { other->nodeId, midiChannelIndex, nodeId, midiChannelIndex }
                                        : Connection { nodeId, midiChannelIndex, other->nodeId, midiChannelIndex };
        // One test serves both directions, since connection already has its ends in order: a loop
        // would arise if the destination can already reach the source.
        const auto closesLoop = hasPath (connection.destinationNodeId, connection.sourceNodeId, nodes.size());

        menu.addItem ((int) other->nodeId,
                      processor->getName() + (isInput ? " MIDI Output " : " MIDI Input "),
                      ! closesLoop, isConnectedIn (patch, connection));
    }
}

// Reverses makeMenuItemId: 327682 splits into 5 and 2, meaning position 4 in nodes, channel 2. The
// position is looked up now, so nodes must still have the order it had when the menu was built. A
// result of zero or less leaves both arguments untouched, and a position without a node gives node
// id 0, which isValid() rejects.
void Router::decodeMenuItemId (std::uint32_t& nodeId, int& channel, int menuResult) const
{
    if (menuResult <= 0)
        return;

    const auto [index, low] = splitMenuItemId (menuResult);
    channel = low;
    auto* node = getNode (index - 1);
    nodeId = node != nullptr ? node->nodeId : 0;
}

// Removes the connection if all four of its fields match an existing one, otherwise tries to add
// it. Removing returns true; adding returns what addConnection reports.
bool Router::toggleConnection (const Connection& c)
{
    if (connections.contains (c))
    {
        removeConnection ({ c.sourceNodeId, c.sourceChannel }, { c.destinationNodeId, c.destinationChannel }, false);
        // The removal was asked not to notify, so listeners are told here.
        sendChangeMessage();
        return true;
    }

    return addConnection (c.sourceNodeId, c.destinationNodeId, c.sourceChannel, c.destinationChannel, true);
}

// A plain choice moves the channel to the new destination. With Shift or Ctrl held, or when the
// channel already has several destinations, the choice is toggled and the others stay. The keys
// are read when the result is handled, not when the menu opens.
bool Router::handleOutputMenuResult (std::uint32_t nodeId, int channel, int menuResult)
{
    if (menuResult < 0)
    {
        disconnectOutputChannel (nodeId, channel, true, true);
        return true;
    }

    if (menuResult == 0)
        return false;

    std::uint32_t destination = 0;
    int destinationChannel = 0;
    decodeMenuItemId (destination, destinationChannel, menuResult);

    const auto modifiers = juce::ModifierKeys::getCurrentModifiers();

    if (modifiers.isShiftDown() || modifiers.isCtrlDown() || getNumDestinations (nodeId, channel) > 1)
        return toggleConnection ({ nodeId, channel, destination, destinationChannel });

    // getConnectionsFrom returns its own array, so removing from connections does not disturb this
    // loop.
    for (auto& c : getConnectionsFrom (nodeId, channel))
        removeConnection ({ c.sourceNodeId, c.sourceChannel }, { c.destinationNodeId, c.destinationChannel }, false);

    return addConnection (nodeId, destination, channel, destinationChannel, true);
}

// Mirrors handleOutputMenuResult for the sources of an input: a plain choice replaces a single
// source, while a modifier key or several existing sources make it a toggle.
bool Router::handleInputMenuResult (std::uint32_t nodeId, int channel, int menuResult)
{
    if (menuResult < 0)
    {
        removeConnectionsTo (nodeId, channel, true);
        return true;
    }

    if (menuResult == 0)
        return false;

    std::uint32_t source = 0;
    int sourceChannel = 0;
    decodeMenuItemId (source, sourceChannel, menuResult);

    const auto modifiers = juce::ModifierKeys::getCurrentModifiers();

    if (! modifiers.isShiftDown() && ! modifiers.isCtrlDown() && getNumSources (nodeId, channel) <= 1)
    {
        // This removal stays quiet because the addConnection after it is asked to notify.
        removeConnectionsTo (nodeId, channel, false);
        return addConnection (source, nodeId, sourceChannel, channel, true);
    }

    return toggleConnection ({ source, sourceChannel, nodeId, channel });
}
} // namespace AudioEngine
