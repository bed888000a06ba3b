#pragma once

#include "ui/toolkit/LoadedProcessorsTree.h"

class GlobalSnapshot;

// The chains and plug-ins of the project, each green when a global snapshot's
// recall reaches it and pink when its filter leaves it out; a click switches
// it, and a chain carries its plug-ins along. Which rows exist is the base
// tree's. A processor the snapshot holds no state for (added after the last
// capture) shows in italics with "No Data In Snapshot". Message thread only.
class GSFilterProcessorsTree : public LoadedProcessorsTree
{
public:
    class gsTreeItem : public LoadedProcessorsTree::ProcessorTreeViewItem
    {
    public:
        explicit gsTreeItem (GSFilterProcessorsTree& owner) : ownerTree (&owner) {}

        void paintItem (juce::Graphics&, int width, int height) override;
        void itemClicked (const juce::MouseEvent&) override;

    private:
        GSFilterProcessorsTree* ownerTree;
    };

    // Shows the processors already loaded as well as those that come later.
    GSFilterProcessorsTree (const juce::String& componentName, DataModule&);

    void setSnapshot (GlobalSnapshot* newSnapshot);
    GlobalSnapshot* getSnapshot() const noexcept { return snapshot.get(); }

    std::unique_ptr<ProcessorTreeViewItem> createItem (std::shared_ptr<KsProcessorBase>) override;

private:
    juce::WeakReference<GlobalSnapshot> snapshot;
};
