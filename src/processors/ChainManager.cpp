#include "ChainManager.h"

#include "ProcessorChain.h"
#include "../engine/Router.h"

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
    auto chain = std::make_shared<ProcessorChain> (dataModule);

    // Millisecond-counter ids, shifted into the positive range; a clash with
    // a node already present moves on to the next free id.
    auto id = (int) (juce::Time::getApproximateMillisecondCounter() >> 1);

    while (router.getProcessorForNodeId ((std::uint32_t) id) != nullptr || id < 1000)
        ++id;

    chain->setProcessorId (id);
    chain->setName (name, false);
    router.addNode (chain, (std::uint32_t) id);
    chains.push_back (chain);
    sendChangeMessage();
    return chain;
}

void ChainManager::clearAllListenFlags()
{
    // Chains hold no plug-ins yet; their own flag is cleared by the audio core.
}
