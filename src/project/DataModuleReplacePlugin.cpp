#include "project/DataModule.h"
#include "project/PluginWindowHost.h"
#include "project/ProjectDialogs.h"
#include "storage/AppSettings.h"
#include "engine/AudioCore.h"
#include "engine/graph/PatchContainer.h"
#include "engine/graph/Router.h"
#include "processors/plugins/PluginContainer.h"
#include "processors/plugins/PluginManager.h"
#include "processors/chains/ProcessorChain.h"
#include "processors/settings/ProcessorSettingsContainer.h"

void DataModule::replacePlugin (KsProcessorBase* old, std::unique_ptr<juce::PluginDescription> description)
{
    writeToDebugLog ("Replacing plugin");
    auto oldPlugin = pluginManager->getSharedPlugin (dynamic_cast<PluginContainer*> (old));

    if (description == nullptr || oldPlugin == nullptr)
        return;

    if (settings::getBool ("PluginReplacementConfirm", true)
        && ! ProjectDialogs::askYesNo ("Do you want to replace the selected plugin?", "Do you want to replace the selected plugin?"))
        return;

    // An open editor closes now and opens again on the replacement.
    const auto reopenWindow = pluginWindows != nullptr && pluginWindows->isPluginWindowOpen (oldPlugin.get());

    if (reopenWindow)
        pluginWindows->closePluginWindow (oldPlugin.get());

    // Pending user-interface work lets go of the old plug-in first.
    if (auto* mm = juce::MessageManager::getInstanceWithoutCreating())
        mm->runDispatchLoopUntil (50);

    const auto id = oldPlugin->getProcessorId();
    auto* chain = oldPlugin->isInsideChain() ? oldPlugin->getOwnerChain() : nullptr;

    // Known to be a chain's plug-in before the listeners hear of it, so that
    // the views place it in the chain and not among the free plug-ins.
    std::shared_ptr<PluginContainer> replacement;
    addPlugin (replacement, *description, id, false, chain);

    if (replacement == nullptr)
        return;

    processorSettingsContainer settings;
    settings.captureFrom (*oldPlugin);
    settings.applyTo (*replacement, true);

    // Before the old plug-in leaves: its removal would drop its places in
    // the view sets, which pass to the replacement instead.
    if (pluginWindows != nullptr)
        pluginWindows->replaceProcessor (oldPlugin.get(), replacement.get());

    if (chain != nullptr)
    {
        const auto index = chain->indexOfPlugin (oldPlugin.get());
        removePluginContainer (oldPlugin, false);
        chain->insertPlugin (replacement, index);
    }
    else
    {
        auto* router = audioCore->getRouter();
        PatchContainer patch;
        router->copyAudioConnectionsToPatch (oldPlugin.get(), patch);
        router->copyMidiConnectionsToPatch (oldPlugin.get(), patch);

        // The replacement holds the id in the graph before anyone hears that
        // the old plug-in leaves: the views keep the node, its place and its
        // rows and columns, and show the replacement in them.
        router->removeNode ((std::uint32_t) id);
        router->addNode (replacement, (std::uint32_t) id);

        // Exactly the old plug-in's connections come back, and no others change.
        for (int i = 0; i < patch.getNumSources(); ++i)
        {
            const auto* source = patch.getSource (i);

            for (const auto* stored : source->connections)
                router->addConnection (source->nodeId, stored->connection.destinationNodeId, source->channel,
                                       stored->connection.destinationChannel, false);
        }

        removePluginContainer (oldPlugin, false);

        replacement->processorLayoutsChanged();
        replacement->sendIOChanged();
        replacement->suspend (false);
        // The views of the patch read it again as it is now.
        router->sendChangeMessage();
    }

    if (reopenWindow && pluginWindows != nullptr)
        pluginWindows->showPluginWindow (replacement.get());

    processorListeners.call ([&replacement] (ProcessorAddRemoveListener* l) { l->processorReplaced (replacement.get()); });
    writeToDebugLog ("Replacing plugin - DONE!");
}
