/*
 * Puts one hosted plug-in behind the container's own processor interface: most calls go straight
 * to the plug-in, and with no plug-in they fall back to a neutral answer or do nothing. The
 * container has buses, a sample rate, a block size and a latency of its own, so the code here
 * keeps two sets in step, starting from buses copied off the plug-in at construction. Suspending
 * closes the container first and the plug-in second; resuming prepares both, then opens them in
 * the reverse order. The plug-in's change callbacks are only triggered on its threads and handled
 * later by pluginChanged on the message thread. Membership of a chain alters the pins, the rate
 * and block size used on resuming, the widest block and who hears about new latency.
 */
#include "processors/plugins/PluginContainerBase.h"

#include "processors/chains/ProcessorChain.h"
#include "engine/AudioCore.h"
#include "project/DataModule.h"

namespace
{
// The container starts with the plug-in's bus structure.
struct BusMirror : private juce::AudioProcessor
{
    using juce::AudioProcessor::BusesProperties;
};

// Copies name, default layout and default activation of each bus, inputs first, so that a bus
// index means the same bus on the container and on the plug-in. Without a plug-in the result has
// no buses.
BusMirror::BusesProperties mirrorBuses (const juce::AudioPluginInstance* plugin)
{
    BusMirror::BusesProperties properties;

    if (plugin == nullptr)
        return properties;

    for (bool isInput : { true, false })
    {
        for (int i = 0; i < plugin->getBusCount (isInput); ++i)
        {
            auto* bus = plugin->getBus (isInput, i);
            properties.addBus (isInput, bus->getName(), bus->getDefaultLayout(), bus->isEnabledByDefault());
        }
    }

    return properties;
}

// Both outputs are filled in every case: 48000 Hz and 512 samples stand unless there is an audio
// core with a current device.
void currentDeviceSetup (DataModule& data, double& sampleRate, int& blockSize)
{
    sampleRate = 48000.0;
    blockSize = 512;

    if (auto* core = data.getAudioCore())
    {
        if (auto* device = core->getCurrentAudioDevice())
        {
            sampleRate = device->getCurrentSampleRate();
            blockSize = device->getCurrentBufferSizeSamples();
        }
    }
}
} // namespace

// The base class is initialised before the member `plugin`, so mirrorBuses still reads a valid
// pointer here; the move out of `instance` happens only afterwards.
PluginContainerBase::PluginContainerBase (std::unique_ptr<juce::AudioPluginInstance> instance, DataModule& data)
    : KsProcessorBase (data, mirrorBuses (instance.get())),
      plugin (std::move (instance))
{
}

PluginContainerBase::~PluginContainerBase()
{
    // Detaching comes before the plug-in is suspended, released and destroyed.
    detachFromPlugin();

    if (plugin == nullptr)
        return;

    // The gate stays on the plug-in's listener list: removing it would change
    // the list under the plug-in's threads, which read it without a lock.
    plugin->suspendProcessing (true);
    plugin->releaseResources();
    // Destroyed here rather than with the members, because the plug-in still holds a pointer to
    // the listener gate, and the container's members outlive this body.
    plugin.reset();
}

void PluginContainerBase::attachToPlugin()
{
    // Once the gate has been closed, attaching does nothing.
    if (plugin != nullptr && listenerGate.isOpen())
        plugin->addListener (&listenerGate);
}

void PluginContainerBase::setOwnerChain (ProcessorChain* chain)
{
    ownerChain = chain;
    // Set even for a null chain, and the chain pointer can be null while this is true. Code that
    // needs the chain therefore tests the pointer as well as the flag.
    insideChain = true;
}

ProcessorChain* PluginContainerBase::getOwnerChain() const noexcept
{
    // An unchecked downcast, valid because setOwnerChain stores a ProcessorChain.
    return static_cast<ProcessorChain*> (ownerChain.get());
}

//==============================================================================
const juce::String PluginContainerBase::getName() const
{
    // A name given to the container wins; the plug-in's descriptive name is used only while that
    // one is empty.
    const auto ownName = KsProcessorBase::getName();

    if (ownName.isNotEmpty() || plugin == nullptr)
        return ownName;

    return plugin->getPluginDescription().descriptiveName;
}

void PluginContainerBase::prepareToPlay (double sampleRate, int blockSize)
{
    // A rate of exactly zero is replaced before anything sees it, so container and plug-in are
    // prepared with the same usable value.
    if (sampleRate == 0.0)
        sampleRate = 48000.0;

    setRateAndBufferSizeDetails (sampleRate, blockSize);

    if (plugin != nullptr)
    {
        // The plug-in's stored rate and block size are set before its prepareToPlay, since a
        // plug-in may ask for them through getSampleRate and getBlockSize while preparing.
        plugin->setRateAndBufferSizeDetails (sampleRate, blockSize);
        plugin->prepareToPlay (sampleRate, blockSize);
    }

    KsProcessorBase::prepareToPlay (sampleRate, blockSize);
}

int PluginContainerBase::getWidestBlockChannels() const
{
    const auto own = KsProcessorBase::getWidestBlockChannels();

    // A chain may work on more channels than this plug-in has: with 2 of its own and 8 in the
    // chain the answer is 8.
    if (auto* chain = insideChain ? getOwnerChain() : nullptr)
        return juce::jmax (own, chain->getWorkingChannelCount());

    return own;
}

void PluginContainerBase::releaseResources()
{
    if (plugin != nullptr)
        plugin->releaseResources();
}

void PluginContainerBase::processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    // With no plug-in, audio and MIDI are left as they came.
    if (plugin != nullptr)
        plugin->processBlockBypassed (buffer, midi);
}

// The one query here that answers true without a plug-in; canApplyBusCountChange still refuses the
// change in that case.
bool PluginContainerBase::canAddBus (bool isInput) const { return plugin == nullptr || plugin->canAddBus (isInput); }
bool PluginContainerBase::canRemoveBus (bool isInput) const { return plugin != nullptr && plugin->canRemoveBus (isInput); }
bool PluginContainerBase::supportsDoublePrecisionProcessing() const { return plugin != nullptr && plugin->supportsDoublePrecisionProcessing(); }
bool PluginContainerBase::acceptsMidi() const { return plugin != nullptr && plugin->acceptsMidi(); }
bool PluginContainerBase::producesMidi() const { return plugin != nullptr && plugin->producesMidi(); }
bool PluginContainerBase::supportsMPE() const { return plugin != nullptr && plugin->supportsMPE(); }
bool PluginContainerBase::isMidiEffect() const { return plugin != nullptr && plugin->isMidiEffect(); }
bool PluginContainerBase::hasEditor() const { return plugin != nullptr && plugin->hasEditor(); }
double PluginContainerBase::getTailLengthSeconds() const { return plugin != nullptr ? plugin->getTailLengthSeconds() : 0.0; }

void PluginContainerBase::reset()
{
    if (plugin != nullptr)
        plugin->reset();
}

juce::AudioProcessorEditor* PluginContainerBase::createEditor()
{
    // Hands back the plug-in's editor if one is already open, so there are never two for the same
    // plug-in.
    return plugin != nullptr ? plugin->createEditorIfNeeded() : nullptr;
}

int PluginContainerBase::getNumPrograms() { return plugin != nullptr ? plugin->getNumPrograms() : 0; }
int PluginContainerBase::getCurrentProgram() { return plugin != nullptr ? plugin->getCurrentProgram() : 0; }

void PluginContainerBase::setCurrentProgram (int index)
{
    if (plugin == nullptr)
        return;

    const auto before = plugin->getCurrentProgram();
    plugin->setCurrentProgram (index);

    // Counts only changes the plug-in reports itself: choosing the current program again, or an
    // index it ignores, leaves the counter alone. Relaxed order is enough for a plain count that
    // publishes no other data.
    if (plugin->getCurrentProgram() != before)
        programChanges.fetch_add (1, std::memory_order_relaxed);
}

const juce::String PluginContainerBase::getProgramName (int index)
{
    return plugin != nullptr ? plugin->getProgramName (index) : juce::String();
}

void PluginContainerBase::changeProgramName (int index, const juce::String& newName)
{
    if (plugin != nullptr)
        plugin->changeProgramName (index, newName);
}

void PluginContainerBase::getStateInformation (juce::MemoryBlock& data)
{
    if (plugin != nullptr)
        plugin->getStateInformation (data);
}

void PluginContainerBase::setStateInformation (const void* data, int size)
{
    if (plugin != nullptr)
        plugin->setStateInformation (data, size);
}

void PluginContainerBase::getCurrentProgramStateInformation (juce::MemoryBlock& data)
{
    if (plugin != nullptr)
        plugin->getCurrentProgramStateInformation (data);
}

void PluginContainerBase::setCurrentProgramStateInformation (const void* data, int size)
{
    if (plugin != nullptr)
        plugin->setCurrentProgramStateInformation (data, size);
}

void PluginContainerBase::numChannelsChanged()
{
    if (plugin != nullptr)
        plugin->numChannelsChanged();

    setNumChannels (getTotalNumInputChannels(), getTotalNumOutputChannels());
    sendIOChanged();
}

void PluginContainerBase::numBusesChanged()
{
    if (plugin != nullptr)
        plugin->numBusesChanged();
}

void PluginContainerBase::processorLayoutsChanged()
{
    if (plugin != nullptr)
        plugin->processorLayoutsChanged();
}

void PluginContainerBase::setPlayHead (juce::AudioPlayHead* playHead)
{
    juce::AudioProcessor::setPlayHead (playHead);

    // The plug-in reads the position from its own play head pointer, so setting only the
    // container's would leave it without transport information.
    if (plugin != nullptr)
        plugin->setPlayHead (playHead);
}

bool PluginContainerBase::isBusesLayoutSupported (const BusesLayout& layout) const
{
    // The bus counts are compared first, so a layout with one input bus is refused by a plug-in
    // that currently has two. Without a plug-in no layout is supported.
    return plugin != nullptr
        && layout.inputBuses.size() == plugin->getBusCount (true)
        && layout.outputBuses.size() == plugin->getBusCount (false)
        && plugin->checkBusesLayoutSupported (layout);
}

bool PluginContainerBase::canApplyBusesLayout (const BusesLayout& layout) const
{
    return isBusesLayoutSupported (layout);
}

// Despite the question in its name, this changes the plug-in: the bus is really added or removed
// there, and true tells the caller to do the same on the container. Calling it just to ask would
// leave the two with different bus counts.
bool PluginContainerBase::canApplyBusCountChange (bool isInput, bool isAdding, BusProperties& outProperties)
{
    if (plugin == nullptr)
        return false;

    if (! isAdding)
        return plugin->removeBus (isInput);

    if (! plugin->addBus (isInput))
        return false;

    // A new bus goes to the end of its direction, so with three buses after adding it is index 2.
    // Its properties are passed out so that the container's bus matches it.
    auto* added = plugin->getBus (isInput, plugin->getBusCount (isInput) - 1);
    outProperties.busName = added->getName();
    outProperties.defaultLayout = added->getDefaultLayout();
    outProperties.isActivatedByDefault = added->isEnabledByDefault();
    return true;
}

//==============================================================================
void PluginContainerBase::suspend (bool shouldBeSuspended)
{
    // Once the container's blocks are kept out here no block of the plug-in
    // is running, and releaseResources or prepareToPlay below cannot meet one.
    if (shouldBeSuspended)
    {
        KsProcessorBase::suspend (true);

        if (plugin != nullptr)
        {
            plugin->suspendProcessing (true);
            plugin->releaseResources();
        }

        return;
    }

    // Prepared while still suspended: a block that came between resuming and
    // preparing would run the plug-in in the middle of its prepareToPlay.
    double sampleRate;
    int blockSize;
    currentDeviceSetup (dataModule, sampleRate, blockSize);

    // Inside a chain the plug-in runs at the chain's rate and block size.
    if (auto* chain = insideChain ? getOwnerChain() : nullptr; chain != nullptr && chain->getSampleRate() > 0.0)
    {
        // A chain with no rate yet fails the test above, and the device's values stay in use.
        sampleRate = chain->getSampleRate();
        blockSize = chain->getBlockSize();
    }

    prepareToPlay (sampleRate, blockSize);

    if (plugin != nullptr)
        plugin->suspendProcessing (false);

    // Opened last, when the plug-in is prepared and no longer suspended, so the first block let in
    // finds it ready.
    KsProcessorBase::suspend (false);
}

// Inside a chain the container shows no pins, whatever channels or MIDI the plug-in has.
bool PluginContainerBase::hasAudioInputPins() { return getTotalNumInputChannels() > 0 && ! insideChain; }
bool PluginContainerBase::hasAudioOutputPins() { return getTotalNumOutputChannels() > 0 && ! insideChain; }
bool PluginContainerBase::hasMidiInputPin() { return acceptsMidi() && ! insideChain; }
bool PluginContainerBase::hasMidiOutputPin() { return producesMidi() && ! insideChain; }

bool PluginContainerBase::setBusChannelCountByIndex (int numChannels, int busIndex, bool isInput)
{
    auto* ownBus = getBus (isInput, busIndex);
    bool result = false;

    if (ownBus != nullptr && plugin != nullptr)
    {
        if (auto* pluginBus = plugin->getBus (isInput, busIndex))
        {
            // Clamped to what the plug-in's bus can take, with the search limited to 128 channels.
            // The clamped number is also the one passed on for the container's bus below.
            numChannels = juce::jmin (numChannels, pluginBus->getMaxSupportedChannels (128));

            // The result is true only if the plug-in's bus really changed. Asking for 8 channels
            // on a bus that allows 2 and already has 2 makes no call and returns false.
            if (numChannels != pluginBus->getLastEnabledLayout().size())
                result = pluginBus->setNumberOfChannels (numChannels);
        }
    }

    KsProcessorBase::setBusChannelCount (numChannels, ownBus, isInput);
    return result;
}

juce::String PluginContainerBase::getDescriptionText()
{
    if (plugin == nullptr)
        return {};

    const auto description = plugin->getPluginDescription();
    auto manufacturer = description.manufacturerName;

    // Keeps the text short: a name of 12 characters is cut to its first 10 and a dot.
    if (manufacturer.length() > 10)
        manufacturer = manufacturer.substring (0, 10) + ".";

    juce::String latency;
    const auto sampleRate = plugin->getSampleRate();

    // Left out while the plug-in has no rate, which also avoids dividing by zero. For example, 480
    // samples at 48000 Hz give "10.0ms".
    if (sampleRate > 0.0)
        latency = " Latency: " + juce::String ((double) plugin->getLatencySamples() / sampleRate * 1000.0, 1) + "ms";

    return description.descriptiveName + " by " + manufacturer + "." + latency;
}

juce::String PluginContainerBase::getTypeIdString()
{
    return plugin != nullptr ? plugin->getPluginDescription().createIdentifierString() : juce::String();
}

juce::Array<juce::AudioProcessorParameter*> PluginContainerBase::getParameterList()
{
    return plugin != nullptr ? plugin->getParameters() : getParameters();
}

//==============================================================================
void PluginContainerBase::audioProcessorParameterChanged (juce::AudioProcessor*, int parameterIndex, float newValue)
{
    // Lock-free: this may be the plug-in's audio thread.
    notifyParameterChanged (parameterIndex, newValue, nullptr);
}

void PluginContainerBase::audioProcessorChanged (juce::AudioProcessor*, const juce::AudioProcessorListener::ChangeDetails&)
{
    // The plug-in may call from its audio or editor thread; the latency,
    // the chain's compensation and the listeners belong to the message
    // thread. A burst of changes is handled once.
    changeForwarder.trigger();
}

void PluginContainerBase::pluginChanged()
{
    if (plugin == nullptr)
        return;

    // The chain recomputes its latency only when this plug-in's figure differs from the one the
    // container last took over.
    if (plugin->getLatencySamples() != getLatencySamples())
    {
        setLatencySamples (plugin->getLatencySamples());

        if (insideChain)
            if (auto* chain = getOwnerChain())
                chain->updateLatency();
    }

    // The callback's change details are not kept when the forwarder is triggered, so what changed
    // is unknown here and latency, parameter info and program are all reported.
    updateHostDisplay (juce::AudioProcessorListener::ChangeDetails().withLatencyChanged (true).withParameterInfoChanged (true).withProgramChanged (true));
    sendProcessorChanged();
}

//==============================================================================
bool isDpiAwarePlugin (PluginContainerBase* container)
{
    auto* plugin = container != nullptr ? container->getPluginInstance() : nullptr;

    // A missing container or plug-in counts as aware, as does any manufacturer not singled out
    // below.
    if (plugin == nullptr)
        return true;

    const auto description = plugin->getPluginDescription();

    if (description.manufacturerName == "Voxengo")
        return false;

    if (description.manufacturerName == "Waves")
        return description.fileOrIdentifier.contains ("14");

    return true;
}

// Compares only the first two "-" separated fields, ignoring case: "VST3-Echo-1a-2b" matches
// "vst3-echo-9f-2b". A string with fewer than two fields matches nothing, not even itself.
bool isSamePluginType (const juce::String& a, const juce::String& b)
{
    const auto fieldsA = juce::StringArray::fromTokens (a, "-", {});
    const auto fieldsB = juce::StringArray::fromTokens (b, "-", {});

    if (fieldsA.size() < 2 || fieldsB.size() < 2)
        return false;

    return fieldsA[0].equalsIgnoreCase (fieldsB[0]) && fieldsA[1].equalsIgnoreCase (fieldsB[1]);
}
