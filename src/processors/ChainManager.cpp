/*
 * Builds chains to suit the current audio device, keeps them in creation order and shares
 * ownership of each with the router, which holds it as a node. Lookups by position or id give null
 * when nothing matches. It also evens out plug-in latency within a group.
 */
#include "ChainManager.h"

#include "ProcessorChain.h"
#include "../engine/AudioCore.h"
#include "../engine/Router.h"
#include "../project/DataModule.h"

ChainManager::ChainManager (AudioEngine::Router& r, DataModule& d) : router (r), dataModule (d) {}

ChainManager::~ChainManager() = default;

ProcessorChain* ChainManager::getChain (int index) const noexcept
{
    return juce::isPositiveAndBelow (index, getNumChains()) ? chains[(size_t) index].get() : nullptr;
}

std::shared_ptr<ProcessorChain> ChainManager::getChainPointer (int index) const
{
    return juce::isPositiveAndBelow (index, getNumChains()) ? chains[(size_t) index] : nullptr;
}

ProcessorChain* ChainManager::getChainById (int processorId) const noexcept
{
    for (auto& chain : chains)
        if (chain->getProcessorId() == processorId)
            return chain.get();

    return nullptr;
}

std::shared_ptr<ProcessorChain> ChainManager::createChain (const juce::String& name)
{
    // These values stand when there is no audio core or no open device.
    double sampleRate = 48000.0;
    int blockSize = 512;

    if (auto* core = dataModule.getAudioCore())
    {
        if (auto* device = core->getCurrentAudioDevice())
        {
            sampleRate = device->getCurrentSampleRate();
            blockSize = device->getCurrentBufferSizeSamples();
        }
    }

    // The chain picks a fresh id that no node has.
    auto chain = std::make_shared<ProcessorChain> (dataModule, sampleRate, blockSize);
    chain->setName (name, false);
    chains.push_back (chain);
    // View order counts from 0, so a new chain goes last.
    chain->setViewOrder ((int) chains.size() - 1);
    router.addNode (chain, (std::uint32_t) chain->getProcessorId());
    sendChangeMessage();
    return chain;
}

void ChainManager::clearAllListenFlags()
{
    for (auto& chain : chains)
        chain->clearPluginListenFlags();
}

// Works in two passes, because the largest latency must be known before a delay can be set.
// Latencies of 64, 256 and 0 samples give delays of 192, 0 and 256. Chains outside automatic mode
// are neither measured nor delayed.
void ChainManager::recomputeAdcGroup (int group)
{
    auto isMember = [group] (const ProcessorChain& chain)
    { return chain.getDelayMode() == ProcessorChain::delayAutomatic && chain.getAdcGroup() == group; };

    int maxLatency = 0;

    for (auto& chain : chains)
        if (isMember (*chain))
            maxLatency = juce::jmax (maxLatency, chain->getPluginLatency());

    for (auto& chain : chains)
        if (isMember (*chain))
            chain->setAutomaticDelay (maxLatency - chain->getPluginLatency());
}
