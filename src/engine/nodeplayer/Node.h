#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstdint>
#include <memory>
#include <vector>

// The node player's building blocks. A tree of nodes is built on the message
// thread, handed to LockFreeMultiThreadedNodePlayer, and from then on touched
// only by the player's threads until the player releases it again on the
// message thread. Nothing here is edited while it runs.
namespace nodeplayer
{
struct NodeProperties
{
    bool hasAudio = true;
    bool hasMidi = false;
    int numberOfChannels = 0;
    int latencyNumSamples = 0;
    std::uint64_t nodeID = 0;
};

// What a node gets for one block. `audio` holds the node's own output, already
// holding the sum of its connected inputs; `midi` holds the MIDI of the inputs
// that have a MIDI connection. The node processes both in place.
struct ProcessContext
{
    juce::Range<std::int64_t> referenceSampleRange;
    juce::AudioBuffer<float>& audio;
    juce::MidiBuffer& midi;
};

class Node
{
public:
    virtual ~Node() = default;

    virtual NodeProperties getNodeProperties() = 0;

    // Every node this one must wait for within a block, summed or not.
    virtual std::vector<Node*> getDirectInputNodes() { return {}; }

    // Audio or worker thread: never locks, allocates or waits.
    virtual void process (ProcessContext&) = 0;
};

struct ChannelConnection
{
    int sourceChannel = 0;
    int destChannel = 0;
};

// One input of a ConnectedNode: the channels it feeds and whether its MIDI is
// appended to the receiver's.
struct NodeInput
{
    std::shared_ptr<Node> node;
    std::vector<ChannelConnection> channels;
    bool midi = false;
};

// A node whose output starts each block as the sum of its inputs. The player
// does the summing, so the node's own process() only adds its processing.
class ConnectedNode : public Node
{
public:
    // Both refuse (return false) a connection that would close a cycle, that is
    // one whose input already has this node among its direct or indirect inputs.
    bool addAudioConnection (std::shared_ptr<Node> input, ChannelConnection);
    bool addMidiConnection (std::shared_ptr<Node> input);

    const std::vector<NodeInput>& getConnectedInputs() const noexcept { return inputs; }

    std::vector<Node*> getDirectInputNodes() override;
    NodeProperties getNodeProperties() override;
    void process (ProcessContext&) override {}

private:
    bool hasInput (const Node*) const;
    NodeInput* findOrAddInput (std::shared_ptr<Node>);
    bool wouldCloseCycle (Node* input);

    std::vector<NodeInput> inputs;
};

// Appends one message at the given sample position unless the buffer's reserved
// storage would have to grow: the processing threads never allocate, so a burst
// beyond the reserve is dropped instead.
bool addEventWithoutAllocating (juce::MidiBuffer&, const juce::uint8* data, int numBytes, int samplePosition) noexcept;

// The bytes every MIDI buffer of a prepared tree reserves up front.
int getMidiReserveBytes() noexcept;
} // namespace nodeplayer
