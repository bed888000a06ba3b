#pragma once

#include "processors/KsProcessorBase.h"
#include "processors/ProcessorAddRemoveListener.h"
#include "processors/ksProcessorListener.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class DataModule;

// A tree of the processors loaded in the project: one row per chain with the
// chain's plug-ins below it in chain order, and one row per plug-in outside
// any chain. It follows the project by itself: it hears processors come and go
// from the data module and the chain manager, and every row follows its own
// processor's changes of the plug-in list and of the chains' order.
//
// A subclass decides what a row is (createItem); everything about which rows
// exist and in what order is decided here.
//
// Message thread only.
class LoadedProcessorsTree : public juce::TreeView,
                             public ProcessorAddRemoveListener
{
public:
    // A row of the tree. It does not own its processor: it holds a weak
    // reference and listens to the processor while both exist.
    class ProcessorTreeViewItem : public juce::TreeViewItem,
                                  public ksProcessorListener
    {
    public:
        ProcessorTreeViewItem() = default;
        ~ProcessorTreeViewItem() override;

        // Stops listening to the previous processor and listens to the new one.
        void setProcessor (KsProcessorBase*);
        KsProcessorBase* getProcessor() const noexcept { return processor.get(); }

        // Depth-first, in row order, through every row below this one.
        ProcessorTreeViewItem* findItemFor (const KsProcessorBase*);
        // Removes and deletes the first row findItemFor finds; false when none.
        bool removeItemFor (const KsProcessorBase*);

        // Sorts the rows below a chain's row into the chain's plug-in order.
        void sortByChainOrder();

        bool mightContainSubItems() override { return getNumSubItems() > 0; }
        juce::String getUniqueName() const override { return {}; }
        void paintItem (juce::Graphics&, int width, int height) override;

        void processorChanged (KsProcessorBase*) override {}
        void pluginListChanged (KsProcessorBase*, int changeKind) override;
        void processorNameChanged (KsProcessorBase*) override {}

    private:
        // Takes in the rows of the chain's plug-ins that sit elsewhere in the
        // tree (a plug-in transferred from another chain), at their index.
        void adoptChainPlugins (ProcessorChain&);

        juce::WeakReference<KsProcessorBase> processor;

        JUCE_DECLARE_NON_COPYABLE (ProcessorTreeViewItem)
    };

    // Starts empty: rows appear through processorAdded, which an owner may call
    // itself for processors loaded before the tree was built.
    LoadedProcessorsTree (const juce::String& componentName, DataModule&);
    ~LoadedProcessorsTree() override;

    // A new, unattached row of the subclass's own kind; the tree binds it to
    // the processor and places it.
    virtual std::unique_ptr<ProcessorTreeViewItem> createItem (std::shared_ptr<KsProcessorBase>) = 0;

    // Chains first, by their column order in the chains view; the other rows
    // after them in the order they had.
    void sortChains();

    ProcessorTreeViewItem& getRootProcessorItem() noexcept { return root; }

    void processorAdded (std::shared_ptr<KsProcessorBase>) override;
    void processorRemoved (KsProcessorBase*) override;
    void processorInserted (KsProcessorBase*) override {}

private:
    DataModule& dataModule;
    ProcessorTreeViewItem root;

    JUCE_DECLARE_NON_COPYABLE (LoadedProcessorsTree)
};
