#include "processors/plugins/PluginContainer.h"

#include "processors/midi/MidiProperties.h"
#include "processors/settings/PluginSettingsContainer.h"
#include "processors/chains/ProcessorChain.h"
#include "control/ControllerManager.h"
#include "control/maps/ControllerTransformOptions.h"
#include "engine/nodeplayer/Node.h"
#include "project/DataModule.h"
#include "project/KsProject.h"
#include "storage/StoredValues.h"

PluginContainer::PluginContainer (std::unique_ptr<juce::AudioPluginInstance> instance, DataModule& data)
    : PluginContainerBase (std::move (instance), data)
{
    snapshotList = std::make_unique<PluginSnapshotList> (*this);
    thruBuffer.ensureSize ((size_t) nodeplayer::getMidiReserveBytes());
    adoptPlugin();
}

PluginContainer::~PluginContainer()
{
    // Before anything of the container goes: the plug-in's threads may be
    // inside a callback, which reaches this class's members and overrides.
    detachFromPlugin();

    masterReference.clear();
    snapshotList.reset();
    pluginParameters.clear();
}

void PluginContainer::adoptPlugin()
{
    if (plugin == nullptr)
        return;

    attachToPlugin();

    pluginParameters = getParameters();
    pluginParameters.addArray (plugin->getParameters());

    setPlayHead (getPlayHead());

    if (plugin->getLatencySamples() != getLatencySamples())
        setLatencySamples (plugin->getLatencySamples());

    snapshotList->checkType();
    numChannelsChanged();

    sendProcessorChanged();
    sendIOChanged();
    sendPluginListChanged (ksProcessorListener::pluginReloaded);

    if (insideChain)
    {
        if (auto* chain = getOwnerChain())
        {
            chain->pluginIOChanged (this);
            chain->updateLatency();
        }
    }

    dpiAware = isDpiAwarePlugin (this);
}

//==============================================================================
void PluginContainer::prepareToPlay (double sampleRate, int blockSize)
{
    PluginContainerBase::prepareToPlay (sampleRate, blockSize);
    thruBuffer.ensureSize ((size_t) nodeplayer::getMidiReserveBytes());
    unheard.prepare (juce::jmax (1, getWidestBlockChannels()), juce::jmax (1, blockSize), (size_t) nodeplayer::getMidiReserveBytes());
}

void PluginContainer::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    moveAuxMidiInto (midi);

    const ProcessingScope scope (*this);

    if (! scope.canProcess() || plugin == nullptr || plugin->isSuspended())
    {
        buffer.clear();
        return;
    }

    beginProcessingBlock();
    const bool thru = beginMidiBlock (midi, thruBuffer, buffer.getNumSamples());

    auto& state = getProcessingState();
    state.applyInputGain (buffer);
    takeDryCopy (buffer);

    if (isProcessing())
    {
        if (runsNormalProcessing())
        {
            // The ramp above has just ended at the target gain.
            if (doubleInputGain.load (std::memory_order_relaxed))
                buffer.applyGain (state.inputGain.load (std::memory_order_relaxed));

            updateInputLevels (buffer);
            plugin->processBlock (buffer, midi);
            sendToListenBus (buffer);
            state.applyOutputGain (buffer);
            updateOutputLevels (buffer);
        }
        else
        {
            processBypassed (buffer, midi);
            sendToListenBus (buffer);
            state.applyOutputGain (buffer);
        }
    }
    else
    {
        // Switched back on, the fade still plays the pass-through from
        // before; the plug-in already hears what comes now, so that what it
        // held from before it was switched off is never heard.
        if (isEnabled())
            runUnheard (buffer, midi);

        state.applyOutputGain (buffer);
    }

    if (isFadeActiveThisBlock())
        getFade().process (buffer);

    applyMuteRule (buffer);

    endMidiBlock (midi, thruBuffer, thru);

    hasProcessed.store (true, std::memory_order_relaxed);
}

// A plug-in that is not heard (bypassed, or switched back on while its fade
// still plays the sound from before) runs on a copy of the block (see
// UnheardCopy). Its own bypass cannot be trusted to keep it filled with what
// comes now: for a plug-in without a bypass parameter of its own the
// framework's does not run it at all, and a plug-in's own may not either.
void PluginContainer::runUnheard (const juce::AudioBuffer<float>& block, const juce::MidiBuffer& midi) noexcept
{
    if (auto* copy = unheard.take (block, midi))
        plugin->processBlock (*copy, unheard.getMidi());
}

// A bypassed plug-in is heard as its input, undelayed, whatever its own
// bypass would do: its chain no longer counts its latency, and a plug-in whose
// bypass keeps its latency (an LV2 plug-in with an enable port, a VST3 one
// with a bypass parameter) would leave the chain later than it says, out of
// time with the rest of its group.
void PluginContainer::processBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    runUnheard (buffer, midi);

    // As the framework's own bypass: an output with no input of its own is silent.
    const auto numSamples = buffer.getNumSamples();

    for (int c = plugin->getMainBusNumInputChannels(); c < juce::jmin (buffer.getNumChannels(), plugin->getTotalNumOutputChannels()); ++c)
        buffer.clear (c, 0, numSamples);
}

//==============================================================================
juce::String PluginContainer::getDisplayName() const
{
    auto displayName = KsProcessorBase::getName();

    if (displayName.isEmpty() && plugin != nullptr)
        displayName = plugin->getPluginDescription().descriptiveName;

    if (insideChain)
        if (auto* chain = getOwnerChain())
            return chain->getName() + " - " + displayName;

    return displayName;
}

void PluginContainer::setUseMinimalView (bool shouldUseMinimalView)
{
    useMinimalView = shouldUseMinimalView;
    sendProcessorChanged();
}

void PluginContainer::setEditorBounds (juce::Point<int> position, juce::Point<int> size) noexcept
{
    editorPosition = position;
    editorSize = size;
}

int PluginContainer::getPluginLatency() const
{
    return plugin != nullptr ? plugin->getLatencySamples() : 0;
}

juce::Array<juce::AudioProcessorParameter*> PluginContainer::getPluginParameters() const
{
    return plugin != nullptr ? plugin->getParameters() : getParameters();
}

juce::PluginDescription PluginContainer::getPluginDescription() const
{
    return plugin != nullptr ? plugin->getPluginDescription() : juce::PluginDescription();
}

//==============================================================================
juce::PopupMenu PluginContainer::getContextMenu() const
{
    juce::PopupMenu menu;
    menu.addItem (renameItem, "Rename plugin");

    if (! insideChain)
    {
        menu.addItem (insertBeforeItem, "Insert new effect before plugin");
        menu.addItem (insertAfterItem, "Insert new effect after plugin");
    }

    menu.addItem (replaceItem, "Replace plugin");
    menu.addItem (duplicateItem, "Duplicate Plugin");
    menu.addItem (removeItem, insideChain ? "Remove plugin from chain" : "Remove plugin from project");
    menu.addItem (minimalViewItem, "Show buttons in plugin window", true, ! useMinimalView);
    return menu;
}

void PluginContainer::showContextMenu (juce::Component* component)
{
#if JUCE_MODAL_LOOPS_PERMITTED
    auto options = juce::PopupMenu::Options();

    if (component != nullptr)
        options = options.withTargetComponent (component);

    handleContextMenuResult (getContextMenu().showMenu (options), component);
#else
    juce::ignoreUnused (component);
#endif
}

void PluginContainer::handleContextMenuResult (int itemId, juce::Component* component)
{
    std::shared_ptr<PluginContainer> added;

    switch (itemId)
    {
        case renameItem:
            showRenameDialog();
            break;
        case removeItem:
            dataModule.removePlugin (this, true);
            break;
        case insertAfterItem:
            dataModule.choosePluginAndAdd (added, component, getOwnerChain());
            dataModule.insertPluginAfter (this, added);
            break;
        case insertBeforeItem:
            dataModule.choosePluginAndAdd (added, component, getOwnerChain());
            dataModule.insertPluginBefore (this, added);
            break;
        case replaceItem:
        {
            // The replacement takes this container's place: nothing of this
            // container is touched once it is done.
            std::unique_ptr<juce::PluginDescription> chosen;
            dataModule.choosePluginFor (chosen, component);
            dataModule.replacePlugin (this, std::move (chosen));
            return;
        }
        case duplicateItem:
            dataModule.duplicateProcessor (added, this);
            break;
        case minimalViewItem:
            setUseMinimalView (! useMinimalView);
            break;
        default:
            break;
    }
}

//==============================================================================
void PluginContainer::applyBusesLayout (const BusesLayout& layout)
{
    setBusesLayout (layout);

    if (plugin != nullptr)
        plugin->setBusesLayout (layout);

    sendIOChanged();
}

int PluginContainer::getMaxMainBusChannels (bool isInput) const
{
    if (plugin == nullptr || plugin->getBusCount (isInput) == 0)
        return 0;

    auto* bus = plugin->getBus (isInput, 0);
    int largest = 0;

    for (int i = 1; i <= 64; ++i)
        if (! bus->supportedLayoutWithChannels (i).isDisabled())
            largest = i;

    return largest;
}

void PluginContainer::useMaximumMainBusChannels()
{
    setBusChannelCountByIndex (getMaxMainBusChannels (true), 0, true);
    setBusChannelCountByIndex (getMaxMainBusChannels (false), 0, false);
}

void PluginContainer::saveBusesLayout (juce::ValueTree& parent) const
{
    const auto layout = getBusesLayout();
    juce::ValueTree busses ("bussesLayout");

    for (bool isInput : { true, false })
    {
        juce::ValueTree side (isInput ? "inputBusses" : "outputBusses");
        const auto& sets = isInput ? layout.inputBuses : layout.outputBuses;

        for (int i = 0; i < sets.size(); ++i)
        {
            juce::ValueTree bus (isInput ? "inputBus" : "outputBus");
            bus.setProperty ("channelCount", sets.getReference (i).size(), nullptr);
            bus.setProperty ("index", i, nullptr);
            bus.setProperty ("busLayoutName", sets.getReference (i).getSpeakerArrangementAsString(), nullptr);
            side.appendChild (bus, nullptr);
        }

        busses.appendChild (side, nullptr);
    }

    parent.appendChild (busses, nullptr);
}

void PluginContainer::restoreBusesLayout (PluginContainer& container, const juce::ValueTree& bussesLayoutTree)
{
    if (! bussesLayoutTree.isValid())
        return;

    auto layout = container.getBusesLayout();

    for (bool isInput : { true, false })
    {
        auto& sets = isInput ? layout.inputBuses : layout.outputBuses;

        for (const auto bus : bussesLayoutTree.getChildWithName (isInput ? "inputBusses" : "outputBusses"))
        {
            const int index = storedValues::readInt (bus, "index", 0);

            if (index < 0)
                continue;

            while (container.getBusCount (isInput) < index + 1)
                if (! container.addBus (isInput))
                    return; // a bus the saved layout needs cannot exist: apply nothing

            while (sets.size() < index + 1)
            {
                auto* existing = container.getBus (isInput, sets.size());
                sets.add (existing != nullptr ? existing->getCurrentLayout() : juce::AudioChannelSet());
            }

            const auto arrangement = bus.getProperty ("busLayoutName").toString();

            if (arrangement.isNotEmpty())
                sets.getReference (index) = juce::AudioChannelSet::fromAbbreviatedString (arrangement);
        }
    }

    const bool wasSuspended = container.isSuspended();

    if (! wasSuspended)
        container.suspend (true);

    container.applyBusesLayout (layout);

    if (! wasSuspended)
        container.suspend (false);
}

void PluginContainer::saveToValueTree (juce::ValueTree& tree)
{
    tree.setProperty ("pluginTypeId", getTypeIdString(), nullptr);
    tree.setProperty ("pluginTypeName", getPluginDescription().descriptiveName, nullptr);
    tree.setProperty ("pluginUid", (juce::int64) getProcessorId(), nullptr);

    // The processor settings, the plug-in's state and its snapshots.
    PluginSettingsContainer settings (*this);
    settings.writeToValueTree (tree);

    saveBusesLayout (tree);
}

//==============================================================================
juce::Array<juce::AudioProcessorParameter*> PluginContainer::getParameterList()
{
    return plugin != nullptr ? pluginParameters : getParameters();
}

juce::String PluginContainer::getTypeId()
{
    if (plugin == nullptr)
        return "no plugin";

    return "plugin-UID" + juce::String (getPluginDescription().uniqueId);
}

void PluginContainer::buildParameterTree (juce::ValueTree& parent)
{
    KsProcessorBase::buildParameterTree (parent);

    auto window = createMapNode (this, -1, "Plugin Window");
    window.appendChild (createMapNode (this, showEditorParameter, "Show/Hide Plugin Editor"), nullptr);

    if (parent.isValid())
        parent.appendChild (window, nullptr);

    auto parameters = createMapNode (this, -1, "Plugin Parameters");

    if (plugin != nullptr)
    {
        const auto list = getParameterList();

        for (int i = 0; i < juce::jmin (list.size(), 2500); ++i)
            parameters.appendChild (createMapNode (this, i, list[i]->getName (30)), nullptr);
    }

    if (parent.isValid())
        parent.appendChild (parameters, nullptr);
}

float PluginContainer::getParameterValue (juce::int32 parameterId)
{
    if (plugin != nullptr && juce::isPositiveAndBelow ((int) parameterId, pluginParameters.size()))
        return pluginParameters[(int) parameterId]->getValue();

    return KsProcessorBase::getParameterValue (parameterId);
}

juce::String PluginContainer::getParameterValueText (juce::int32 parameterId)
{
    if (plugin != nullptr && parameterId < enableParameter && juce::isPositiveAndBelow ((int) parameterId, pluginParameters.size()))
        return pluginParameters[(int) parameterId]->getCurrentValueAsText();

    return {};
}

const juce::String PluginContainer::getParameterName (juce::int32 parameterId)
{
    if (plugin != nullptr && parameterId < enableParameter && juce::isPositiveAndBelow ((int) parameterId, pluginParameters.size()))
        return pluginParameters[(int) parameterId]->getName (32);

    return {};
}

bool PluginContainer::setParameterValue (juce::int32 parameterId, float value, ControllerTransformOptions* transform, KsControl* source)
{
    if (KsProcessorBase::setParameterValue (parameterId, value, transform, source))
        return true;

    if (parameterId == showEditorParameter)
    {
        // The editor windows belong to the main user interface; without one
        // there is no window to show or hide.
        if (getDataModule().getPluginWindows() != nullptr)
        {
            const auto show = transform != nullptr ? transform->getSwitchState (value, editorShown) : value > 0.0f;
            getDataModule().showPluginWindow (this, ! show);
        }

        return true;
    }

    if (plugin != nullptr && juce::isPositiveAndBelow ((int) parameterId, pluginParameters.size()))
    {
        auto* parameter = pluginParameters[(int) parameterId];
        const auto current = parameter->getValue();
        const auto transformed = transform != nullptr ? transform->apply (value, current) : value;
        const auto newValue = juce::jlimit (0.0f, 1.0f, transformed);
        parameter->setValue (newValue);
        notifyParameterChanged (parameterId, newValue, source);
    }

    return true;
}

void PluginContainer::audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int parameterIndex)
{
    touchedParameter.store (parameterIndex);
    gestureForwarder.trigger();
}

void PluginContainer::touchParameter()
{
    const auto index = touchedParameter.load();

    if (index < 0)
        return;

    // A gesture is the user's hand on the plug-in's control: the value it
    // leaves is saved with the plug-in's state. Values the plug-in reports
    // without one (its own automation, a recalled state) are no edit.
    if (auto* project = dataModule.getProject())
        project->setChanged();

    if (auto* controllers = dataModule.getControllerManager())
        controllers->setTouchedParameter (this, index, getParameterValue (index));
}
