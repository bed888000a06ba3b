#pragma once

#include "processors/snapshots/PluginSnapshot.h"
#include "processors/settings/ProcessorSettingsContainer.h"

class PluginContainer;

// The settings of one hosted plug-in: the common processor settings, the
// plug-in's state (a plug-in snapshot), a copy of its snapshot list and its
// minimal-view flag. Saving, loading, duplicating plug-ins and global
// snapshots go through it.
//
// Stored form: the "ProcessorSettingsContainer" child, then a child "Plugin"
// with "useMinimalView", the "PluginSnapshot" and, when there is one, the
// "PluginSnapshotList". Message thread only.
class PluginSettingsContainer : public processorSettingsContainer
{
public:
    PluginSettingsContainer();
    // Captures the container at once.
    explicit PluginSettingsContainer (PluginContainer&);
    ~PluginSettingsContainer() override;

    void writeToValueTree (juce::ValueTree& parent) override;
    // Identity, common settings, snapshot list and the plug-in's state; the
    // isolate flag (with restoreIdentity) comes last, so that a plug-in saved
    // as isolated still gets its stored state back.
    void applyTo (KsProcessorBase&, bool restoreIdentity) override;
    // The processor must be a plug-in container.
    void captureFrom (KsProcessorBase&) override;

    // Global snapshot recall: the plug-in's state unless "pluginSettings" is
    // filtered (its chunk and program only without "pluginProgramChunk"),
    // then the common settings; never the isolate flag.
    virtual void recallFiltered (KsProcessorBase&, const GlobalSnapshotFilter&);
    // The common part and the "Plugin" child.
    virtual void readPluginFromValueTree (const juce::ValueTree& parent);

    std::unique_ptr<PluginSnapshot> snapshot;
    juce::ValueTree snapshotListTree; // a deep copy of the plug-in's "PluginSnapshotList", or invalid
    bool useMinimalView = false;

    JUCE_DECLARE_NON_COPYABLE (PluginSettingsContainer)
};
