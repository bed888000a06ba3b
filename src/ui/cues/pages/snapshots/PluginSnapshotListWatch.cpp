/*
 * Moves one change listener from snapshot list to snapshot list, using a weak reference to the
 * plug-in to tell whether the old list still exists.
 */
#include "ui/cues/pages/snapshots/PluginSnapshotListWatch.h"

#include "processors/plugins/PluginContainer.h"
#include "processors/snapshots/SnapshotListBase.h"

PluginSnapshotListWatch::PluginSnapshotListWatch (juce::ChangeListener& l) : listener (l) {}

PluginSnapshotListWatch::~PluginSnapshotListWatch()
{
    stop();
}

void PluginSnapshotListWatch::watch (PluginContainer* newPlugin)
{
    // Detaching comes first, also for the same plug-in, so the listener is never left behind on an
    // earlier list.
    stop();

    if (newPlugin == nullptr)
        return;

    plugin = newPlugin;
    list = &newPlugin->getSnapshotList();
    list->addChangeListener (&listener);
}

void PluginSnapshotListWatch::stop()
{
    if (auto* listed = getList())
        listed->removeChangeListener (&listener);

    plugin = nullptr;
    list = nullptr;
}

PluginContainer* PluginSnapshotListWatch::getPlugin() const
{
    return plugin.get();
}

SnapshotListBase* PluginSnapshotListWatch::getList() const
{
    return plugin != nullptr ? list : nullptr;
}
