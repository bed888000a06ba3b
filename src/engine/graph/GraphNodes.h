#pragma once

#include "engine/nodeplayer/Node.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace AudioEngine
{
// The root of the node tree: it stands for the hardware outputs (node 2) and
// sums what is connected to them. Processors whose outputs lead nowhere hang on
// it as well, unsummed, so that they are still processed every block.
class MasterNode : public nodeplayer::ConnectedNode
{
public:
    explicit MasterNode (int numChannels);

    void addProcessOnlyNode (std::shared_ptr<nodeplayer::Node>);

    std::vector<nodeplayer::Node*> getDirectInputNodes() override;
    nodeplayer::NodeProperties getNodeProperties() override;

private:
    const int numChannels;
    std::vector<std::shared_ptr<nodeplayer::Node>> processOnlyNodes;
};

// One router node other than the hardware outputs: sums its inputs, then runs
// its processor's block in place. No lock is taken here; processors that need
// to keep their blocks out protect themselves (chains and plug-in containers
// through their block gates).
class AudioProcessorNode : public nodeplayer::ConnectedNode
{
public:
    AudioProcessorNode (std::shared_ptr<juce::AudioProcessor>, std::uint32_t nodeId);

    // Whether something in the tree reads this node's output (the listen bus
    // does not count); set while the tree is built.
    bool getHasOutputConnection() const noexcept { return hasOutputConnection; }
    void setHasOutputConnection (bool feedsSomething) noexcept { hasOutputConnection = feedsSomething; }
    std::uint32_t getNodeId() const noexcept { return nodeId; }
    int getNumChannels() const noexcept { return numChannels; }
    juce::AudioProcessor* getProcessor() const noexcept { return processor.get(); }

    nodeplayer::NodeProperties getNodeProperties() override;
    void process (nodeplayer::ProcessContext&) override;

    // Gives every event of the buffer sample position 0, in place and in order.
    static void moveEventsToBlockStart (juce::MidiBuffer&) noexcept;

private:
    bool hasOutputConnection = false;
    const std::shared_ptr<juce::AudioProcessor> processor;
    const std::uint32_t nodeId;
    const int numChannels;
};
} // namespace AudioEngine
