#include "processors/chains/ProcessorChain.h"

#include "processors/chains/ChainManager.h"
#include "processors/midi/MidiProperties.h"
#include "processors/plugins/PluginContainer.h"
#include "control/maps/ControllerTransformOptions.h"
#include "engine/AudioCore.h"
#include "engine/graph/ListenProcessor.h"
#include "engine/graph/Router.h"
#include "engine/nodeplayer/Node.h"
#include "project/DataModule.h"
#include "project/KsProject.h"

namespace
{
// A fresh chain id: the millisecond counter plus a random part, made
// positive, moved on past every id in use and past the fixed ids of the rig.
int makeChainId (DataModule& data)
{
    auto id = (juce::uint32) ((juce::int32) juce::Time::getApproximateMillisecondCounter()
                              + (juce::int32) juce::Random::getSystemRandom().nextInt (300000));

    if ((juce::int32) id < 0)
        id >>= 1;

    return data.createUniqueProcessorId ((int) id);
}
} // namespace

ProcessorChain::ProcessorChain (DataModule& data, double sampleRate, int blockSize)
    : KsProcessorBase (data)
{
    snapshotList = std::make_unique<ChainSnapshotsList> (*this);
    setProcessorId (makeChainId (data));
    setRateAndBufferSizeDetails (sampleRate, blockSize);

    // Set up for the rate it will run at, so that a manual delay set before
    // the first preparation is converted and limited at that rate.
    delayLine.setup (sampleRate, 0, 1.0f);
    thruBuffer.ensureSize ((size_t) nodeplayer::getMidiReserveBytes());
    ready.store (true);
}

ProcessorChain::~ProcessorChain()
{
    ready.store (false);

    // The plug-ins may outlive the chain in the plug-in manager.
    for (auto& plugin : plugins)
        plugin->removeProcessorListener (this);
}

//==============================================================================
void ProcessorChain::silence (juce::AudioBuffer<float>& buffer) noexcept
{
    if (! buffer.hasBeenCleared())
        buffer.clear();
}

// A bypassed chain is heard as its input, but its plug-ins go on running on a
// copy of the block and of its MIDI (see UnheardCopy).
void ProcessorChain::runPluginsWhileBypassed (const juce::AudioBuffer<float>& work, const juce::MidiBuffer& midi) noexcept
{
    if (plugins.empty())
        return;

    if (auto* copy = unheard.take (work, midi))
        for (const auto& plugin : plugins)
            plugin->processBlock (*copy, unheard.getMidi());
}

void ProcessorChain::writeToListenBus (const juce::AudioBuffer<float>& block) noexcept
{
    if (! getListenFlag())
        return;

    if (auto* core = dataModule.getAudioCore())
        if (auto* bus = core->getListenProcessor())
            bus->writeListenBuffer (block, getTotalNumOutputChannels());
}

void ProcessorChain::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    if (! ready.load (std::memory_order_acquire))
        return silence (buffer);

    // One gate for the suspension, configLock and removalLock.
    const ProcessingScope scope (*this);

    if (! scope.canProcess())
        return silence (buffer);

    const auto workSamples = workBuffer.getNumSamples();
    const auto workChannels = workBuffer.getNumChannels();

    if (workSamples == 0)
        return silence (buffer);

    // A whole prepared block with a channel for every one the chain works on
    // is processed where it lies: the copies into the chain's own buffer and
    // back would change nothing. The view is made of the block's channel
    // pointers, kept inside the view itself up to 31 channels, so it never
    // allocates.
    if (buffer.getNumSamples() == workSamples && buffer.getNumChannels() >= workChannels
        && workChannels < maxChannelsInPlace && ! buffer.hasBeenCleared())
    {
        juce::AudioBuffer<float> block (buffer.getArrayOfWritePointers(), workChannels, workSamples);
        processThroughChain (block, midi);

        for (int c = workChannels; c < buffer.getNumChannels(); ++c)
            buffer.clear (c, 0, workSamples);

        return;
    }

    const auto numSamples = juce::jmin (buffer.getNumSamples(), workSamples);
    const auto numChannels = juce::jmin (buffer.getNumChannels(), workChannels);

    // The whole prepared block runs through the chain; a shorter block fills
    // its start and leaves the tail at zero.
    workBuffer.clear();

    if (! buffer.hasBeenCleared())
        for (int c = 0; c < numChannels; ++c)
            workBuffer.copyFrom (c, 0, buffer, c, 0, numSamples);

    processThroughChain (workBuffer, midi);

    for (int c = 0; c < numChannels; ++c)
        buffer.copyFrom (c, 0, workBuffer, c, 0, numSamples);

    // What the chain has no room for leaves silent.
    for (int c = numChannels; c < buffer.getNumChannels(); ++c)
        buffer.clear (c, 0, buffer.getNumSamples());

    if (buffer.getNumSamples() > numSamples)
        for (int c = 0; c < numChannels; ++c)
            buffer.clear (c, numSamples, buffer.getNumSamples() - numSamples);
}

void ProcessorChain::processThroughChain (juce::AudioBuffer<float>& work, juce::MidiBuffer& midi) noexcept
{
    beginProcessingBlock();
    takeDryCopy (work);
    const bool thru = beginMidiBlock (midi, thruBuffer, work.getNumSamples());

    const bool affectsInput = getMuteAffectsInput();

    if (isSilent() && affectsInput)
        work.clear();

    processBeforePlugins (work, midi);

    auto& state = getProcessingState();
    state.applyInputGain (work);
    updateInputLevels (work);

    if (! isProcessing())
    {
        // Switched back on, the fade still plays the pass-through from
        // before; the plug-ins already hear what comes now, as while bypassed.
        if (isEnabled())
            runPluginsWhileBypassed (work, midi);

        state.applyOutputGain (work);
    }
    else if (runsNormalProcessing())
    {
        // The containers' first reads in their blocks miss the cache one
        // after the other unless asked for together here.
        for (const auto& plugin : plugins)
            plugin->prefetchBlockState();

        // No copy of the shared pointers: with the block gate held here
        // neither configLock nor removalLock is, so the list cannot change
        // and each entry keeps its plug-in alive for the call; a copy would
        // cost two atomic operations on a shared counter per plug-in and
        // block.
        for (const auto& plugin : plugins)
            plugin->processBlock (work, midi);

        writeToListenBus (work);
        state.applyOutputGain (work);
    }
    else
    {
        runPluginsWhileBypassed (work, midi);

        // The bypassed chain is still heard on the listen bus.
        writeToListenBus (work);

        if (isEnabled())
            state.applyOutputGain (work);
    }

    endMidiBlock (midi, thruBuffer, thru);

    if (delayActive.load (std::memory_order_relaxed))
        delayLine.process (work);

    processAfterPlugins (work, midi);

    if (isFadeActiveThisBlock())
        getFade().process (work);

    // Last, after the delay line and the fades: neither what the delay line
    // still holds nor a dry copy may be heard from a muted chain.
    if (isMutedBySolo() || (holdsAudioMute() && ! affectsInput))
        work.clear();

    updateOutputLevels (work);
    thruBuffer.clear();
}

//==============================================================================
void ProcessorChain::prepareToPlay (double sampleRate, int blockSize)
{
    const GatedLock::ScopedLockType sl (configLock);

    delayLine.setup ((int) sampleRate, delayLine.getDelay(), 1.0f);

    const auto numChannels = getWorkingChannelCount();

    if (workBuffer.getNumChannels() != numChannels || workBuffer.getNumSamples() != blockSize)
    {
        workBuffer.setSize (numChannels, juce::jmax (0, blockSize));
        workBuffer.clear();
    }

    unheard.prepare (numChannels, juce::jmax (0, blockSize), (size_t) nodeplayer::getMidiReserveBytes());

    KsProcessorBase::prepareToPlay (sampleRate, blockSize);

    // The dry copy is taken of the whole working buffer.
    getFade().prepare (numChannels, blockSize);
    thruBuffer.ensureSize ((size_t) nodeplayer::getMidiReserveBytes());

    for (auto& plugin : plugins)
    {
        plugin->prepareToPlay (sampleRate, blockSize);
        plugin->setPlayHead (getPlayHead());
    }
}

void ProcessorChain::releaseResources()
{
    const GatedLock::ScopedLockType sl (configLock);

    for (auto& plugin : plugins)
        plugin->releaseResources();
}

void ProcessorChain::setPlayHead (juce::AudioPlayHead* playHead)
{
    juce::AudioProcessor::setPlayHead (playHead);

    for (auto& plugin : plugins)
        plugin->setPlayHead (playHead);
}

void ProcessorChain::nameChanged()
{
    // A plug-in's display name inside a chain carries the chain's name.
    for (auto& plugin : plugins)
        plugin->sendNameChanged();
}

bool ProcessorChain::canApplyBusCountChange (bool isInput, bool isAdding, BusProperties& outProperties)
{
    if (isAdding && getBusCount (isInput) == 0)
    {
        // The framework finds no layout to copy for a first bus.
        outProperties.busName = isInput ? "Input" : "Output";
        outProperties.defaultLayout = juce::AudioChannelSet::stereo();
        outProperties.isActivatedByDefault = true;
        return true;
    }

    if (! juce::AudioProcessor::canApplyBusCountChange (isInput, isAdding, outProperties))
        return false;

    if (isAdding && isInput)
        outProperties.busName = "Side Chain";

    return true;
}

//==============================================================================
PluginContainer* ProcessorChain::getPlugin (int index) const noexcept
{
    return juce::isPositiveAndBelow (index, getNumPlugins()) ? plugins[(size_t) index].get() : nullptr;
}

PluginContainer* ProcessorChain::getPluginById (int processorId) const noexcept
{
    for (auto& plugin : plugins)
        if (plugin->getProcessorId() == processorId)
            return plugin.get();

    return nullptr;
}

int ProcessorChain::indexOfPlugin (const PluginContainer* plugin) const noexcept
{
    for (size_t i = 0; i < plugins.size(); ++i)
        if (plugins[i].get() == plugin)
            return (int) i;

    return 0;
}

void ProcessorChain::integratePlugin (PluginContainer& plugin)
{
    channelWidth = juce::jmax (channelWidth, plugin.getTotalNumInputChannels(), plugin.getTotalNumOutputChannels());
    plugin.setOwnerChain (this);
    plugin.setRateAndBufferSizeDetails (getSampleRate(), getBlockSize());
}

void ProcessorChain::insertPlugin (std::shared_ptr<PluginContainer> plugin, int index)
{
    if (plugin == nullptr)
        return;

    {
        const GatedLock::ScopedLockType sl (configLock);

        for (auto& p : plugins)
            if (p == plugin)
                return;

        plugin->suspend (true);
        plugin->releaseResources();

        const auto position = juce::isPositiveAndBelow (index, getNumPlugins()) ? (size_t) index : plugins.size();
        plugins.insert (plugins.begin() + (std::ptrdiff_t) position, plugin);
        integratePlugin (*plugin);
        updatePluginLayouts();

        if (getSampleRate() > 0.0)
            plugin->prepareToPlay (getSampleRate(), getBlockSize());

        plugin->setPlayHead (getPlayHead());
        plugin->addProcessorListener (this);
        updateChannelWidth();
        plugin->suspend (false);
    }

    updateLatency();
    sendProcessorChanged();
    sendPluginListChanged (pluginOrderChanged);
}

void ProcessorChain::removePlugin (std::shared_ptr<PluginContainer> plugin)
{
    // A plug-in of another chain, or one made for this chain but never
    // inserted, leaves nothing here: the chain is not silenced for it.
    if (plugin == nullptr || std::find (plugins.begin(), plugins.end(), plugin) == plugins.end())
        return;

    {
        const GatedLock::ScopedLockType sl (removalLock);
        plugin->removeProcessorListener (this);
        plugin->releaseResources();

        for (auto it = plugins.begin(); it != plugins.end(); ++it)
        {
            if (*it == plugin)
            {
                plugins.erase (it);
                break;
            }
        }

        updatePluginLayouts();
    }

    updateLatency();
    sendProcessorChanged();
}

void ProcessorChain::removeAllPlugins()
{
    while (! plugins.empty())
    {
        const auto count = plugins.size();
        auto first = plugins.front();
        dataModule.removePluginContainer (first, false);

        // A plug-in that the data module did not take out of this chain
        // (it names another owner) leaves here, so the loop always ends.
        if (plugins.size() == count)
            removePlugin (first);
    }
}

void ProcessorChain::movePlugin (int newIndex, PluginContainer* plugin, bool copy)
{
    // A plug-in already in its place stays untouched: laying the plug-ins out
    // again suspends them and holds the chain's lock, which silences the
    // chain for a block, and a global snapshot recall asks this of every
    // plug-in of every chain.
    const auto lastIndex = getNumPlugins() - 1;

    if (! copy && plugin != nullptr && indexOfPlugin (plugin) == (newIndex < 0 ? lastIndex : juce::jmin (newIndex, lastIndex)))
        return;

    // The copy is made before the lock is taken: instantiating a plug-in and
    // giving it the source's state can take longer than a block, and the
    // chain is silent for as long as its lock is held. insertPlugin takes the
    // lock only for the insertion itself.
    if (copy)
    {
        std::shared_ptr<PluginContainer> duplicate;
        dataModule.duplicatePlugin (duplicate, plugin, false, this);

        if (duplicate != nullptr)
        {
            insertPlugin (duplicate, newIndex);
            markProjectChanged();
            duplicate->sendIOChanged();
        }

        return;
    }

    {
        const GatedLock::ScopedLockType sl (configLock);
        const auto count = getNumPlugins();

        // A plug-in of another chain (or none) moves nothing here.
        const auto found = std::find_if (plugins.begin(), plugins.end(), [plugin] (auto& p) { return p.get() == plugin; });

        if (plugin == nullptr || found == plugins.end())
            return;

        const auto current = (int) (found - plugins.begin());
        const auto target = newIndex < 0 ? count - 1 : juce::jmin (newIndex, count - 1);

        if (target != current)
        {
            auto moving = *found;
            plugins.erase (found);
            plugins.insert (plugins.begin() + target, moving);
        }

        updatePluginLayouts();
    }

    // The project hears of no plug-in list change by itself.
    markProjectChanged();

    // Listeners are told only once the lock is released: a view rebuilding
    // its plug-in boxes in answer would otherwise keep the chain silent.
    sendPluginListChanged (pluginOrderChanged);
    sendProcessorChanged();
}

void ProcessorChain::markProjectChanged()
{
    if (auto* project = dataModule.getProject())
        project->setChanged();
}

void ProcessorChain::transferPlugin (PluginContainer* plugin, ProcessorChain& target, bool copy, int index)
{
    std::shared_ptr<PluginContainer> moving;

    for (auto& p : plugins)
        if (p.get() == plugin)
            moving = p;

    if (moving == nullptr)
        return;

    // As in movePlugin: the copy is made before any lock is taken.
    if (copy)
    {
        std::shared_ptr<PluginContainer> duplicate;
        dataModule.duplicatePlugin (duplicate, plugin, false, &target);
        moving = duplicate;
    }

    // Each step locks only its own chain, and only while the list changes;
    // the listeners of both chains hear of it afterwards, while both sound.
    // Between the two steps the plug-in is in neither list, so neither chain
    // runs it.
    if (! copy)
        removePlugin (moving);

    if (moving != nullptr)
    {
        target.insertPlugin (moving, index);
        markProjectChanged();
        target.sendPluginListChanged (pluginsMovedIn);
    }

    updateLatency();
    sendProcessorChanged();

    if (moving != nullptr)
        moving->sendIOChanged();
}

void ProcessorChain::addNewPlugin (int index, juce::Component* component)
{
    if (index < 0)
        index = getNumPlugins();

    std::unique_ptr<juce::PluginDescription> description;
    dataModule.choosePluginFor (description, component);

    if (description == nullptr)
        return;

    std::shared_ptr<PluginContainer> plugin;
    dataModule.addPlugin (plugin, *description, 0, false, this);

    if (plugin == nullptr)
        return;

    dataModule.sendProcessorInserted (plugin.get());
    insertPlugin (plugin, index);
}

void ProcessorChain::pluginIOChanged (PluginContainer* plugin)
{
    if (plugin == nullptr)
        return;

    {
        const GatedLock::ScopedLockType sl (configLock);
        const bool wasSuspended = plugin->isSuspended();

        if (! wasSuspended)
        {
            plugin->suspend (true);
            plugin->releaseResources();
        }

        integratePlugin (*plugin);
        updatePluginLayouts();

        if (getSampleRate() > 0.0)
            plugin->prepareToPlay (getSampleRate(), getBlockSize());

        plugin->setPlayHead (getPlayHead());

        if (! wasSuspended)
            plugin->suspend (false);

        updateChannelWidth();
    }

    updateLatency();
    sendProcessorChanged();
}

void ProcessorChain::updatePluginLayouts()
{
    for (size_t i = 0; i < plugins.size(); ++i)
        updatePluginLayout (*plugins[i], (int) i);
}

void ProcessorChain::updatePluginLayout (PluginContainer& plugin, int position)
{
    const bool wasSuspended = plugin.isSuspended();

    if (! wasSuspended)
        plugin.suspend (true);

    const auto layout = layoutForPlugin (getBusesLayout(), position, (int) plugins.size());
    plugin.applyBusesLayout (layout);

    if (plugins.size() > 1)
        plugin.setBusesLayout (layout);

    if (! wasSuspended)
        plugin.suspend (false);
}

juce::AudioProcessor::BusesLayout ProcessorChain::layoutForPlugin (BusesLayout layout, int position, int numPlugins)
{
    if (numPlugins > 1 && position > 0)
    {
        const auto mainOutput = layout.outputBuses.isEmpty() ? juce::AudioChannelSet() : layout.outputBuses.getReference (0);

        if (layout.inputBuses.isEmpty())
            layout.inputBuses.add (mainOutput);
        else
            layout.inputBuses.getReference (0) = mainOutput;
    }

    return layout;
}

void ProcessorChain::updateChannelWidth()
{
    const GatedLock::ScopedLockType sl (configLock);
    channelWidth = juce::jmax (channelWidth, getTotalNumInputChannels(), getTotalNumOutputChannels());
    delayLine.setNumChannels (channelWidth);

    if (getSampleRate() > 0.0 && getBlockSize() > 0)
        prepareToPlay (getSampleRate(), getBlockSize());
}

void ProcessorChain::changeBusesLayout (const BusesLayout& layout)
{
    ready.store (false);
    const GatedLock::ScopedLockType sl (configLock);

    for (bool isInput : { true, false })
    {
        const auto wanted = isInput ? layout.inputBuses.size() : layout.outputBuses.size();

        while (getBusCount (isInput) < wanted && canAddBus (isInput))
            if (! addBus (isInput))
                break;

        while (getBusCount (isInput) > wanted)
            if (! removeBus (isInput))
                break;
    }

    setBusesLayout (layout);

    if (auto* core = dataModule.getAudioCore())
        core->getRouter()->removeIllegalConnections();

    for (size_t i = 0; i < plugins.size(); ++i)
    {
        auto& plugin = *plugins[i];
        // Only the blocks stop here (the chain holds configLock, so none
        // runs anyway); the plug-in is released and prepared below.
        plugin.KsProcessorBase::suspend (true);
        plugin.releaseResources();

        const auto pluginLayout = layoutForPlugin (layout, (int) i, (int) plugins.size());

        if (plugin.canApplyBusesLayout (pluginLayout))
        {
            plugin.applyBusesLayout (pluginLayout);
            plugin.setLayoutRefused (false);
        }
        else
        {
            plugin.setLayoutRefused (true);
        }

        if (getSampleRate() > 0.0)
            plugin.prepareToPlay (getSampleRate(), getBlockSize());

        plugin.setRateAndBufferSizeDetails (getSampleRate(), getBlockSize());
        plugin.KsProcessorBase::suspend (false);
    }

    updateChannelWidth();
    sendIOChanged();
    ready.store (true);
}

void ProcessorChain::applySettings (const ChainSettingsValues& values, bool notify, bool onlyChangedValues)
{
    const GatedLock::ScopedLockType sl (configLock);
    const auto current = captureSettings();
    auto differs = [onlyChangedValues] (bool changed) { return ! onlyChangedValues || changed; };

    if (differs (values.name != current.name))
        setName (values.name, notify);

    if (differs (values.colour != current.colour))
        setColour (values.colour);

    if (differs (values.inputBuses != current.inputBuses || values.outputBuses != current.outputBuses))
    {
        BusesLayout layout;
        layout.inputBuses = values.inputBuses;
        layout.outputBuses = values.outputBuses;
        changeBusesLayout (layout);
    }

    // The delay and the group are in place before the mode switches.
    if (differs (values.manualDelayMs != current.manualDelayMs))
        setManualDelayMs (values.manualDelayMs);

    if (differs (values.adcGroup != current.adcGroup))
        setAdcGroup (values.adcGroup);

    if (differs (values.delayMode != current.delayMode))
        setDelayMode (values.delayMode);

    if (differs (values.muteAffectsInput != current.muteAffectsInput))
        setMuteAffectsInput (values.muteAffectsInput);

    if (notify)
        sendProcessorChanged();
}

ChainSettingsValues ProcessorChain::captureSettings() const
{
    ChainSettingsValues values;
    const auto layout = getBusesLayout();
    values.colour = getColour();
    values.name = getName();
    values.inputBuses = layout.inputBuses;
    values.outputBuses = layout.outputBuses;
    values.delayMode = delayMode;
    values.manualDelayMs = manualDelayMs;
    values.adcGroup = adcGroup;
    values.muteAffectsInput = getMuteAffectsInput();
    return values;
}

void ProcessorChain::setIsolatedWithPlugins (bool shouldBeIsolated)
{
    for (auto& plugin : plugins)
        plugin->setIsolated (shouldBeIsolated, true);

    setIsolated (shouldBeIsolated, true);
}

void ProcessorChain::clearPluginListenFlags()
{
    for (auto& plugin : plugins)
        plugin->setListenFlag (false);
}

void ProcessorChain::setSoloed (bool shouldBeSoloed)
{
    soloed.store (shouldBeSoloed);

    if (shouldBeSoloed)
        mutedBySolo.store (false);
}

void ProcessorChain::setMutedBySolo (bool shouldBeMuted)
{
    mutedBySolo.store (shouldBeMuted);

    if (shouldBeMuted)
        soloed.store (false);

    sendStateChanged();
}

//==============================================================================
void ProcessorChain::updateLatency()
{
    // What the chain delays by: only the plug-ins it is heard through. A
    // bypassed plug-in is heard undelayed (PluginContainer), a bypassed chain
    // is heard as its input and a disabled chain runs none of them.
    int sum = 0;

    if (isEnabled() && ! isBypassed())
        for (auto& plugin : plugins)
            if (plugin->isEnabled() && ! plugin->isBypassed())
                sum += plugin->getPluginLatency();

    pluginLatency = sum;
    reportLatency();

    if (delayMode == delayAutomatic)
        recomputeOwnAdcGroup();

    sendProcessorChanged();
}

void ProcessorChain::reportLatency()
{
    const auto reported = pluginLatency + (delayMode != delayOff ? delayLine.getDelay() : 0);

    if (reported != getLatencySamples())
        setLatencySamples (reported);
}

void ProcessorChain::setDelayActive (bool shouldBeActive)
{
    delayActive.store (shouldBeActive);
    updateLatency();
    sendProcessorChanged();
}

void ProcessorChain::setDelayMode (int mode)
{
    const auto oldMode = delayMode;
    delayMode = mode;

    if (mode != oldMode)
        markProjectChanged();

    if (oldMode == delayAutomatic)
        recomputeOwnAdcGroup();

    switch (mode)
    {
        case delayOff:
            setDelayActive (false);
            reportLatency();
            break;
        case delayAutomatic:
            recomputeOwnAdcGroup();
            setDelayActive (true);
            break;
        case delayManual:
            setManualDelayMs (manualDelayMs);
            setDelayActive (true);
            break;
        default:
            break;
    }

    sendProcessorChanged();
}

void ProcessorChain::setManualDelayMs (float ms)
{
    if (ms != manualDelayMs)
        markProjectChanged();

    manualDelayMs = ms;

    if (delayMode == delayManual)
    {
        delayLine.setDelay (juce::roundToInt ((double) (ms / 1000.0f) * getSampleRate()));
        reportLatency();
    }

    sendProcessorChanged();
}

void ProcessorChain::setAdcGroup (int group)
{
    const auto oldGroup = adcGroup;
    adcGroup = group;

    if (group != oldGroup)
        markProjectChanged();

    if (auto* manager = dataModule.getAudioCore() != nullptr ? dataModule.getAudioCore()->getChainManager() : nullptr)
    {
        manager->recomputeAdcGroup (oldGroup);

        if (delayMode == delayAutomatic)
        {
            manager->recomputeAdcGroup (adcGroup);
            sendProcessorChanged();
        }
    }
}

void ProcessorChain::setAutomaticDelay (int samples)
{
    if (delayMode != delayAutomatic)
        return;

    delayLine.setDelay (samples);
    reportLatency();
    sendProcessorChanged();
}

void ProcessorChain::recomputeOwnAdcGroup()
{
    if (auto* core = dataModule.getAudioCore())
        if (auto* manager = core->getChainManager())
            manager->recomputeAdcGroup (adcGroup);
}

float ProcessorChain::getLatencyMs() const
{
    const auto rate = getSampleRate();
    return rate > 0.0 ? (float) ((double) getLatencySamples() / rate * 1000.0) : 0.0f;
}

//==============================================================================
void ProcessorChain::buildParameterTree (juce::ValueTree& parent)
{
    KsProcessorBase::buildParameterTree (parent);

    for (auto child : parent)
    {
        if (child.getProperty ("ctrl_ParameterName").toString() == "Processing State")
        {
            child.appendChild (createMapNode (this, listenParameter, "PFL/Solo"), nullptr);
            break;
        }
    }
}

KsControllable* ProcessorChain::findById (const juce::String& id)
{
    if (id == getControllableId())
        return this;

    for (auto& plugin : plugins)
        if (auto* found = plugin->findById (id))
            return found;

    return nullptr;
}

bool ProcessorChain::setParameterValue (juce::int32 parameterId, float value, ControllerTransformOptions* transform, KsControl* source)
{
    if (KsProcessorBase::setParameterValue (parameterId, value, transform, source))
        return true;

    if (parameterId != listenParameter)
        return false;

    const auto listen = transform != nullptr ? transform->getSwitchState (value, isListening()) : value > 0.0f;
    setListening (listen, false);
    return true;
}

void ProcessorChain::processorStateChanged (KsProcessorBase*)
{
    // Bypassed and disabled plug-ins do not count towards the latency.
    updateLatency();
    sendProcessorChanged();
}
