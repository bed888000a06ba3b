#pragma once

#include <juce_events/juce_events.h>

class PluginContainer;
class SnapshotListBase;

// Lets a page listen to the snapshot list of one plug-in at a time. The list
// belongs to its plug-in, which may be removed while the page shows: the
// plug-in is held by weak reference, and a list whose plug-in has gone is
// never touched again. Message thread.
class PluginSnapshotListWatch
{
public:
    explicit PluginSnapshotListWatch (juce::ChangeListener& listener);
    ~PluginSnapshotListWatch();

    // Stops listening to the list listened to so far, then listens to that
    // plug-in's (none for null).
    void watch (PluginContainer*);
    void stop();

    // The plug-in whose list is listened to, or null.
    PluginContainer* getPlugin() const;
    // The list listened to; null when none or its plug-in has gone.
    SnapshotListBase* getList() const;

private:
    juce::ChangeListener& listener;
    juce::WeakReference<PluginContainer> plugin;
    SnapshotListBase* list = nullptr; // the plug-in's own, valid while plugin is

    JUCE_DECLARE_NON_COPYABLE (PluginSnapshotListWatch)
};
