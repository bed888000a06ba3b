#include "processors/chains/ChainManager.h"

#include "processors/settings/ChainSettingsContainer.h"
#include "processors/chains/ProcessorChain.h"
#include "processors/plugins/pluginSelection.h"
#include "storage/AppSettings.h"
#include "engine/AudioCore.h"
#include "engine/graph/Router.h"
#include "project/DataModule.h"
#include "project/ProjectDialogs.h"

#include <algorithm>

ChainManager::ChainManager (AudioEngine::Router& r, DataModule& d) : router (r), dataModule (d)
{
    askYesNo = [] (const juce::String& title, const juce::String& message) { return ProjectDialogs::askQuestion (title, message); };
}

ChainManager::~ChainManager() = default;

//==============================================================================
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

std::shared_ptr<ProcessorChain> ChainManager::getSharedChain (const ProcessorChain* chain) const
{
    for (auto& c : chains)
        if (c.get() == chain)
            return c;

    return nullptr;
}

ProcessorChain* ChainManager::getNextChain (ProcessorChain* chain) const
{
    if (chain == nullptr || chains.size() < 2)
        return chain;

    for (auto& c : chains)
        if (c->getViewOrder() == chain->getViewOrder() + 1)
            return c.get();

    return chains.front().get();
}

ProcessorChain* ChainManager::getPreviousChain (ProcessorChain* chain) const
{
    if (chain == nullptr || chains.size() < 2)
        return chain;

    for (auto& c : chains)
        if (c->getViewOrder() == chain->getViewOrder() - 1)
            return c.get();

    return chains.back().get();
}

bool ChainManager::renumberViewOrders()
{
    std::vector<ProcessorChain*> ordered;

    for (auto& c : chains)
        ordered.push_back (c.get());

    std::stable_sort (ordered.begin(), ordered.end(),
                      [] (const ProcessorChain* a, const ProcessorChain* b) { return a->getViewOrder() < b->getViewOrder(); });

    bool changed = false;

    for (size_t i = 0; i < ordered.size(); ++i)
    {
        if (ordered[i]->getViewOrder() != (int) i)
        {
            ordered[i]->setViewOrder ((int) i);
            changed = true;
        }
    }

    return changed;
}

//==============================================================================
int ChainManager::readStoredChainId (const juce::ValueTree& tree)
{
    const auto settingsTree = tree.getChildWithName ("ChainSettings");

    if (! settingsTree.isValid())
        return 0;

    ChainSettingsContainer settings;
    settings.readFromValueTree (settingsTree);
    return settings.processorId;
}

std::shared_ptr<ProcessorChain> ChainManager::createChain (const juce::String& name,
                                                           const juce::AudioProcessor::BusesLayout&,
                                                           bool loadFromTree, const juce::ValueTree& tree,
                                                           bool keepIds, ProjectLoadLogger* logger)
{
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

    // The chain picks a fresh id that no processor has.
    auto chain = std::make_shared<ProcessorChain> (dataModule, sampleRate, blockSize);
    chain->setName (name, false);

    if (loadFromTree && keepIds)
    {
        // Cues, snapshots and controllers find the chain by its stored id. A
        // stored id that is missing or already held by another processor (a
        // damaged project, or one loaded twice) would keep the chain out of
        // the graph or make two processors answer to it: the chain keeps its
        // fresh id then.
        const auto storedId = readStoredChainId (tree);

        if (storedId >= DataModule::firstFreeProcessorId && ! dataModule.isProcessorIdInUse (storedId))
            chain->setProcessorId (storedId);
        else
            writeToDebugLog ("Chain " + juce::String (storedId) + " is loaded under the new id "
                             + juce::String (chain->getProcessorId()) + ": its stored id is missing or taken");
    }

    const auto nodeId = chain->getProcessorId();
    chains.push_back (chain);
    chain->setViewOrder ((int) chains.size() - 1);
    router.addNode (chain, (std::uint32_t) nodeId);
    sendChangeMessage();

    std::shared_ptr<KsProcessorBase> added = chain;
    listeners.call ([&added] (ProcessorAddRemoveListener* l) { l->processorAdded (added); });

    if (loadFromTree)
    {
        chain->loadFromValueTree (tree, keepIds, logger);

        // The stored settings bring the stored id back; the chain answers to
        // the id it is registered under.
        chain->setProcessorId (nodeId);
    }

    return chain;
}

void ChainManager::duplicateChain (ProcessorChain* sourceChain)
{
    auto source = getSharedChain (sourceChain);

    if (source == nullptr)
        return;

    juce::ValueTree buffer ("Buffer");

    {
        // The source is read while no block runs, so its plug-ins give their
        // state undisturbed. Building the copy instantiates plug-ins, which
        // may take longer than a block: that happens after the audio goes on.
        auto* core = dataModule.getAudioCore();
        const juce::ScopedLock sl (core->getProcessingGraph()->getCallbackLock());
        source->writeToValueTree (buffer);
    }

    auto copy = createChain (source->getName() + "Copy", source->getBusesLayout(), true, buffer, false, nullptr);
    copy->updateLatency();
    copy->updateHostDisplay();
    sendChangeMessage();
}

void ChainManager::removeChain (ProcessorChain* chainToRemove)
{
    // Held to the end: the dispatch loop below may let others drop theirs.
    auto chain = getSharedChain (chainToRemove);

    if (chain == nullptr)
        return;

    const auto name = chain->getName();

    if (! askYesNo ("Remove the signal chain " + name + "?", "Do you want to remove " + name + " from the project?"))
        return;

    writeToDebugLog ("Delete Chain");

    // The selection's listeners hear of it now, not after the chain is gone.
    if (auto* selection = dataModule.getProcessorSelection())
    {
        selection->deselect (chain.get());
        selection->dispatchPendingMessages();
    }

    const auto removedOrder = chain->getViewOrder();

    // The chain and its plug-ins stay alive until pending user-interface work
    // has let go of them, once for all of them.
    DataModule::RemovalBatch batch (dataModule);
    dataModule.keepUntilSettled (chain);
    chain->removeAllPlugins();
    listeners.call ([&chain] (ProcessorAddRemoveListener* l) { l->processorRemoved (chain.get()); });
    removeFromList (chain.get());
    router.removeNode ((std::uint32_t) chain->getProcessorId());

    for (auto& c : chains)
        if (c->getViewOrder() > removedOrder)
            c->setViewOrder (c->getViewOrder() - 1);

    sendChangeMessage();
}

void ChainManager::removeFromList (ProcessorChain* chain)
{
    const auto id = chain->getProcessorId();
    const auto found = std::find_if (chains.begin(), chains.end(), [id] (auto& c) { return c->getProcessorId() == id; });

    if (found != chains.end())
        chains.erase (found);
}

void ChainManager::removeAllChains()
{
    DataModule::RemovalBatch batch (dataModule);

    while (! chains.empty())
    {
        auto chain = chains.front();
        listeners.call ([&chain] (ProcessorAddRemoveListener* l) { l->processorRemoved (chain.get()); });

        if (auto* selection = dataModule.getProcessorSelection())
            selection->deselect (chain.get());

        dataModule.keepUntilSettled (chain);
        router.removeNode ((std::uint32_t) chain->getProcessorId());
        chain->removeAllPlugins();

        // Taken out by identity, so that a chain sharing another's id (from a
        // damaged project) cannot keep this loop from ending.
        chains.erase (std::remove (chains.begin(), chains.end(), chain), chains.end());
    }

    if (auto* selection = dataModule.getProcessorSelection())
        selection->dispatchPendingMessages();

    sendChangeMessage();
}

//==============================================================================
void ChainManager::connectChainToNodes (ProcessorChain* chain, int sourceNodeId, int destinationNodeId,
                                        int firstInputChannel, int firstOutputChannel)
{
    if (chain == nullptr || chain->getBusCount (true) == 0)
        return;

    const auto chainId = (std::uint32_t) chain->getProcessorId();
    const auto numChannels = chain->getChannelCountOfBus (true, 0);

    // Node 0 is no node: the router would take a connection from it for
    // "disconnect", which would strip the chain's present patch.
    if (sourceNodeId == 0)
        firstInputChannel = -1;

    if (destinationNodeId == 0)
        firstOutputChannel = -1;

    // The first input bus bounds both sides: a mono-in, stereo-out chain gets
    // one connection each way.
    for (int i = 0; i < numChannels; ++i)
    {
        if (firstInputChannel != -1)
            router.addConnection ((std::uint32_t) sourceNodeId, chainId, firstInputChannel + i, i, false);

        if (firstOutputChannel != -1)
            router.addConnection (chainId, (std::uint32_t) destinationNodeId, i, firstOutputChannel + i, false);
    }
}

void ChainManager::clearAllListenFlags()
{
    for (auto& chain : chains)
        chain->clearPluginListenFlags();
}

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

//==============================================================================
void ChainManager::loadChains (const juce::ValueTree& chainsTree, ProjectLoadLogger* logger)
{
    if (! chainsTree.isValid())
        return;

    for (const auto& chainTree : chainsTree)
        createChain ("tmp", {}, true, chainTree, true, logger);

    // The stored orders are kept as they are when they are already dense;
    // otherwise a save writes them back renumbered.
    renumberViewOrders();
    sendChangeMessage();
}

void ChainManager::saveChains (juce::ValueTree& chainsTree)
{
    for (auto& chain : chains)
    {
        juce::ValueTree chainTree ("Chain");
        chain->writeToValueTree (chainTree);
        chainsTree.appendChild (chainTree, nullptr);
    }
}
