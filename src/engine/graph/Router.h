#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <memory>
#include <utility>

class AudioCore;
class KsProcessorBase;
class PatchContainer;

namespace AudioEngine
{
class AudioHardwareProcessor;

// Fixed node ids of the rig.
enum : std::uint32_t
{
    hardwareInputNodeId = 1,
    hardwareOutputNodeId = 2,
    firstMidiInputNodeId = 10,
    firstMidiOutputNodeId = 64,
    listenBusNodeId = 158,
    audioCueEngineNodeId = 159
};

// The channel number of a node's single MIDI pin.
constexpr int midiChannelIndex = 4096;

struct Connection
{
    std::uint32_t sourceNodeId = 0;
    std::int32_t sourceChannel = 0;
    std::uint32_t destinationNodeId = 0;
    std::int32_t destinationChannel = 0;

    bool isValid() const noexcept
    {
        return sourceNodeId != 0 && destinationNodeId != 0 && sourceChannel >= 0 && destinationChannel >= 0;
    }

    bool isMidi() const noexcept { return sourceChannel == midiChannelIndex; }

    bool operator== (const Connection& o) const noexcept
    {
        return sourceNodeId == o.sourceNodeId && sourceChannel == o.sourceChannel
            && destinationNodeId == o.destinationNodeId && destinationChannel == o.destinationChannel;
    }

    bool operator!= (const Connection& o) const noexcept { return ! operator== (o); }
};

struct NodeAndChannel
{
    std::uint32_t nodeId = 0;
    std::int32_t channel = 0;
};

// One node of the routing model: a processor under a node id.
struct Node : public juce::ReferenceCountedObject
{
    Node (std::uint32_t id, std::shared_ptr<juce::AudioProcessor> p) : nodeId (id), processor (std::move (p)) {}

    const std::uint32_t nodeId;
    const std::shared_ptr<juce::AudioProcessor> processor;
};

class GraphStructureListener
{
public:
    virtual void graphStructureChanged() = 0;
    virtual ~GraphStructureListener() = default;
};

// The live routing model: nodes and the connections between their channels.
// Message thread only; the audio side never reads it, it runs the node tree
// that the processing graph builds from it after each (coalesced) change.
class Router : public juce::ChangeBroadcaster,
               private juce::AsyncUpdater
{
public:
    explicit Router (AudioCore*);
    ~Router() override;

    void addGraphStructureListener (GraphStructureListener*);
    void removeAllGraphStructureListeners();

    void clear();

    // Nodes
    void addNode (std::shared_ptr<juce::AudioProcessor>, std::uint32_t nodeId);
    void removeNode (std::uint32_t nodeId);
    const juce::OwnedArray<Node>& getNodes() const noexcept { return nodes; }
    bool hasNode (std::uint32_t nodeId) const;
    Node* getNodeForId (std::uint32_t nodeId) const;
    std::shared_ptr<juce::AudioProcessor> getProcessorForNodeId (std::uint32_t nodeId) const;
    int getNodeIndex (std::uint32_t nodeId) const;
    int getNumNodes() const noexcept { return nodes.size(); }
    Node* getNode (int index) const;

    // True only for a present node whose processor is an isolated processor.
    bool isNodeIsolated (std::uint32_t nodeId) const;

    // Gives the hardware input node numInputs channels and the output node
    // numOutputs. A real change asks for a rebuild, since the node tree holds
    // the channel counts it was built with; returns whether anything changed.
    bool setHardwareChannelCounts (int numInputs, int numOutputs);
    bool hasHardwareChannelCounts (int numInputs, int numOutputs) const;
    juce::String getHardwareInputChannelName (int channel) const;
    juce::String getHardwareOutputChannelName (int channel) const;
    std::shared_ptr<AudioHardwareProcessor> getHardwareInputProcessor() const { return hardwareInput; }
    std::shared_ptr<AudioHardwareProcessor> getHardwareOutputProcessor() const { return hardwareOutput; }

    // Connections
    bool isConnectionLegal (const Node* source, int sourceChannel, const Node* destination, int destinationChannel) const;
    bool isConnectionLegal (const Connection&) const;
    bool canConnect (const Node* source, int sourceChannel, const Node* destination, int destinationChannel) const;
    bool hasPath (std::uint32_t from, std::uint32_t to, int depth) const;
    bool feeds (std::uint32_t from, std::uint32_t to) const;

    bool addConnection (std::uint32_t sourceNodeId, std::uint32_t destinationNodeId,
                        int sourceChannel, int destinationChannel, bool notify);
    bool removeConnection (NodeAndChannel source, NodeAndChannel destination, bool notify);
    void removeConnectionsTo (std::uint32_t nodeId, int channel, bool notify);
    void removeNodeConnections (std::uint32_t nodeId);
    void disconnectOutputChannel (std::uint32_t nodeId, int channel, bool includeIsolated, bool notify);

    // After a processor's channel counts changed: drop what became illegal
    // (with a rebuild and a change message even when nothing went; the quiet
    // form does neither).
    void removeIllegalConnections();
    void dropIllegalConnections();
    void removeConnectionsToHardwareOutputs();

    void removeMidiOutputConnections (std::uint32_t nodeId, bool notify);
    void removeMidiInputConnections (std::uint32_t nodeId, bool notify);
    bool connectMidi (std::uint32_t sourceNodeId, std::uint32_t destinationNodeId, bool exclusive, bool notify);
    void connectOutputsToInputs (KsProcessorBase* source, KsProcessorBase* destination);

    // Patches
    void captureAudioPatch (PatchContainer&) const;
    void captureMidiPatch (PatchContainer&) const;
    void copyAudioConnectionsToPatch (KsProcessorBase*, PatchContainer&) const;
    void copyMidiConnectionsToPatch (KsProcessorBase*, PatchContainer&) const;
    void applyAudioPatchToNode (std::uint32_t nodeId, const PatchContainer&);
    void applyMidiPatchToNode (std::uint32_t nodeId, const PatchContainer&);

    const juce::Array<Connection>& getConnections() const noexcept { return connections; }
    int getNumConnections() const noexcept { return connections.size(); }
    bool isConnected (std::uint32_t sourceNodeId, int sourceChannel, std::uint32_t destinationNodeId, int destinationChannel) const;
    juce::Array<Connection> getConnectionsFrom (std::uint32_t nodeId, int channel) const;
    juce::Array<Connection> getConnectionsTo (std::uint32_t nodeId, int channel) const;
    int getNumDestinations (std::uint32_t nodeId, int channel) const;
    int getNumSources (std::uint32_t nodeId, int channel) const;

    // Texts and menus through which the user interface shows and edits the
    // routing of one channel; with a patch they show the patch instead of the
    // live routing. The handlers always change the live routing.
    static juce::String getChannelNumberText (int number);
    juce::String getAudioConnectionText (std::uint32_t nodeId, int channel, bool isInput, const PatchContainer* patch) const;
    juce::String getMidiConnectionText (std::uint32_t nodeId, bool isInput, const PatchContainer* patch) const;
    void addAudioConnectionItems (juce::PopupMenu&, std::uint32_t nodeId, int channel, bool isInput,
                                  const PatchContainer* patch, bool hardwareOnly) const;
    void addMidiConnectionItems (juce::PopupMenu&, std::uint32_t nodeId, bool isInput, const PatchContainer* patch) const;
    bool handleOutputMenuResult (std::uint32_t nodeId, int channel, int menuResult);
    bool handleInputMenuResult (std::uint32_t nodeId, int channel, int menuResult);
    void decodeMenuItemId (std::uint32_t& nodeId, int& channel, int menuResult) const;
    static int makeMenuItemId (int high, int low) { return (high << 16) | low; }
    static std::pair<int, int> splitMenuItemId (int id) { return { id >> 16, id & 0xffff }; }

private:
    void requestRebuild() { triggerAsyncUpdate(); }
    struct ConnectionSummary
    {
        int count = 0;
        Connection single; // the first one, when there is any
    };

    ConnectionSummary summariseConnections (std::uint32_t nodeId, int channel, bool isInput, const PatchContainer*) const;
    juce::String describePeer (std::uint32_t peerNodeId, int peerChannel, bool peerIsSource) const;
    juce::String describeMidiPeer (std::uint32_t peerNodeId, bool peerIsSource) const;
    bool isConnectedIn (const PatchContainer* patch, const Connection&) const;
    bool toggleConnection (const Connection&);
    void copyConnectionsToPatch (KsProcessorBase*, PatchContainer&, bool midi) const;
    void addPatchConnections (const PatchContainer&);
    void handleAsyncUpdate() override;

    std::shared_ptr<AudioHardwareProcessor> hardwareInput;
    std::shared_ptr<AudioHardwareProcessor> hardwareOutput;
    AudioCore* audioCore;
    juce::Array<Connection> connections;
    juce::OwnedArray<Node> nodes;
    juce::Array<GraphStructureListener*> graphStructureListeners;

    JUCE_DECLARE_NON_COPYABLE (Router)
};
} // namespace AudioEngine
