#pragma once

#include <set>

#include "engine/graph/Router.h"

#include <juce_data_structures/juce_data_structures.h>

// A stored set of connections kept apart from the live routing: a global
// snapshot's audio or MIDI patch, a route cue's routing, what a route editor
// edits before it is applied. The entries are not checked against each other:
// the router's copy operations can give several Sources with the same node and
// channel, and a tree read from disk is taken as it is.
//
// Message thread only.
class PatchContainer : public juce::ChangeBroadcaster
{
public:
    struct StoredConnection
    {
        AudioEngine::Connection connection;
        bool isMidi = false; // written for older readers, never read back
    };

    struct Source
    {
        Source (std::uint32_t node, std::int32_t ch) : nodeId (node), channel (ch) {}

        void addConnection (std::uint32_t sourceNode, int sourceChannel, std::uint32_t destinationNode, int destinationChannel);

        std::uint32_t nodeId;
        std::int32_t channel;
        juce::OwnedArray<StoredConnection> connections;
    };

    PatchContainer() = default;

    void addConnection (std::uint32_t sourceNode, int sourceChannel, std::uint32_t destinationNode, int destinationChannel);
    void removeSource (std::uint32_t nodeId, int channel, bool notify);
    void removeConnectionTo (std::uint32_t nodeId, int channel, bool notify);
    void removeMidiConnection (std::uint32_t sourceNode, std::uint32_t destinationNode);

    bool isConnected (std::uint32_t sourceNode, int sourceChannel, std::uint32_t destinationNode, int destinationChannel) const;
    int getNumSourcesOf (std::uint32_t nodeId, int channel) const;
    int getNumDestinationsOf (std::uint32_t nodeId, int channel) const;
    Source* findSource (std::uint32_t nodeId, int channel) const;
    const AudioEngine::Connection* findConnectionFrom (std::uint32_t nodeId, int channel) const;
    const AudioEngine::Connection* findConnectionTo (std::uint32_t nodeId, int channel) const;

    int getNumSources() const noexcept { return sources.size(); }
    Source* getSource (int index) const { return sources[index]; }
    Source* appendSource (std::uint32_t nodeId, int channel) { return sources.add (new Source (nodeId, channel)); }
    void clear() { sources.clear(); }

    void readFromValueTree (const juce::ValueTree&);
    void writeToValueTree (juce::ValueTree&) const;

    // The stored connections (in writeToValueTree's form) that start or end
    // at one of the nodes, in the same form: what a project keeps of the
    // routing of processors it could not load.
    static juce::ValueTree storedConnectionsOf (const juce::ValueTree& stored, const std::set<std::uint32_t>& nodeIds);

private:
    juce::OwnedArray<Source> sources;

    JUCE_DECLARE_NON_COPYABLE (PatchContainer)
};
