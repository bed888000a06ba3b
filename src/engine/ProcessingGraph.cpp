/*
 * Turns the router's nodes and connections into a tree for the multi-threaded player and runs it
 * once per device block. graphStructureChanged builds a complete new tree and hands it over in one
 * go; until the first one exists, processBlock gives silence. prepareToPlay sizes a separate
 * output buffer, into which the tree renders before the result is copied over the device block.
 * Replaced trees are released from a timer.
 */
#include "ProcessingGraph.h"
#include "AudioHardwareProcessor.h"
#include "GraphNodes.h"
#include "../app/AppSettings.h"

#include <map>

namespace AudioEngine
{
namespace
{
    constexpr int maxWorkerThreads = 15; // the options offer 1 to 16 processing threads, workers are one fewer

    int clampThreadCount (int n) { return juce::jlimit (0, maxWorkerThreads, n); }
}

nodeplayer::ThreadPoolKind ProcessingGraph::getThreadPoolKindFor (const juce::String& mode)
{
    if (mode == "hybrid")
        return nodeplayer::ThreadPoolKind::hybrid;

    if (mode == "semaphore")
        return nodeplayer::ThreadPoolKind::semaphore;

    // Any text other than the two above, a damaged setting included, ends up here.
    return nodeplayer::ThreadPoolKind::realtime;
}

int ProcessingGraph::getDefaultNumThreads (int numLogicalProcessors)
{
    // Leaves two logical processors free, within 1 to 5: 2 processors give 1, 4 give 2, and 8 give
    // 5 because 6 is capped.
    return juce::jlimit (1, 5, numLogicalProcessors - 2);
}

ProcessingGraph::ProcessingGraph (Router* r)
    : router (r)
{
    player = std::make_unique<nodeplayer::LockFreeMultiThreadedNodePlayer> (
        getThreadPoolKindFor (settings::getString ("GraphThreadMode", "realtime")));

    const auto defaultThreads = getDefaultNumThreads (juce::SystemStats::getNumCpus());

    // A hand-edited or damaged setting must not reach the player as a huge
    // unsigned count.
    numThreads = clampThreadCount (settings::getInt ("NumberOfThreads", defaultThreads));
    player->setNumThreads ((size_t) numThreads);

    if (router != nullptr)
        hardwareInput = router->getHardwareInputProcessor();

    midiOutput.ensureSize ((size_t) nodeplayer::getMidiReserveBytes());

    // Old trees are released here, on the message thread, soon after the audio
    // thread lets go of them, so a removed processor does not linger.
    startTimer (250);
}

ProcessingGraph::~ProcessingGraph()
{
    // The timer goes first, since its callback uses the player that is destroyed next.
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
    // The setting keeps the number as given and only the count in use is clamped: 20 is stored as
    // 20 and runs as 15. The constructor clamps again when it reads it back.
    settings::setValue ("NumberOfThreads", n);
    numThreads = clampThreadCount (n);
    player->setNumThreads ((size_t) numThreads);
}

void ProcessingGraph::graphStructureChanged()
{
    if (router == nullptr)
        return;

    auto outputProcessor = router->getProcessorForNodeId (hardwareOutputNodeId);
    // The root is as wide as the output processor's inputs; without that processor it has no
    // channels, and the range check below drops all connections to it.
    auto root = std::make_unique<MasterNode> (outputProcessor != nullptr ? outputProcessor->getTotalNumInputChannels() : 0);

    const auto& connections = router->getConnections();
    std::vector<std::shared_ptr<AudioProcessorNode>> buildList;
    std::map<std::uint32_t, std::shared_ptr<AudioProcessorNode>> byId;

    for (auto* node : router->getNodes())
    {
        // A processor of another class makes this null, and processBlock then hands over no device
        // block.
        if (node->nodeId == hardwareInputNodeId)
            hardwareInput = std::dynamic_pointer_cast<AudioHardwareProcessor> (node->processor);

        // The root stands for the hardware output, so no node is built for it; its connections are
        // made in the last loop.
        if (node->nodeId == hardwareOutputNodeId)
            continue;

        bool hasOutputConnection = false;

        // A connection to the listen bus does not count as an output. A node that feeds only that
        // bus is therefore also put under the root as process-only and runs in any case.
        for (auto& c : connections)
            if (c.sourceNodeId == node->nodeId && c.destinationNodeId != listenBusNodeId)
                hasOutputConnection = true;

        node->processor->setPlayHead (getPlayHead());

        auto graphNode = std::make_shared<AudioProcessorNode> (node->processor, node->nodeId, hasOutputConnection);
        buildList.push_back (graphNode);
        byId.emplace (node->nodeId, graphNode);
    }

    auto channelsOf = [] (AudioProcessorNode& n) { return n.getNodeProperties().numberOfChannels; };

    // Connecting starts only when all nodes exist, so a source may stand later in the router's
    // list than its destination.
    for (auto& node : buildList)
    {
        const auto nodeId = node->getNodeProperties().nodeID;

        for (auto& c : connections)
        {
            if (c.destinationNodeId != nodeId)
                continue;

            auto source = byId.find (c.sourceNodeId);

            // Ids without a built node, the hardware output among them, cannot be a source.
            if (source == byId.end())
                continue;

            // The source channel alone marks a MIDI connection. It is settled before the range
            // check, which applies to audio channels.
            if (c.sourceChannel == midiChannelIndex)
            {
                node->addMidiConnection (source->second);
                continue;
            }

            // A connection left over from a larger channel count is skipped
            // until the router drops it.
            if (c.sourceChannel < 0 || c.sourceChannel >= channelsOf (*source->second)
                || c.destinationChannel < 0 || c.destinationChannel >= channelsOf (*node))
                continue;

            node->addAudioConnection (source->second, { c.sourceChannel, c.destinationChannel });
        }

        if (! node->getHasOutputConnection())
            root->addProcessOnlyNode (node);
    }

    const auto rootChannels = root->getNodeProperties().numberOfChannels;

    for (auto& node : buildList)
    {
        const auto nodeId = node->getNodeProperties().nodeID;

        for (auto& c : connections)
        {
            if (c.sourceNodeId != nodeId || c.destinationNodeId != hardwareOutputNodeId)
                continue;

            // Both ends must exist: on a root with 2 channels, destination channel 2 is left out.
            if (c.sourceChannel < 0 || c.sourceChannel >= channelsOf (*node)
                || c.destinationChannel < 0 || c.destinationChannel >= rootChannels)
                continue;

            root->addAudioConnection (node, { c.sourceChannel, c.destinationChannel });
        }
    }

    player->setNode (std::move (root));
    // Set after the player has its tree, so processBlock never starts the player without one.
    built.exchange (true);
}

void ProcessingGraph::prepareToPlay (double sampleRate, int blockSize)
{
    int channels = 1;

    if (router != nullptr)
        if (auto output = router->getProcessorForNodeId (hardwareOutputNodeId))
            channels = juce::jmax (1, output->getTotalNumInputChannels());

    blockSize = juce::jmax (1, blockSize);

    // Compared with preparedBlockSize rather than the buffer's own length, which processBlock may
    // have shortened since. An unchanged layout keeps its memory.
    if (blockSize != preparedBlockSize || channels != outputBuffer.getNumChannels())
        outputBuffer.setSize (channels, blockSize);

    preparedBlockSize = blockSize;

    outputBuffer.clear();
    player->prepareToPlay (sampleRate, blockSize);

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

    // The device block is never meant to be longer than the prepared one; if it
    // is, only the prepared length is produced and the rest stays silent.
    const auto numSamples = juce::jmin (buffer.getNumSamples(), preparedBlockSize);

    midiOutput.clear();

    // The node gets a pointer, not a copy. The device block is input and output in one, so it must
    // stay unchanged until the player is done; this is why the tree renders into outputBuffer.
    if (hardwareInput != nullptr)
        hardwareInput->setDeviceBuffer (&buffer);

    // The last argument keeps the existing memory when it is large enough, so a block of 480
    // samples after preparing 512 allocates nothing on the audio thread.
    outputBuffer.setSize (outputBuffer.getNumChannels(), numSamples, false, false, true);
    outputBuffer.clear();

    nodeplayer::ProcessContext context { { 0, (std::int64_t) numSamples }, outputBuffer, midiOutput };
    player->process (context);

    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
    {
        // Device channels beyond the graph's width still hold input samples, and without the clear
        // these would be heard at the output.
        if (ch < outputBuffer.getNumChannels() && ! outputBuffer.hasBeenCleared())
            buffer.copyFrom (ch, 0, outputBuffer, ch, 0, numSamples);
        else
            buffer.clear (ch, 0, numSamples);

        // With 512 samples prepared and 600 asked for, the last 88 are zeroed, or they would still
        // carry the input.
        if (numSamples < buffer.getNumSamples())
            buffer.clear (ch, numSamples, buffer.getNumSamples() - numSamples);
    }
}
} // namespace AudioEngine
