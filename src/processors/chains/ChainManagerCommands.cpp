// The chain manager's user commands: adding chains through the settings
// dialog, the chain settings of one chain and the chain menu.

#include "processors/chains/ChainManager.h"

#include "processors/chains/ProcessorChain.h"
#include "storage/AppSettings.h"
#include "engine/graph/Router.h"

namespace
{
// A new chain's colour: the base red turned to one of fifteen hues (the sign
// of the random number lets a few land below zero, which wraps round), then
// softened to saturation 0.8.
juce::Colour makeNewChainColour()
{
    const auto n = juce::Random::getSystemRandom().nextInt();
    const auto hue = (float) ((n % 15) + 1) / 17.0f;
    const auto turned = juce::Colour (0xffff0000).withHue (hue);
    return juce::Colour::fromHSV (turned.getHue(), 0.8f, turned.getBrightness(), turned.getFloatAlpha());
}

juce::AudioProcessor::BusesLayout layoutOf (const ChainSettingsValues& values)
{
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses = values.inputBuses;
    layout.outputBuses = values.outputBuses;
    return layout;
}
} // namespace

void ChainManager::addNewChain()
{
    writeToDebugLog ("userAddNewChain");

    ChainSettingsValues values;
    values.colour = makeNewChainColour().getARGB();
    values.inputBuses.add (juce::AudioChannelSet::mono());
    values.outputBuses.add (juce::AudioChannelSet::mono());
    values.name = "Chain";

    if (askChainSettings (values, &dataModule, true) != 1)
        return;

    const auto layout = layoutOf (values);
    auto firstInput = values.firstInputChannel;
    auto firstOutput = values.firstOutputChannel;

    for (int k = 1; k <= values.numberOfChains; ++k)
    {
        const auto name = values.numberOfChains == 1 ? values.name : values.name + " " + juce::String (k);
        auto chain = createChain (name, layout, false, {}, true, nullptr);

        {
            const GatedLock::ScopedLockType sl (chain->getConfigLock());
            chain->setName (name, false);
            chain->setColour (values.colour);
            chain->changeBusesLayout (layout);
            chain->setManualDelayMs (values.manualDelayMs);
            chain->setAdcGroup (values.adcGroup);
            chain->setDelayMode (values.delayMode);
            chain->setMuteAffectsInput (values.muteAffectsInput);
        }

        connectChainToNodes (chain.get(), values.inputNodeId, values.outputNodeId, firstInput, firstOutput);

        // Each chain of the batch takes the next channel range; a side left
        // unconnected stays so for the whole batch.
        if (firstInput != -1)
            firstInput += values.getNumMainInputChannels();

        if (firstOutput != -1)
            firstOutput += values.getNumMainOutputChannels();

        listeners.call ([&chain] (ProcessorAddRemoveListener* l) { l->chainAddedByUser (chain.get()); });
    }

    sendChangeMessage();
    writeToDebugLog ("Chain add done");
}

void ChainManager::showChainSettings (ProcessorChain* chain)
{
    if (getSharedChain (chain) == nullptr)
        return;

    auto values = chain->captureSettings();

    if (askChainSettings (values, nullptr, false) != 1)
        return;

    {
        const GatedLock::ScopedLockType sl (chain->getConfigLock());
        chain->applySettings (values, true, true);
    }

    chain->sendProcessorChanged();
}

int ChainManager::askChainSettings (ChainSettingsValues& values, DataModule* module, bool addMode)
{
    // The model draws no dialogs: without a user interface to ask, the
    // answer is Cancel.
    return runChainSettingsDialog != nullptr ? runChainSettingsDialog (values, module, addMode) : 0;
}

//==============================================================================
juce::PopupMenu ChainManager::createChainMenu (bool withComponent) const
{
    juce::PopupMenu menu;
    menu.addItem (settingsItem, "Settings");
    menu.addItem (renameItem, "Rename Chain");
    menu.addItem (removeItem, "Remove Chain");
    menu.addItem (duplicateItem, "Duplicate Chain");

    if (withComponent)
        menu.addItem (addPluginItem, "Add new plugin to chain");

    menu.addItem (saveToFileItem, "Save Chain To File");
    menu.addItem (loadFromFileItem, "Load From File");
    return menu;
}

void ChainManager::showChainMenu (ProcessorChain* chain, juce::Component* component)
{
    if (chain == nullptr)
        return;

#if JUCE_MODAL_LOOPS_PERMITTED
    handleChainMenuResult (chain, createChainMenu (component != nullptr).show(), component);
#endif
}

void ChainManager::handleChainMenuResult (ProcessorChain* chainToUse, int result, juce::Component* component)
{
    // Held while the command runs: a dialog's message loop may let others go.
    auto chain = getSharedChain (chainToUse);

    if (chain == nullptr)
        return;

    switch (result)
    {
        case settingsItem:
            showChainSettings (chain.get());
            break;
        case renameItem:
            chain->showRenameDialog();
            break;
        case removeItem:
            removeChain (chain.get());
            break;
        case duplicateItem:
            duplicateChain (chain.get());
            break;
        case saveToFileItem:
            chain->saveToFile();
            break;
        case loadFromFileItem:
            chain->loadFromFile();
            break;
        case addPluginItem:
            if (component != nullptr)
                chain->addNewPlugin (-1, component);
            break;
        default:
            break;
    }
}
