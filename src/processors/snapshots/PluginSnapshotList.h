#pragma once

#include "processors/snapshots/PluginSnapshot.h"
#include "processors/snapshots/SnapshotListBase.h"

class PluginContainer;

// The snapshots of one plug-in container, edited by the snapshot panel and
// recalled by snapshot cues. A snapshot can be saved to and loaded from a
// ".snp2" file, and pasted from another plug-in's list of the same kind.
// The list lives as long as its container; message thread only.
class PluginSnapshotList : public SnapshotListBase
{
public:
    explicit PluginSnapshotList (PluginContainer& owner);
    ~PluginSnapshotList() override;

    // Appends a copy (with an id of its own) of a snapshot of the same kind
    // of plug-in; another kind is refused with a message.
    void pasteSnapshot (SnapshotBase*) override;
    void saveSnapshotToFile (int index) override;
    // A damaged file is told and adds nothing; a snapshot of another kind of
    // plug-in is added only when the user agrees.
    void loadSnapshotFile (const juce::File&) override;
    juce::ValueTree writeToValueTree() override;
    void readFromValueTree (const juce::ValueTree&, bool readUids) override;
    std::unique_ptr<SnapshotBase> createSnapshotObject() override;

    // Every snapshot checks whether it belongs to the container's plug-in,
    // as the container does whenever it takes a plug-in instance.
    void checkType();

    PluginContainer& getContainer() const noexcept { return container; }

    static constexpr const char* treeType = "PluginSnapshotList";

private:
    PluginContainer& container;

    JUCE_DECLARE_NON_COPYABLE (PluginSnapshotList)
};
