#pragma once

#include <juce_events/juce_events.h>

class PluginContainer;

// The snapshots of one plug-in container. The list lives as long as its
// container; message thread only.
class PluginSnapshotList : public juce::ChangeBroadcaster
{
public:
    explicit PluginSnapshotList (PluginContainer& owner);
    ~PluginSnapshotList() override;

    PluginContainer& getProcessor() const noexcept { return processor; }
    int getNumSnapshots() const noexcept { return 0; }

    // Every snapshot checks whether it belongs to the container's kind of
    // plug-in; the list holds none yet.
    void checkType();

private:
    PluginContainer& processor;

    JUCE_DECLARE_NON_COPYABLE (PluginSnapshotList)
};
