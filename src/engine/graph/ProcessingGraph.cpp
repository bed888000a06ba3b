#include "engine/graph/ProcessingGraph.h"
#include "engine/AudioHardwareProcessor.h"
#include "engine/graph/GraphNodes.h"
#include "engine/nodeplayer/WorkerCount.h"
#include "storage/AppSettings.h"

#include <map>
#include <unordered_map>

namespace AudioEngine
{
namespace
{
    constexpr int maxWorkerThreads = 15; // the options offer 1 to 16 processing threads, workers are one fewer

    int clampThreadCount (int n) { return juce::jlimit (0, maxWorkerThreads, n); }

    // The count chosen is an upper bound: the player runs no more workers
    // than the CPUs this process may use afford beside the audio thread and
    // the rest of the program.
    void giveWorkers (nodeplayer::LockFreeMultiThreadedNodePlayer& player, int chosen)
    {
        player.setNumThreads ((size_t) nodeplayer::getWorkerCountFor (nodeplayer::getUsableCpuCount(), chosen));
    }

    // The default stored name of the worker pool. Its workers, as the hybrid
    // ones, keep the audio thread's priority and spin only briefly around
    // each block, so a rig on a busy machine leaves the other programs their
    // share of it.
    constexpr const char* defaultGraphThreadMode = "realtime";
}

nodeplayer::ThreadPoolKind ProcessingGraph::getThreadPoolKindFor (const juce::String& mode)
{
    if (mode == "hybrid")
        return nodeplayer::ThreadPoolKind::hybrid;

    if (mode == "semaphore")
        return nodeplayer::ThreadPoolKind::semaphore;

    return nodeplayer::ThreadPoolKind::realtime;
}

int ProcessingGraph::getDefaultNumThreads (int usableCpus)
{
    return nodeplayer::getWorkerCountFor (usableCpus);
}


ProcessingGraph::ProcessingGraph (Router* r)
    : router (r)
{
    player = std::make_unique<nodeplayer::LockFreeMultiThreadedNodePlayer> (
        getThreadPoolKindFor (settings::getString ("GraphThreadMode", defaultGraphThreadMode)));

    const auto defaultThreads = getDefaultNumThreads (nodeplayer::getUsableCpuCount());

    // A hand-edited or damaged setting must not reach the player as a huge
    // unsigned count.
    numThreads = clampThreadCount (settings::getInt ("NumberOfThreads", defaultThreads));
    giveWorkers (*player, numThreads);

    if (router != nullptr)
        hardwareInput = router->getHardwareInputProcessor();

    midiOutput.ensureSize ((size_t) nodeplayer::getMidiReserveBytes());

    // Old trees are released here, on the message thread, soon after the audio
    // thread lets go of them, so a removed processor does not linger.
    startTimer (250);
}

ProcessingGraph::~ProcessingGraph()
{
    stopTimer();
    player.reset();
    hardwareInput.reset();
}

void ProcessingGraph::timerCallback()
{
    player->releaseRetiredTrees();
}

void ProcessingGraph::setNumThreads (int n)
{
    settings::setValue ("NumberOfThreads", n);
    numThreads = clampThreadCount (n);
    giveWorkers (*player, numThreads);
}

void ProcessingGraph::graphStructureChanged()
{
    if (router == nullptr)
        return;

    auto outputProcessor = router->getProcessorForNodeId (hardwareOutputNodeId);
    auto root = std::make_unique<MasterNode> (outputProcessor != nullptr ? outputProcessor->getTotalNumInputChannels() : 0);
    const auto rootChannels = root->getNodeProperties().numberOfChannels;

    const auto& connections = router->getConnections();
    std::vector<std::shared_ptr<AudioProcessorNode>> buildList;
    std::map<std::uint32_t, std::shared_ptr<AudioProcessorNode>> byId;

    for (auto* node : router->getNodes())
    {
        // The audio thread reads this pointer in every block: it is only
        // written when the hardware input really is another processor.
        if (node->nodeId == hardwareInputNodeId && node->processor.get() != hardwareInput.get())
            hardwareInput = std::dynamic_pointer_cast<AudioHardwareProcessor> (node->processor);

        if (node->nodeId == hardwareOutputNodeId)
            continue;

        node->processor->setPlayHead (&blockPlayHead);

        auto graphNode = std::make_shared<AudioProcessorNode> (node->processor, node->nodeId);
        buildList.push_back (graphNode);
        byId.emplace (node->nodeId, graphNode);
    }

    auto channelsOf = [] (AudioProcessorNode& n) { return n.getNumChannels(); };

    // Each node's incoming connections, and each node's connections into the
    // hardware outputs, in the router's order: one pass over the connections
    // rather than one per node, which a rig of hundreds of nodes would feel.
    std::unordered_map<std::uint32_t, std::vector<const Connection*>> connectionsTo, connectionsToOutputFrom;

    for (auto& c : connections)
    {
        connectionsTo[c.destinationNodeId].push_back (&c);

        if (c.destinationNodeId == hardwareOutputNodeId)
            connectionsToOutputFrom[c.sourceNodeId].push_back (&c);
    }

    auto connectionsIn = [] (const auto& index, std::uint32_t nodeId) -> const std::vector<const Connection*>&
    {
        static const std::vector<const Connection*> none;
        const auto found = index.find (nodeId);
        return found != index.end() ? found->second : none;
    };

    // A connection left over from a larger channel count (until the router
    // drops it) or one that would close a cycle is not built; a node whose
    // every outgoing connection is dropped so still hangs on the root below.
    auto connect = [&] (nodeplayer::ConnectedNode& destination, int destinationChannels,
                        AudioProcessorNode& source, const std::shared_ptr<AudioProcessorNode>& sourcePtr,
                        const Connection& c)
    {
        if (c.sourceChannel == midiChannelIndex)
            return c.destinationChannel == midiChannelIndex && destination.addMidiConnection (sourcePtr);

        if (c.sourceChannel < 0 || c.sourceChannel >= channelsOf (source)
            || c.destinationChannel < 0 || c.destinationChannel >= destinationChannels)
            return false;

        return destination.addAudioConnection (sourcePtr, { c.sourceChannel, c.destinationChannel });
    };

    for (auto& node : buildList)
    {
        const auto nodeId = node->getNodeId();

        for (auto* c : connectionsIn (connectionsTo, nodeId))
        {
            auto source = byId.find (c->sourceNodeId);

            if (source != byId.end()
                && connect (*node, channelsOf (*node), *source->second, source->second, *c)
                && c->destinationNodeId != listenBusNodeId)
                source->second->setHasOutputConnection (true);
        }
    }

    for (auto& node : buildList)
    {
        for (auto* c : connectionsIn (connectionsToOutputFrom, node->getNodeId()))
        {
            // MIDI into the hardware outputs carries nothing.
            if (c->sourceChannel != midiChannelIndex && connect (*root, rootChannels, *node, node, *c))
                node->setHasOutputConnection (true);
        }
    }

    // Every processor runs every block: what leads nowhere (or only into the
    // listen bus) hangs on the root unsummed.
    for (auto& node : buildList)
        if (! node->getHasOutputConnection())
            root->addProcessOnlyNode (node);

    player->setNode (std::move (root));
    built.exchange (true);
}

void ProcessingGraph::setPlayHead (juce::AudioPlayHead* playHead)
{
    juce::AudioProcessor::setPlayHead (playHead);
    blockPlayHead.setSource (playHead);
}

void ProcessingGraph::prepareToPlay (double sampleRate, int blockSize)
{
    player->prepareToPlay (sampleRate, juce::jmax (1, blockSize));

    if (router != nullptr)
        for (auto* node : router->getNodes())
            node->processor->prepareToPlay (sampleRate, blockSize);
}

void ProcessingGraph::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    if (! built.load() || isSuspended())
    {
        buffer.clear();
        return;
    }

    midiOutput.clear();

    if (hardwareInput != nullptr)
        hardwareInput->setDeviceBuffer (&buffer);

    // The root's sum goes straight into the device buffer: the player writes it
    // only once every node, the hardware input included, has run. Channels the
    // root does not have, and samples beyond the prepared block length, come
    // out silent.
    nodeplayer::ProcessContext context { { 0, (std::int64_t) buffer.getNumSamples() }, buffer, midiOutput };
    blockPlayHead.beginBlock();
    player->process (context);
    blockPlayHead.endBlock();
}
} // namespace AudioEngine
