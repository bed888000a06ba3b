/*
 * Moves a hosted plug-in's complete settings between a live container, this detached copy and a
 * value tree. Capturing, reading and writing each run the base class's common part first and then
 * add the plug-in's state, its snapshot list and the minimal-view flag. A read gathers the first
 * problem met, whether in the common part or in the snapshot, in the shared readProblem. Applying
 * follows an order of its own, because the isolate flag must not be set too early.
 */
#include "processors/settings/PluginSettingsContainer.h"

#include "processors/snapshots/GlobalSnapshotFilter.h"
#include "processors/plugins/PluginContainer.h"

PluginSettingsContainer::PluginSettingsContainer() : snapshot (std::make_unique<PluginSnapshot>())
{
}

PluginSettingsContainer::PluginSettingsContainer (PluginContainer& container) : PluginSettingsContainer()
{
    // During construction this call reaches this class's own captureFrom, not an override further
    // down.
    captureFrom (container);
}

PluginSettingsContainer::~PluginSettingsContainer() = default;

void PluginSettingsContainer::writeToValueTree (juce::ValueTree& parent)
{
    processorSettingsContainer::writeToValueTree (parent);

    juce::ValueTree plugin ("Plugin");
    plugin.setProperty ("useMinimalView", useMinimalView, nullptr);
    plugin.appendChild (snapshot->writeToValueTree(), nullptr);

    if (snapshotListTree.isValid())
        plugin.appendChild (snapshotListTree.createCopy(), nullptr);

    parent.appendChild (plugin, nullptr);
}

void PluginSettingsContainer::readPluginFromValueTree (const juce::ValueTree& parent)
{
    // Goes first because it clears readProblem: a problem of the snapshot noted before it would be
    // lost.
    processorSettingsContainer::readFromValueTree (parent);

    const auto plugin = parent.getChildWithName ("Plugin");

    if (! plugin.isValid())
        return;

    snapshot->readFromValueTree (plugin.getChildWithName (PluginSnapshot::treeType), true);

    if (snapshot->getReadProblem().isNotEmpty())
        refuse (snapshot->getReadProblem());

    // Without a stored list the earlier snapshotListTree stays, while a missing flag below turns
    // useMinimalView to false.
    const auto list = plugin.getChildWithName (PluginSnapshotList::treeType);

    if (list.isValid())
        snapshotListTree = list.createCopy();

    useMinimalView = plugin["useMinimalView"];
}

void PluginSettingsContainer::captureFrom (KsProcessorBase& processor)
{
    processorSettingsContainer::captureFrom (processor);
    auto* container = dynamic_cast<PluginContainer*> (&processor);
    jassert (container != nullptr);

    if (container == nullptr)
        return;

    snapshot->capture (*container, false, false);

    const auto list = container->getPluginSnapshotList().writeToValueTree();
    snapshotListTree = list.isValid() ? list.createCopy() : juce::ValueTree();
    useMinimalView = container->getUseMinimalView();
}

void PluginSettingsContainer::applyTo (KsProcessorBase& processor, bool restoreIdentity)
{
    auto* container = dynamic_cast<PluginContainer*> (&processor);

    if (container == nullptr)
    {
        processorSettingsContainer::applyTo (processor, restoreIdentity);
        return;
    }

    if (restoreIdentity)
        applyIdentity (processor);

    // The false keeps the isolate flag out of this step. The base class's applyTo would pass
    // restoreIdentity on instead and set the flag before the plug-in's state is in.
    applyFiltered (processor, GlobalSnapshotFilter(), false);

    if (snapshotListTree.isValid())
        container->getPluginSnapshotList().readFromValueTree (snapshotListTree, restoreIdentity);

    // A snapshot recall leaves isolated plug-ins alone; restoring a saved
    // plug-in is not a recall, so the state goes in before the flag.
    snapshot->recallState (*container, true, nullptr);
    container->setUseMinimalView (useMinimalView);

    if (restoreIdentity)
        container->setIsolated (state.isolate.load(), true);
}

void PluginSettingsContainer::recallFiltered (KsProcessorBase& processor, const GlobalSnapshotFilter& filter)
{
    using Keys = GlobalSnapshotFilter::Keys;
    jassert (dynamic_cast<PluginContainer*> (&processor) != nullptr);

    // With pluginSettings set nothing of the state is recalled; with only pluginProgramChunk set
    // it is recalled with false for the chunk.
    if (! filter.isFiltered (Keys::pluginSettings))
        snapshot->recall (processor, ! filter.isFiltered (Keys::pluginProgramChunk), nullptr);

    applyFiltered (processor, filter, false);
}
