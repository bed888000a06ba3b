/*
 * Keeps a panel on the processor selected in the window manager. A selection change leads to
 * setProcessor, which lets go of the old processor, takes the new one and ends in update, where
 * the panel is filled or cleared.
 */
#include "ui/panels/PluginEditorBase.h"

#include "processors/KsProcessorBase.h"
#include "processors/plugins/PluginContainer.h"
#include "processors/plugins/pluginSelection.h"
#include "ui/plugins/PluginWindowManager.h"

PluginEditorBase::PluginEditorBase (PluginWindowManager* manager, DataModule* data)
    : windowManager (manager), dataModule (data)
{
    // Without a manager, the processor changes through setProcessor alone.
    if (windowManager != nullptr)
        windowManager->getSelection().addChangeListener (this);
}

PluginEditorBase::~PluginEditorBase()
{
    if (windowManager != nullptr)
        windowManager->getSelection().removeChangeListener (this);

    // The held processor must still be alive here, or have been released with setProcessor
    // (nullptr).
    if (processor != nullptr)
        processor->removeProcessorListener (this);
}

void PluginEditorBase::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (windowManager == nullptr || source != &windowManager->getSelection())
        return;

    // Also for the processor already held: the panel is released, registered
    // again and shown afresh.
    setProcessor (windowManager->getSelectedProcessor());
}

void PluginEditorBase::setProcessor (KsProcessorBase* newProcessor)
{
    if (processor != nullptr)
    {
        processor->removeProcessorListener (this);
        // Runs before the pointers are cleared, so it still sees the old processor and plugin.
        stopListening();
        plugin = nullptr;
        processor = nullptr;
    }

    // Null for a processor that is not a plugin container, and for no processor.
    plugin = dynamic_cast<PluginContainer*> (newProcessor);
    processor = newProcessor;
    processorSelected();

    if (processor != nullptr)
    {
        processor->addProcessorListener (this);
        startListening();
    }

    update();
}

void PluginEditorBase::update()
{
    // A processor that is not a plugin is shown only if showAnyProcessor is set.
    if (processor != nullptr && (plugin != nullptr || showAnyProcessor))
        showProcessor();
    else
        clearProcessor();
}

void PluginEditorBase::pluginListChanged (KsProcessorBase*, int changeKind)
{
    // A reload refills the panel but leaves the held pointers and listeners as they are.
    if (changeKind == pluginReloaded)
        showProcessor();
}
